#pragma once

#include <windows.h>

// Sent to per-monitor aware windows; older headers do not have them.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_GETDPISCALEDSIZE
#define WM_GETDPISCALEDSIZE 0x02E4
#endif

namespace vcl {

// Windows report their dpi to each window (per-monitor awareness); on systems that have one dpi
// for all (Windows 7, 8), every window has the system's.
int WindowDpi(HWND window);
// A system metric (an icon size, a border) at `dpi`.
int SystemMetricForDpi(int index, int dpi);
// The window rectangle around a client rectangle, with the frame of a window at `dpi`.
RECT WindowRectForDpi(const RECT& client, DWORD style, DWORD exStyle, int dpi);

}  // namespace vcl
