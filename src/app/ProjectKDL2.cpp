#include <windows.h>

#include "app/Кадрилон2.h"
#include "app/Настройки.h"
#include "app/опр.h"
#include "vcl/Forms.h"
#include "vcl/Shell.h"
#include "vcl/StartUp.h"

using vcl::Application;

namespace {

// DLLs come from the system folder only, never from beside the .exe or the current folder. Windows 7
// has SetDefaultDllDirectories only with KB2533623, and a program that imports it does not start
// without: it is looked up. Without it, the current folder at least leaves the search.
void KeepDllSearchToTheSystem() {
  const auto setDefault =
      vcl::SystemFunction<decltype(&::SetDefaultDllDirectories)>(L"kernel32.dll", "SetDefaultDllDirectories");
  if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

}  // namespace

// Neither start-up nor the loop lets an exception out: each tells its own, and the exit code says
// how the program ended.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const int failed = vcl::RunStartUp({
      KeepDllSearchToTheSystem,
      [] {
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
      },
      [] { Application->CreateForm(Form2); },
      [] { Application->CreateForm(Form5); },
      [] { Application->CreateForm(Form6); },
  });
  if (failed) return failed;
  return Application->Run();
}
