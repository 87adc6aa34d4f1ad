#include <windows.h>

#include "app/Кадрилон2.h"
#include "app/Настройки.h"
#include "app/опр.h"
#include "rtl/Exceptions.h"
#include "vcl/Forms.h"

using vcl::Application;

namespace {

// Where start-up was when an error escaped it, for the last-chance box.
[[gnu::noinline]] const void* Here() { return __builtin_return_address(0); }

// DLLs come from the system folder only, never from beside the .exe or the current folder. Windows 7
// has SetDefaultDllDirectories only with KB2533623, and a program that imports it does not start
// without: it is looked up. Without it, the current folder at least leaves the search.
void KeepDllSearchToTheSystem() {
  using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
  // Through void(*)(): the one cast from FARPROC that -Wcast-function-type accepts.
  const auto setDefault = reinterpret_cast<TSetDefaultDllDirectories>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  KeepDllSearchToTheSystem();
  const void* where = Here();
  try {
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    where = Here();
    Application->CreateForm(Form2);
    where = Here();
    Application->CreateForm(Form5);
    where = Here();
    Application->CreateForm(Form6);
  } catch (const rtl::Exception& e) {
    vcl::ShowApplicationError(e, where);
    return 1;
  }
  Application->Run();
  return 0;
}
