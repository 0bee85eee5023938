#include "imageresources.h"

#include <QtGlobal>

// Outside any namespace: the resources live in a static library.
static void registerImages()
{
    Q_INIT_RESOURCE(images);
}

void initImageResources()
{
    static const bool done = (registerImages(), true);
    Q_UNUSED(done);
}
