#include "browserbackendfactory.h"

#include "nullbrowserbackend.h"

#include <utility>

namespace {
BrowserBackendFactory &installedFactory()
{
    static BrowserBackendFactory factory;
    return factory;
}
} // namespace

BrowserBackend *createBrowserBackend(QObject *parent)
{
    const BrowserBackendFactory &factory = installedFactory();
    if (factory) {
        if (BrowserBackend *backend = factory(parent))
            return backend;
    }
    return new NullBrowserBackend(parent);
}

BrowserBackendFactory setBrowserBackendFactory(BrowserBackendFactory factory)
{
    return std::exchange(installedFactory(), std::move(factory));
}

ScopedBrowserBackendFactory::ScopedBrowserBackendFactory(BrowserBackendFactory factory)
    : previous(setBrowserBackendFactory(std::move(factory)))
{
}

ScopedBrowserBackendFactory::~ScopedBrowserBackendFactory()
{
    setBrowserBackendFactory(std::move(previous));
}
