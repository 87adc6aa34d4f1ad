#include "Shell.h"

#include <cwchar>

#include "vcl/SysUtils.h"

namespace vcl {

FARPROC SystemProcedure(const wchar_t* dll, const char* name) noexcept {
  HMODULE module = GetModuleHandleW(dll);
  if (!module) {
    // A full path, so that no other folder is searched: LOAD_LIBRARY_SEARCH_SYSTEM32 is not on
    // every Windows 7. Built in place: the static lookups run before anything could tell of a
    // failed allocation.
    wchar_t path[MAX_PATH];
    const UINT n = GetSystemDirectoryW(path, MAX_PATH);
    const std::size_t length = std::wcslen(dll);
    if (n == 0 || n + 1 + length >= MAX_PATH) return nullptr;
    path[n] = L'\\';
    std::wmemcpy(path + n + 1, dll, length + 1);
    module = LoadLibraryW(path);
  }
  return module ? GetProcAddress(module, name) : nullptr;
}

const TAccessibilityLibrary* AccessibilityLibrary() noexcept {
  static TAccessibilityLibrary api{};
  if (!api.lresultFromObject || !api.createStdAccessibleObject || !api.sysAllocString) {
    api = TAccessibilityLibrary{
        SystemFunction<decltype(&LresultFromObject)>(L"oleacc.dll", "LresultFromObject"),
        SystemFunction<decltype(&CreateStdAccessibleObject)>(L"oleacc.dll", "CreateStdAccessibleObject"),
        SystemFunction<decltype(&SysAllocString)>(L"oleaut32.dll", "SysAllocString"),
    };
  }
  return api.lresultFromObject && api.createStdAccessibleObject && api.sysAllocString ? &api : nullptr;
}

BOOL ShellNotifyIcon(DWORD message, NOTIFYICONDATAW* data) {
  // Kept once found; a shell32 that did not load (no memory, for one) is tried again next time.
  static decltype(&::Shell_NotifyIconW) notify = nullptr;
  if (!notify) notify = SystemFunction<decltype(&::Shell_NotifyIconW)>(L"shell32.dll", "Shell_NotifyIconW");
  return notify ? notify(message, data) : FALSE;
}

void ShellOpen(HWND owner, const std::u16string& address) {
  static decltype(&::ShellExecuteW) execute = nullptr;
  if (!execute) execute = SystemFunction<decltype(&::ShellExecuteW)>(L"shell32.dll", "ShellExecuteW");
  // Without the shell no link can open: that is told, unlike what the shell answers.
  if (!execute) RaiseOutOfResources();
  execute(owner, L"open", W(address), nullptr, nullptr, SW_SHOW);
}

UINT TaskbarCreatedMessage() noexcept { return RegisterWindowMessageW(L"TaskbarCreated"); }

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
