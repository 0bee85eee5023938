#pragma once

// The one place that picks the browser engine of embedded web views. The
// program installs its engine at start-up (before any view exists); tests
// install a fake. Without an installed factory views get the null backend
// (a grey placeholder). GUI thread only.

#include <functional>

class BrowserBackend;
class QObject;
class QString;

using BrowserBackendFactory = std::function<BrowserBackend *(QObject *parent)>;

// What a browser engine module exports under browserEngineEntryName: a new
// backend owned by parent, or null when the engine cannot start here.
using BrowserEngineEntry = BrowserBackend *(*)(QObject *parent);
constexpr char browserEngineEntryName[] = "kelvane_create_browser_backend";

// A factory that loads the engine from the module at modulePath (QLibrary
// naming: the suffix may be left out) when the first view asks for a
// backend, so nothing of the engine is mapped before. A module that is
// missing, does not load or lacks the entry is logged once with the reason;
// views then get the null backend. The module stays loaded.
BrowserBackendFactory browserEngineModuleFactory(const QString &modulePath);

// A new backend for one view, owned by parent.
BrowserBackend *createBrowserBackend(QObject *parent);
// Replaces the factory; an empty function restores the null backend.
// Returns the factory it replaced.
BrowserBackendFactory setBrowserBackendFactory(BrowserBackendFactory factory);

// Replaces the factory for the lifetime of a scope (tests).
class ScopedBrowserBackendFactory
{
public:
    explicit ScopedBrowserBackendFactory(BrowserBackendFactory factory);
    ~ScopedBrowserBackendFactory();
    ScopedBrowserBackendFactory(const ScopedBrowserBackendFactory &) = delete;
    ScopedBrowserBackendFactory &operator=(const ScopedBrowserBackendFactory &) = delete;

private:
    BrowserBackendFactory previous;
};
