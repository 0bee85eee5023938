#include "skinsheets.h"

#include <QtGlobal>

// Outside any namespace: the resources live in a static library.
static void initSkinResources()
{
    Q_INIT_RESOURCE(skins);
}

void initSkinStyleSheets()
{
    initSkinResources();
}
