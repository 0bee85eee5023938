#include "browserbackendfactory.h"

#include "nullbrowserbackend.h"

#include <QDebug>
#include <QLibrary>
#include <QString>

#include <memory>
#include <utility>

namespace {
BrowserBackendFactory &installedFactory()
{
    static BrowserBackendFactory factory;
    return factory;
}

QtMessageHandler &handlerBeforeLoad()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// Qt WebEngine asks, as it loads, for a GL context shared from before the
// application object. Loading it late is the point here (it then composites
// in software), so that advice is dropped.
void dropLateLoadAdvice(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.contains(QLatin1String("AA_ShareOpenGLContexts")))
        return;
    if (QtMessageHandler next = handlerBeforeLoad())
        next(type, context, text);
}

BrowserEngineEntry loadBrowserEngine(const QString &modulePath)
{
    QLibrary module(modulePath);
    // Every symbol now, so a module built against another program fails
    // here instead of ending the process at its first call.
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    handlerBeforeLoad() = qInstallMessageHandler(dropLateLoadAdvice);
    const bool loaded = module.load();
    qInstallMessageHandler(handlerBeforeLoad());
    if (!loaded) {
        qWarning().noquote() << "[WebEngine] the browser engine was not loaded:" << module.errorString()
                             << "- web views show a placeholder";
        return nullptr;
    }
    const auto entry = reinterpret_cast<BrowserEngineEntry>(module.resolve(browserEngineEntryName));
    if (!entry)
        qWarning().noquote() << "[WebEngine] the browser engine" << module.fileName() << "has no entry"
                             << browserEngineEntryName << "- web views show a placeholder";
    return entry;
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

BrowserBackendFactory browserEngineModuleFactory(const QString &modulePath)
{
    struct Module
    {
        bool tried = false;
        BrowserEngineEntry entry = nullptr;
    };
    // Shared by the copies of the factory: one load, one warning.
    auto module = std::make_shared<Module>();
    return [modulePath, module](QObject *parent) -> BrowserBackend * {
        if (!module->tried) {
            module->tried = true;
            module->entry = loadBrowserEngine(modulePath);
        }
        return module->entry ? module->entry(parent) : nullptr;
    };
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
