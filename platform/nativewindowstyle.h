#pragma once

// The native side of a frameless top-level window's style. A window that
// draws its own frame must be shown opaque; on Windows a layered window
// (WS_EX_LAYERED, left by translucency or by whoever styled the window
// before) is composed with alpha and can show through or flicker, so the
// window clears that bit at every show.
//
// NativeWindowStyle::instance() talks to the window system: on Windows
// through GetWindowLongW / SetWindowLongW / SetWindowPos
// (nativewindowstyle_win.cpp); elsewhere there is no such bit and nothing
// is done. A test installs a FakeNativeWindowStyle.
//
// GUI thread only.

#include <QList>
#include <qwindowdefs.h>

class NativeWindowStyle
{
public:
    virtual ~NativeWindowStyle();

    // Clears the layered bit of the native window's extended style when it
    // is set and refreshes the frame without moving, sizing, re-ordering or
    // activating it. True when the bit was set (and is now cleared); false
    // for a null handle and where windows have no such bit.
    virtual bool clearLayeredIfSet(WId windowId);

    // The style in use: the installed one, else the window system's.
    static NativeWindowStyle &instance();
    // Makes style the one in use (not owned; null goes back to the window
    // system's) and returns the one it replaces.
    static NativeWindowStyle *install(NativeWindowStyle *style);
};

// Records every window it is asked about and answers "was layered" as told.
// Installs itself for its lifetime and puts back the one it replaced.
class FakeNativeWindowStyle : public NativeWindowStyle
{
public:
    explicit FakeNativeWindowStyle(bool reportLayered = true);
    ~FakeNativeWindowStyle() override;
    FakeNativeWindowStyle(const FakeNativeWindowStyle &) = delete;
    FakeNativeWindowStyle &operator=(const FakeNativeWindowStyle &) = delete;

    bool clearLayeredIfSet(WId windowId) override;

    bool reportLayered = true;
    // Every handle asked about, in order; clears counts the answers "was
    // layered" (each one a clear and a frame refresh on Windows).
    QList<WId> asked;
    int clears = 0;

private:
    NativeWindowStyle *previous = nullptr;
};
