#include <windows.h>

#include "app/Кадрилон2.h"
#include "app/Настройки.h"
#include "app/опр.h"
#include "vcl/Forms.h"
#include "vcl/Handles.h"

using vcl::Application;

namespace {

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
  // The links of the About window go through ShellExecute, which may hand them to shell extensions
  // that are COM objects: the window thread is a single-threaded apartment for the whole run, as
  // ShellExecute's documentation asks. Without one the links still open as the shell manages.
  const vcl::TComApartment apartment(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const int failed = vcl::RunStartUp({
      [] {
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
      },
      [] { Application->CreateForm(Form2); },
      [] { Application->CreateForm(Form5); },
      [] { Application->CreateForm(Form6); },
  });
  if (failed) return failed;
  Application->Run();
  return 0;
}
