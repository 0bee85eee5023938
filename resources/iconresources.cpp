#include "iconresources.h"

#include <QtGlobal>

// Outside any namespace: the resources live in a static library.
static void registerIcons()
{
    Q_INIT_RESOURCE(icons);
}

void initIconResources()
{
    static const bool done = (registerIcons(), true);
    Q_UNUSED(done);
}
