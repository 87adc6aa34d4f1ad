#include "WindowBinding.h"

#include "rtl/Exceptions.h"
#include "vcl/Application.h"
#include "vcl/SysUtils.h"

namespace vcl {

void HandleGuardedException(TApplication* application) noexcept {
  TApplication* handler = application ? application : Application;
  try {
    rtl::HandleCurrentException([handler](const rtl::Exception& e) { handler->HandleException(e); });
  } catch (...) {
    // The error could not even be taken as one of ours (no memory for its text): the box still
    // tells that something failed.
    handler->ShowErrorBox(nullptr);
  }
}

void RegisterWindowClass(const WNDCLASSEXW& wc) {
  SystemCall([&] { return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS; });
}

HWND CreateHiddenWindow(const wchar_t* className, WNDPROC proc, HICON icon, void* param) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = icon;
  wc.lpszClassName = className;
  RegisterWindowClass(wc);
  return SystemCall([&] {
    return CreateWindowExW(WS_EX_TOOLWINDOW, className, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance,
                           param);
  });
}

}  // namespace vcl
