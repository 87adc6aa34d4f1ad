// probe_fixture: a small window whose every property is known, for the self-test of the probe and of
// tests/e2e/lib.sh. Caption "Проба зонда" (Cyrillic, like the program's own captions), client area
// 320 x 200 filled with #204060, an edit box (id 101) at (10,10) 200 x 24, a button "Сообщение"
// (id 102) at (10,50) 120 x 30 that shows an OK/Cancel message box "Проба" / "Текст сообщения\n
// вторая строка" and then writes the answer (1 for OK, 2 for Cancel) to "answer.txt". F12 in any
// control of the window writes the edit box's text (UTF-8) to "f12.txt". Both files go to the
// current folder. Beside it, two hidden windows: one with the same caption, made after the visible
// one so that it comes first in the list of windows (as a framework's hidden application window
// may), and one captioned "Проба: скрытое". "X Y" on the command line places the window.
// Exit code: 0, or 2 when the last message box was answered with anything but OK.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kClientWidth = 320, kClientHeight = 200;
constexpr int kEditId = 101, kButtonId = 102;
const wchar_t kCaption[] = L"Проба зонда";

HWND g_edit = nullptr;
int g_exitCode = 0;

// Written under another name and renamed, so that a test polling for the file never reads half.
void WriteWhole(const std::wstring& name, const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  std::wstring temp = name + L".tmp";
  HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  MoveFileExW(temp.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void WriteF12File() {
  int length = GetWindowTextLengthW(g_edit);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(g_edit, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  WriteWhole(L"f12.txt", text);
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      g_edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 10,
                               10, 200, 24, hwnd, reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
      CreateWindowExW(0, L"BUTTON", L"Сообщение", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 50, 120, 30, hwnd,
                      reinterpret_cast<HMENU>(kButtonId), nullptr, nullptr);
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      HBRUSH b = CreateSolidBrush(RGB(0x20, 0x40, 0x60));
      FillRect(reinterpret_cast<HDC>(wp), &r, b);
      DeleteObject(b);
      return 1;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == kButtonId && HIWORD(wp) == BN_CLICKED) {
        int answer = MessageBoxW(hwnd, L"Текст сообщения\nвторая строка", L"Проба", MB_OKCANCEL | MB_ICONINFORMATION);
        g_exitCode = answer == IDOK ? 0 : 2;
        WriteWhole(L"answer.txt", std::to_wstring(answer));
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(g_exitCode);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR cmdLine, int show) {
  SetProcessDPIAware();
  int x = 40, y = 40;
  swscanf(cmdLine, L"%d %d", &x, &y);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"KdlProbeFixture";
  RegisterClassExW(&wc);

  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT r{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, kCaption, style, x, y, r.right - r.left, r.bottom - r.top, nullptr,
                              nullptr, instance, nullptr);
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  WNDCLASSEXW hidden{};
  hidden.cbSize = sizeof hidden;
  hidden.lpfnWndProc = DefWindowProcW;
  hidden.hInstance = instance;
  hidden.lpszClassName = L"KdlProbeFixtureHidden";
  RegisterClassExW(&hidden);
  for (const wchar_t* caption : {kCaption, L"Проба: скрытое"})
    CreateWindowExW(0, hidden.lpszClassName, caption, style, 0, 0, 100, 100, nullptr, nullptr, instance, nullptr);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Looked at before dispatch, so that F12 works whichever control has the focus.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F12 && (msg.hwnd == hwnd || IsChild(hwnd, msg.hwnd))) {
      WriteF12File();
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
