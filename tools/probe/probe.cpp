// probe: answers one question about the windows and the screen of a Wine session, from inside that
// session, for the end-to-end tests. It runs in the same prefix and on the same X display as the
// program under test, so it sees that program's windows as any Windows program would.
//
// Output: UTF-8, one line per result, fields separated by tabs. Texts are escaped (\\ \t \n \r) so
// that one window stays one line; arguments may use the same escapes and \uXXXX. Exit code 0, or 1
// when the thing asked for is not there (for the wait commands: did not come about in time), 2 for
// a wrong command line. Handles are 0x-hex, times are milliseconds, coordinates physical pixels.
//
//   windows                      every top-level window, as WINDOW lines
//   find CAPTION                 WINDOW of the window with exactly that caption: the first visible
//                                one, or else the first hidden one
//   wait CAPTION visible|hidden|gone MS
//                                polls until that holds; prints STATE, and a tab and the WINDOW
//                                unless gone (hidden: windows of that caption exist, none visible)
//   children CAPTION             every descendant: hwnd class id visible text x,y,w,h parent style
//                                (x,y in the top-level window's client coordinates)
//   msgbox                       the first visible #32770: hwnd pid caption text owner owner-caption
//   wait-msgbox MS               the same, once there is one
//   msgbox-ok, msgbox-press ID   presses OK (or the button ID) of that box; waits until it is gone
//   pixel X Y [X Y...]           the screen pixel as RRGGBB, one line per pair ("none" off the screen)
//   dpi                          system-dpi screen-width screen-height bits-per-pixel
//   foreground                   WINDOW of the foreground window
//   wait-foreground CAPTION MS   polls until the foreground window has that caption; its WINDOW
//   activate CAPTION MS          brings that window to the front, as a click on it would; WINDOW
//   focus                        the focused control of the foreground window: a children line
//                                and the top-level caption (or WINDOW when the window itself)
//   close CAPTION                posts WM_CLOSE to that window
//
// WINDOW = hwnd pid class visible(0/1) caption x,y,w,h (window rect) x,y,w,h (client area: origin
// on the screen, size) owner exstyle style.
//
// Captions are read with InternalGetWindowText, which sends no message: a window that is busy or
// still starting cannot stall the probe. Only the texts a window keeps to itself (an edit control's
// text, a message box's static text) are asked for, with WM_GETTEXT and a short timeout.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

constexpr UINT kMessageTimeoutMs = 200;
constexpr DWORD kPollMs = 50;

// ---- output ----

void Write(const std::wstring& line) {
  std::wstring text = line + L"\n";
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0, written = 0;
  // On a console the bytes would be read in the console's code page; give it the characters.
  if (GetConsoleMode(out, &mode)) {
    WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n,
                      nullptr, nullptr);
  WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void Error(const std::wstring& line) {
  std::wstring text = L"probe: " + line + L"\n";
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(err, &mode)) {
    WriteConsoleW(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n,
                      nullptr, nullptr);
  WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring Escape(const std::wstring& s) {
  std::wstring r;
  for (wchar_t c : s) {
    switch (c) {
      case L'\\': r += L"\\\\"; break;
      case L'\t': r += L"\\t"; break;
      case L'\n': r += L"\\n"; break;
      case L'\r': r += L"\\r"; break;
      default: r += c;
    }
  }
  return r;
}

std::wstring Hex(uint64_t v, int digits = 0) {
  wchar_t buf[32];
  swprintf(buf, 32, L"0x%0*llx", digits, static_cast<unsigned long long>(v));
  return buf;
}

std::wstring Handle(HWND h) { return Hex(reinterpret_cast<uintptr_t>(h)); }

std::wstring Rect(int x, int y, int w, int h) {
  return std::to_wstring(x) + L"," + std::to_wstring(y) + L"," + std::to_wstring(w) + L"," +
         std::to_wstring(h);
}

// ---- reading windows ----

std::wstring Caption(HWND h) {
  // InternalGetWindowText truncates silently, so grow until the text fits with room to spare.
  std::wstring buf;
  for (int size = 256; size <= 65536; size *= 4) {
    buf.assign(static_cast<size_t>(size), L'\0');
    int n = InternalGetWindowText(h, buf.data(), size);
    buf.resize(static_cast<size_t>(n > 0 ? n : 0));
    if (n < size - 1) break;
  }
  return buf;
}

std::wstring ClassName(HWND h) {
  wchar_t buf[256];
  int n = GetClassNameW(h, buf, 256);
  return std::wstring(buf, static_cast<size_t>(n > 0 ? n : 0));
}

// The text a control keeps in its own storage; empty when the window does not answer in time.
std::wstring AskText(HWND h) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                           &length))
    return {};
  std::wstring buf(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                           SMTO_ABORTIFHUNG, kMessageTimeoutMs, &copied))
    return {};
  buf.resize(copied < length ? copied : length);
  return buf;
}

bool ContainsNoCase(const std::wstring& haystack, const wchar_t* needle) {
  std::wstring h, n(needle);
  for (wchar_t c : haystack) h += static_cast<wchar_t>(std::towlower(c));
  for (auto& c : n) c = static_cast<wchar_t>(std::towlower(c));
  return h.find(n) != std::wstring::npos;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> list;
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&list));
  return list;
}

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> list;
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&list));
  return list;
}

std::wstring WindowLine(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  RECT wr{}, cr{};
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  auto style = static_cast<uint32_t>(GetWindowLongPtrW(h, GWL_STYLE));
  auto exstyle = static_cast<uint32_t>(GetWindowLongPtrW(h, GWL_EXSTYLE));
  return Handle(h) + L"\t" + std::to_wstring(pid) + L"\t" + Escape(ClassName(h)) + L"\t" +
         (IsWindowVisible(h) ? L"1" : L"0") + L"\t" + Escape(Caption(h)) + L"\t" +
         Rect(wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top) + L"\t" +
         Rect(origin.x, origin.y, cr.right, cr.bottom) + L"\t" +
         Handle(GetWindow(h, GW_OWNER)) + L"\t" + Hex(exstyle, 8) + L"\t" + Hex(style, 8);
}

// A program may keep hidden windows with the same caption as its visible one (an application
// window, a form not shown yet): the visible one is the one a test means.
HWND FindByCaption(const std::wstring& caption) {
  HWND hidden = nullptr;
  for (HWND h : TopLevelWindows()) {
    if (Caption(h) != caption) continue;
    if (IsWindowVisible(h)) return h;
    if (!hidden) hidden = h;
  }
  return hidden;
}

enum class State { Visible, Hidden, Gone };

State StateOf(HWND h) {
  if (!h) return State::Gone;
  return IsWindowVisible(h) ? State::Visible : State::Hidden;
}

const wchar_t* StateName(State s) {
  switch (s) {
    case State::Visible: return L"visible";
    case State::Hidden: return L"hidden";
    case State::Gone: return L"gone";
  }
  return L"?";
}

bool IsDialogClass(HWND h) { return ClassName(h) == L"#32770"; }

HWND FirstMessageBox() {
  for (HWND h : TopLevelWindows())
    if (IsWindowVisible(h) && IsDialogClass(h)) return h;
  return nullptr;
}

// A message box's text is its one Static child that is not the icon.
std::wstring MessageBoxText(HWND box) {
  for (HWND c : Descendants(box)) {
    if (!ContainsNoCase(ClassName(c), L"static")) continue;
    auto style = static_cast<DWORD>(GetWindowLongPtrW(c, GWL_STYLE));
    DWORD type = style & SS_TYPEMASK;
    if (type == SS_ICON || type == SS_BITMAP || type == SS_ENHMETAFILE) continue;
    std::wstring text = AskText(c);
    if (!text.empty()) return text;
  }
  return {};
}

std::wstring MessageBoxLine(HWND box) {
  DWORD pid = 0;
  GetWindowThreadProcessId(box, &pid);
  HWND owner = GetWindow(box, GW_OWNER);
  return Handle(box) + L"\t" + std::to_wstring(pid) + L"\t" + Escape(Caption(box)) + L"\t" +
         Escape(MessageBoxText(box)) + L"\t" + Handle(owner) + L"\t" +
         (owner ? Escape(Caption(owner)) : std::wstring());
}

std::wstring ChildLine(HWND top, HWND c) {
  std::wstring cls = ClassName(c);
  // Edit controls keep their text to themselves; for everything else the window text is the text.
  std::wstring text = ContainsNoCase(cls, L"edit") ? AskText(c) : Caption(c);
  RECT r{};
  GetWindowRect(c, &r);
  MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
  auto style = static_cast<uint32_t>(GetWindowLongPtrW(c, GWL_STYLE));
  return Handle(c) + L"\t" + Escape(cls) + L"\t" +
         std::to_wstring(static_cast<int>(GetWindowLongPtrW(c, GWLP_ID))) + L"\t" +
         (IsWindowVisible(c) ? L"1" : L"0") + L"\t" + Escape(text) + L"\t" +
         Rect(r.left, r.top, r.right - r.left, r.bottom - r.top) + L"\t" + Handle(GetParent(c)) +
         L"\t" + Hex(style, 8);
}

// ---- command line ----

// Wine turns the Unix command line into UTF-16 with the code page of the Unix locale, and a locale
// that glibc does not have (ru_RU.UTF-8 on a bare machine, which Wine itself handles well) makes
// every non-ASCII byte garbage. So arguments may spell characters as \uXXXX (UTF-16 units; tests/
// e2e/lib.sh spells every non-ASCII character so), besides the \\ \t \n \r of the output.
std::wstring Unescape(const wchar_t* s) {
  std::wstring r;
  for (size_t i = 0; s[i]; ++i) {
    if (s[i] != L'\\' || !s[i + 1]) {
      r += s[i];
      continue;
    }
    wchar_t next = s[i + 1];
    if (next == L'u' && std::iswxdigit(s[i + 2]) && std::iswxdigit(s[i + 3]) &&
        std::iswxdigit(s[i + 4]) && std::iswxdigit(s[i + 5])) {
      r += static_cast<wchar_t>(std::wcstoul(std::wstring(s + i + 2, 4).c_str(), nullptr, 16));
      i += 5;
      continue;
    }
    switch (next) {
      case L'\\': r += L'\\'; break;
      case L't': r += L'\t'; break;
      case L'n': r += L'\n'; break;
      case L'r': r += L'\r'; break;
      default: r += s[i]; continue;
    }
    ++i;
  }
  return r;
}

bool ParseInt(const std::wstring& s, long long& v) {
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  v = std::wcstoll(s.c_str(), &end, 0);
  return end && *end == L'\0';
}

int Usage() {
  Error(
      L"usage: probe windows | find CAPTION | wait CAPTION visible|hidden|gone MS | children "
      L"CAPTION | msgbox | wait-msgbox MS | msgbox-ok | msgbox-press ID | pixel X Y [X Y...] | "
      L"dpi | foreground | wait-foreground CAPTION MS | activate CAPTION MS | focus | close CAPTION");
  return 2;
}

// Polls `done` every 50 ms until it holds or `ms` have passed; true when it held.
template <typename F>
bool Poll(long long ms, F done) {
  ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(ms < 0 ? 0 : ms);
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(kPollMs);
  }
}

int CmdWindows() {
  for (HWND h : TopLevelWindows()) Write(WindowLine(h));
  return 0;
}

int NotFound(const std::wstring& caption) {
  Error(L"no window \"" + caption + L"\"");
  return 1;
}

int CmdFind(const std::wstring& caption) {
  HWND h = FindByCaption(caption);
  if (!h) return NotFound(caption);
  Write(WindowLine(h));
  return 0;
}

int CmdWait(const std::wstring& caption, const std::wstring& want, long long ms) {
  State target;
  if (want == L"visible") target = State::Visible;
  else if (want == L"hidden") target = State::Hidden;
  else if (want == L"gone") target = State::Gone;
  else return Usage();
  HWND h = nullptr;
  bool held = Poll(ms, [&] {
    h = FindByCaption(caption);
    return StateOf(h) == target;
  });
  std::wstring line = StateName(StateOf(h));
  if (h) line += L"\t" + WindowLine(h);
  Write(line);
  return held ? 0 : 1;
}

int CmdChildren(const std::wstring& caption) {
  HWND h = FindByCaption(caption);
  if (!h) return NotFound(caption);
  for (HWND c : Descendants(h)) Write(ChildLine(h, c));
  return 0;
}

int CmdMsgbox() {
  HWND box = FirstMessageBox();
  if (!box) return 1;
  Write(MessageBoxLine(box));
  return 0;
}

int CmdWaitMsgbox(long long ms) {
  HWND box = nullptr;
  if (!Poll(ms, [&] { return (box = FirstMessageBox()) != nullptr; })) return 1;
  Write(MessageBoxLine(box));
  return 0;
}

// Presses a button of the first message box the way the button itself would report a click, then
// waits for the box to go: the caller's next question is usually about what the press caused.
int CmdMsgboxPress(long long id) {
  HWND box = FirstMessageBox();
  if (!box) return 1;
  HWND button = GetDlgItem(box, static_cast<int>(id));
  if (!button) {
    Error(L"the message box has no control with id " + std::to_wstring(id));
    return 1;
  }
  // WM_COMMAND rather than BM_CLICK: BM_CLICK goes through a fake mouse press, which a box that is
  // not the active window may ignore.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
  if (!Poll(5000, [&] { return !IsWindow(box) || !IsWindowVisible(box); })) {
    Error(L"the message box is still there");
    return 1;
  }
  return 0;
}

int CmdPixel(const std::vector<std::wstring>& argv) {
  size_t argc = argv.size();
  if (argc < 4 || argc % 2 != 0) return Usage();
  HDC dc = GetDC(nullptr);
  int code = 0;
  for (size_t i = 2; i + 1 < argc; i += 2) {
    long long x, y;
    if (!ParseInt(argv[i], x) || !ParseInt(argv[i + 1], y)) {
      ReleaseDC(nullptr, dc);
      return Usage();
    }
    COLORREF c = GetPixel(dc, static_cast<int>(x), static_cast<int>(y));
    if (c == CLR_INVALID) {
      Write(L"none");
      code = 1;
      continue;
    }
    wchar_t buf[16];
    swprintf(buf, 16, L"%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    Write(buf);
  }
  ReleaseDC(nullptr, dc);
  return code;
}

int CmdDpi() {
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  int bits = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(nullptr, dc);
  Write(std::to_wstring(dpi) + L"\t" + std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L"\t" +
        std::to_wstring(GetSystemMetrics(SM_CYSCREEN)) + L"\t" + std::to_wstring(bits));
  return 0;
}

int CmdForeground() {
  HWND h = GetForegroundWindow();
  if (!h) return 1;
  Write(WindowLine(h));
  return 0;
}

int CmdWaitForeground(const std::wstring& caption, long long ms) {
  HWND h = nullptr;
  bool held = Poll(ms, [&] {
    h = GetForegroundWindow();
    return h && Caption(h) == caption;
  });
  Write(h ? WindowLine(h) : std::wstring(L"none"));
  return held ? 0 : 1;
}

// Keys go to Wine's foreground window, and without a window manager only a click changes that (the
// pointer entering a window does not): a test that means to type into a window brings it forward
// like this first.
int CmdActivate(const std::wstring& caption, long long ms) {
  HWND h = FindByCaption(caption);
  if (!h) return NotFound(caption);
  bool held = Poll(ms, [&] {
    if (GetForegroundWindow() == h) return true;
    SetForegroundWindow(h);
    return false;
  });
  Write(WindowLine(h));
  if (!held) Error(L"\"" + caption + L"\" did not come to the front");
  return held ? 0 : 1;
}

// The control that gets the keys: the focus window of the foreground window's thread.
int CmdFocus() {
  HWND fg = GetForegroundWindow();
  if (!fg) return 1;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(fg, nullptr), &info) || !info.hwndFocus)
    return 1;
  HWND top = GetAncestor(info.hwndFocus, GA_ROOT);
  if (info.hwndFocus == top) {
    Write(WindowLine(top));
  } else {
    Write(ChildLine(top, info.hwndFocus) + L"\t" + Escape(Caption(top)));
  }
  return 0;
}

int CmdClose(const std::wstring& caption) {
  HWND h = FindByCaption(caption);
  if (!h) return NotFound(caption);
  PostMessageW(h, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** rawArgv) {
  // Coordinates and sizes in physical pixels, the ones xdotool and the screen picture use.
  SetProcessDPIAware();
  std::vector<std::wstring> argv;
  for (int i = 0; i < argc; ++i) argv.push_back(Unescape(rawArgv[i]));
  if (argc < 2) return Usage();
  const std::wstring& cmd = argv[1];
  long long n = 0;
  if (cmd == L"windows" && argc == 2) return CmdWindows();
  if (cmd == L"find" && argc == 3) return CmdFind(argv[2]);
  if (cmd == L"wait" && argc == 5 && ParseInt(argv[4], n)) return CmdWait(argv[2], argv[3], n);
  if (cmd == L"children" && argc == 3) return CmdChildren(argv[2]);
  if (cmd == L"msgbox" && argc == 2) return CmdMsgbox();
  if (cmd == L"wait-msgbox" && argc == 3 && ParseInt(argv[2], n)) return CmdWaitMsgbox(n);
  if (cmd == L"msgbox-ok" && argc == 2) return CmdMsgboxPress(IDOK);
  if (cmd == L"msgbox-press" && argc == 3 && ParseInt(argv[2], n)) return CmdMsgboxPress(n);
  if (cmd == L"pixel") return CmdPixel(argv);
  if (cmd == L"dpi" && argc == 2) return CmdDpi();
  if (cmd == L"foreground" && argc == 2) return CmdForeground();
  if (cmd == L"wait-foreground" && argc == 4 && ParseInt(argv[3], n))
    return CmdWaitForeground(argv[2], n);
  if (cmd == L"focus" && argc == 2) return CmdFocus();
  if (cmd == L"activate" && argc == 4 && ParseInt(argv[3], n)) return CmdActivate(argv[2], n);
  if (cmd == L"close" && argc == 3) return CmdClose(argv[2]);
  return Usage();
}
