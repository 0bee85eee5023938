/*
 * Keeps one process-wide pointer to the style in use, which instance() prefers over a static
 * default, and a fake that swaps itself in and records what it is asked. Outside Windows the
 * default changes nothing.
 */
#include "nativewindowstyle.h"

namespace {

NativeWindowStyle *installedStyle = nullptr;

} // namespace

NativeWindowStyle::~NativeWindowStyle() = default;

#if !defined(_WIN32)
bool NativeWindowStyle::clearLayeredIfSet(WId windowId)
{
    Q_UNUSED(windowId) // no layered bit outside Windows
    return false;
}
#endif

NativeWindowStyle &NativeWindowStyle::instance()
{
    static NativeWindowStyle system;
    return installedStyle ? *installedStyle : system;
}

NativeWindowStyle *NativeWindowStyle::install(NativeWindowStyle *style)
{
    NativeWindowStyle *old = installedStyle;
    installedStyle = style;
    return old;
}

FakeNativeWindowStyle::FakeNativeWindowStyle(bool layered)
    : reportLayered(layered)
    , previous(NativeWindowStyle::install(this))
{
}

FakeNativeWindowStyle::~FakeNativeWindowStyle()
{
    // Fakes must be destroyed in reverse order of creation, or a pointer to a destroyed one is put
    // back.
    NativeWindowStyle::install(previous);
}

bool FakeNativeWindowStyle::clearLayeredIfSet(WId windowId)
{
    // Recorded before the checks, so a null handle appears in asked but never adds to clears.
    asked.append(windowId);
    if (!windowId || !reportLayered)
        return false;
    ++clears;
    return true;
}
