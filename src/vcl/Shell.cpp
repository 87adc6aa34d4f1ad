#include "Shell.h"

#include <string>

#include "vcl/SysUtils.h"

namespace vcl {

FARPROC SystemProcedure(const wchar_t* dll, const char* name) {
  HMODULE module = GetModuleHandleW(dll);
  if (!module) {
    // A full path, so that no other folder is searched: LOAD_LIBRARY_SEARCH_SYSTEM32 is not on
    // every Windows 7.
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    module = LoadLibraryW((std::wstring(folder, n) + L"\\" + dll).c_str());
  }
  return module ? GetProcAddress(module, name) : nullptr;
}

BOOL ShellNotifyIcon(DWORD message, NOTIFYICONDATAW* data) {
  static const auto notify = SystemFunction<decltype(&::Shell_NotifyIconW)>(L"shell32.dll", "Shell_NotifyIconW");
  return notify ? notify(message, data) : FALSE;
}

void ShellOpen(HWND owner, const std::u16string& address) {
  static const auto execute = SystemFunction<decltype(&::ShellExecuteW)>(L"shell32.dll", "ShellExecuteW");
  if (execute) execute(owner, L"open", W(address), nullptr, nullptr, SW_SHOW);
}

UINT TaskbarCreatedMessage() { return RegisterWindowMessageW(L"TaskbarCreated"); }

TComApartment::TComApartment(DWORD model) : result_(E_NOTIMPL) {
  if (const auto initialize = SystemFunction<decltype(&::CoInitializeEx)>(L"ole32.dll", "CoInitializeEx"))
    result_ = initialize(nullptr, model);
}

TComApartment::~TComApartment() {
  if (!SUCCEEDED(result_)) return;
  if (const auto uninitialize = SystemFunction<decltype(&::CoUninitialize)>(L"ole32.dll", "CoUninitialize"))
    uninitialize();
}

}  // namespace vcl
