#include <windows.h>

#include "app/Capture.h"
#include "rtl/Exceptions.h"
#include "vcl/SysUtils.h"

// Until the main window exists, the program takes one picture into the current folder and ends.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  vcl::TImage image;
  try {
    CaptureScreenToFile(image, [](const std::u16string&) {});
  } catch (const rtl::Exception& e) {
    MessageBoxW(nullptr, vcl::W(rtl::ErrorBoxText(e)), L"ProjectKDL2", MB_OK | MB_ICONSTOP);
    return 1;
  }
  return 0;
}
