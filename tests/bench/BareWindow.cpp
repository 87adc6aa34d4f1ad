// The floor for start-up: the least a Win32 program does to show a window. Built twice: bare, and
// with what any program that looks right on Windows carries as well: the program's own manifest
// (common controls 6, hence the themed controls' library, and the dpi awareness) and one edit box.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(w, m, wp, lp);
  };
  wc.hInstance = instance;
  wc.lpszClassName = L"BareWindow";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, L"BareWindow", L"Bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 353, 203,
                           nullptr, nullptr, instance, nullptr);
#ifdef KDL_THEMED
  CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"0", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 8, 8, 121, 21, w, nullptr,
                  instance, nullptr);
#endif
  ShowWindow(w, show);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
