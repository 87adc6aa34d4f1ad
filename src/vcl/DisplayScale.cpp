#include "DisplayScale.h"

#include "vcl/Screen.h"
#include "vcl/Shell.h"

namespace vcl {

namespace {

// Windows 10 1607 and later. Written out: mingw's headers declare them only for WINVER 0x0605 and
// later, and the program is built for Windows 7.
using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TGetSystemMetricsForDpi = int(WINAPI*)(int, UINT);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// Looked up, so that the program still starts where they are missing.
const auto getDpiForWindow = SystemFunction<TGetDpiForWindow>(L"user32.dll", "GetDpiForWindow");
const auto getSystemMetricsForDpi = SystemFunction<TGetSystemMetricsForDpi>(L"user32.dll", "GetSystemMetricsForDpi");
const auto adjustWindowRectExForDpi =
    SystemFunction<TAdjustWindowRectExForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");

}  // namespace

int WindowDpi(HWND window) {
  if (getDpiForWindow && window) {
    if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
  }
  return Screen->PixelsPerInch();
}

int SystemMetricForDpi(int index, int dpi) {
  if (getSystemMetricsForDpi) return getSystemMetricsForDpi(index, static_cast<UINT>(dpi));
  // Before per-monitor metrics the system gives its values for the system's dpi.
  return MulDiv(GetSystemMetrics(index), dpi, Screen->PixelsPerInch());
}

RECT WindowRectForDpi(const RECT& client, DWORD style, DWORD exStyle, int dpi) {
  RECT r = client;
  if (!adjustWindowRectExForDpi || !adjustWindowRectExForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
    r = client;
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
  }
  return r;
}

}  // namespace vcl
