#pragma once

// The one place that picks the browser engine of embedded web views. The
// program installs its engine at start-up (before any view exists); tests
// install a fake. Without an installed factory views get the null backend
// (a grey placeholder). GUI thread only.

#include <functional>

class BrowserBackend;
class QObject;

using BrowserBackendFactory = std::function<BrowserBackend *(QObject *parent)>;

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
