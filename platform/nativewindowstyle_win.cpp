// The Windows window style: the layered bit of the extended style.

#include "nativewindowstyle.h"

#include <windows.h>

bool NativeWindowStyle::clearLayeredIfSet(WId windowId)
{
    const HWND hwnd = reinterpret_cast<HWND>(windowId);
    if (!hwnd)
        return false;
    const LONG exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
    if (!(exStyle & WS_EX_LAYERED))
        return false;
    SetWindowLongW(hwnd, GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return true;
}
