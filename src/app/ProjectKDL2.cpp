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

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // DLLs come from the system folder only, never from beside the .exe or the current folder.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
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
