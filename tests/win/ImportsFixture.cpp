// For the test of tests/win/check-imports: a program that imports a function Windows 7 SP1 lacks
// (SetDefaultDllDirectories) and one that imports-windows7.txt does not list (Beep). Never run.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  return Beep(440, 1) ? 0 : 1;
}
