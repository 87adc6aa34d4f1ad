#include "Controls.h"

#include "rtl/Exceptions.h"
#include "vcl/Forms.h"
#include "vcl/Shell.h"
#include "vcl/SysUtils.h"

namespace vcl {

COLORREF ColorToRGB(TColor color) {
  if (color == clNone) return RGB(0, 0, 0);
  if (color & clSystemColor) return GetSysColor(static_cast<int>(color & 0xFF));
  return color;
}

HFONT TFont::Handle(int dpi) {
  if (!handle_ || handleDpi_ != dpi) {
    handleDpi_ = dpi;
    const int height = MulDiv(Height, dpi, 96);
    handle_ = TGdiObject<HFONT>(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                            DEFAULT_PITCH | FF_DONTCARE, W(Name)));
  }
  return handle_.Get();
}

HWND CreateHiddenWindow(const wchar_t* className, WNDPROC proc, HICON icon, void* param) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = icon;
  wc.lpszClassName = className;
  SetLastError(0);
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) RaiseOutOfResources();
  SetLastError(0);
  HWND window =
      CreateWindowExW(WS_EX_TOOLWINDOW, className, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, param);
  if (!window) RaiseOutOfResources();
  return window;
}

void Guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    rtl::HandleCurrentException([](const rtl::Exception& e) { Application->HandleException(e); });
  }
}

bool TComponent::SetProperty(const std::u16string&, const rtl::TDescriptionValue&, TDescriptionLoader&) {
  return false;
}

bool TControl::SetProperty(const std::u16string& name, const rtl::TDescriptionValue& v, TDescriptionLoader& loader) {
  if (name == u"Left") Left = loader.Integer(v);
  else if (name == u"Top") Top = loader.Integer(v);
  else if (name == u"Width") Width = loader.Integer(v);
  else if (name == u"Height") Height = loader.Integer(v);
  else if (name == u"Visible") Visible = loader.Boolean(v);
  else if (name == u"Cursor") Cursor = loader.Cursor(v);
  else if (name == u"OnClick") OnClick = loader.NotifyEvent(v);
  else if (name == u"AccessibleName") AccessibleName = loader.Text(v);
  else if (name == u"AccessibleRole") AccessibleRole = loader.AccessibleRole(v);
  else return TComponent::SetProperty(name, v, loader);
  return true;
}

void TControl::KeepDesign() {
  design_ = BoundsRect();
  laidOut_ = design_;
}

void TControl::ScaleTo(int dpi) {
  if (Left != laidOut_.Left || Top != laidOut_.Top) ownPosition_ = true;
  if (Width != laidOut_.Width() || Height != laidOut_.Height()) ownSize_ = true;
  if (!ownPosition_) {
    Left = MulDiv(design_.Left, dpi, 96);
    Top = MulDiv(design_.Top, dpi, 96);
  }
  if (!ownSize_) {
    Width = MulDiv(design_.Width(), dpi, 96);
    Height = MulDiv(design_.Height(), dpi, 96);
  }
  KeepLaidOut();
}

// --- display scale ------------------------------------------------------------------------------

namespace {

// Windows 10 1607 and later.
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
