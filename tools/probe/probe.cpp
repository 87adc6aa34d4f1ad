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
//   wait CAPTION visible|front|hidden|gone MS
//                                polls until that holds; prints STATE, and a tab and the WINDOW
//                                unless gone (hidden: windows of that caption exist, none visible;
//                                front: visible and the foreground window, so that keys reach it)
//   children CAPTION             every descendant: hwnd class id visible text x,y,w,h parent style
//                                (x,y in the top-level window's client coordinates)
//   msgbox                       the first visible #32770: hwnd pid caption text owner owner-caption
//   wait-msgbox MS               the same, once there is one
//   msgbox-ok, msgbox-press ID   presses OK (or the button ID) of that box; waits until it is gone
//   pixel X Y [X Y...]           the screen pixel as RRGGBB, one line per pair ("none" off the screen)
//   dpi                          system-dpi screen-width screen-height bits-per-pixel
//   syscolor INDEX               the system colour COLOR_<INDEX> (GetSysColor) as RRGGBB
//   foreground                   WINDOW of the foreground window
//   wait-foreground CAPTION MS   polls until the foreground window has that caption; its WINDOW
//   activate CAPTION MS          brings that window to the front (asks, then clicks its caption bar
//                                when asking does not take); WINDOW
//   focus                        the focused control of the foreground window: a children line
//                                and the top-level caption (or WINDOW when the window itself)
//   close CAPTION                posts WM_CLOSE to that window
//   tray                         the icons in the notification area: hwnd pid x,y,w,h
//                                (screen rectangle of the icon), one line each
//   wait-tray N MS               polls until exactly N icons are shown there; prints them
//   wait-tip MS                  polls until the tip of one of them is shown; hwnd text
//   tray-icon-is ICONHWND FILE NAME
//                                whether that icon shows the icon resource NAME of FILE at the
//                                small icon size; "differ N of M" pixels, exit 0 when N is 0
//   notify-add HWND ID           adds a notification icon ID (no picture, no tip) for that window,
//                                so that the shell refuses the window's own (exit 1 when refused)
//   notify-delete HWND ID        removes that window's notification icon ID, as a shell that
//                                lost its icons would have it (exit 1 when the shell refuses)
//   broadcast NAME               posts the registered message NAME to every top-level window, as
//                                a shell announces itself with "TaskbarCreated"
//   refusing-shell MS            for MS milliseconds, a shell that has just started and takes no
//                                icon: announces itself with "TaskbarCreated" and refuses every
//                                notification-icon request; prints how many it refused
//   post HWND MSG WPARAM LPARAM  posts that message to that window
//   send HWND MSG WPARAM LPARAM  sends it (5 s at most) and prints the window's answer
//   storm TARGET MSG WPARAM LPARAM COUNT
//                                sends that message COUNT times, each to every window of TARGET
//                                in turn (5 s each at most): a window, or pid:N for every
//                                top-level window of process N, hidden ones too, as a broadcast
//                                reaches them. MSG a number or a registered message's name; LPARAM
//                                a number or text:STRING, for the messages whose string the system
//                                carries across processes (WM_SETTEXT, WM_SETTINGCHANGE). Prints:
//                                events answered, windows, milliseconds taken; stops at the first
//                                send that gets no answer (exit 1; also for no window). One request
//                                for thousands of messages, where a request a message would time
//                                the probe
//   folder pictures|programs|local-app-data
//                                the path of that folder of the current user, as the shell knows
//                                it (programs: the Start menu's programs folder)
//   shortcut FILE.lnk            target working-folder arguments icon-path,icon-index show-command
//                                of that shell link, read through the shell's own IShellLinkW
//   registry HKCU|HKLM\KEY       every value of that key: name type data (REG_SZ, REG_EXPAND_SZ
//                                as stored, REG_DWORD in decimal, anything else its size in bytes)
//   memory PID                   working-set private-bytes handles gdi-objects user-objects of that
//                                process (bytes, counts); 0 where the system keeps no count
//   hold PID                     keeps a handle of that process, so that its exit code outlives it
//                                (for a server's later wait-exit)
//   wait-exit PID MS             waits for that process to end (through the held handle, else one
//                                opened now); prints its exit code
//   serve                        answers the commands above as they come on standard input, one a
//                                line (its arguments separated by tabs, UTF-8, escaped as arguments
//                                are), until the input ends: each answer is the command's output,
//                                its messages each behind a \x1e, then a line of \x1f, the
//                                request's first argument and the command's exit code (so: "ID
//                                COMMAND ARGS..."). One Wine process then answers a whole test,
//                                where a process a question costs a Wine start-up each
//
// WINDOW = hwnd pid class visible(0/1) caption x,y,w,h (window rect) x,y,w,h (client area: origin
// on the screen, size) owner exstyle style.
//
// Captions are read with InternalGetWindowText, which sends no message: a window that is busy or
// still starting cannot stall the probe. Only the texts a window keeps to itself (an edit control's
// text, a message box's static text) are asked for, with WM_GETTEXT and a short timeout.
#include <windows.h>
#include <shellapi.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr UINT kMessageTimeoutMs = 200;
constexpr DWORD kPollMs = 50;

// ---- output ----

// On a console the bytes would be read in the console's code page: it gets the characters; a pipe or
// a file gets UTF-8.
void WriteText(HANDLE out, const std::wstring& text) {
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(out, &mode)) {
    WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void Write(const std::wstring& line) { WriteText(GetStdHandle(STD_OUTPUT_HANDLE), line + L"\n"); }

// Serving, the messages go with the answer, which the caller tells apart by their mark.
bool serving = false;

void Error(const std::wstring& line) {
  if (!serving) {
    WriteText(GetStdHandle(STD_ERROR_HANDLE), L"probe: " + line + L"\n");
    return;
  }
  std::wstring marked = L"\x1eprobe: ";
  for (wchar_t c : line) marked += c == L'\n' ? std::wstring(L"\n\x1e") : std::wstring(1, c);
  WriteText(GetStdHandle(STD_OUTPUT_HANDLE), marked + L"\n");
}

std::wstring Escape(const std::wstring& s) {
  std::wstring r;
  for (wchar_t c : s) {
    switch (c) {
      case L'\\':
        r += L"\\\\";
        break;
      case L'\t':
        r += L"\\t";
        break;
      case L'\n':
        r += L"\\n";
        break;
      case L'\r':
        r += L"\\r";
        break;
      default:
        r += c;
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
  return std::to_wstring(x) + L"," + std::to_wstring(y) + L"," + std::to_wstring(w) + L"," + std::to_wstring(h);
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
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length)) return {};
  std::wstring buf(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG,
                           kMessageTimeoutMs, &copied))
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
         Rect(origin.x, origin.y, cr.right, cr.bottom) + L"\t" + Handle(GetWindow(h, GW_OWNER)) + L"\t" +
         Hex(exstyle, 8) + L"\t" + Hex(style, 8);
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

enum class State { Visible, Front, Hidden, Gone };

State StateOf(HWND h) {
  if (!h) return State::Gone;
  if (!IsWindowVisible(h)) return State::Hidden;
  return GetForegroundWindow() == h ? State::Front : State::Visible;
}

// A window in front is visible too.
bool Holds(State actual, State wanted) {
  return actual == wanted || (wanted == State::Visible && actual == State::Front);
}

const wchar_t* StateName(State s) {
  switch (s) {
    case State::Visible:
      return L"visible";
    case State::Front:
      return L"front";
    case State::Hidden:
      return L"hidden";
    case State::Gone:
      return L"gone";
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
  return Handle(c) + L"\t" + Escape(cls) + L"\t" + std::to_wstring(static_cast<int>(GetWindowLongPtrW(c, GWLP_ID))) +
         L"\t" + (IsWindowVisible(c) ? L"1" : L"0") + L"\t" + Escape(text) + L"\t" +
         Rect(r.left, r.top, r.right - r.left, r.bottom - r.top) + L"\t" + Handle(GetParent(c)) + L"\t" + Hex(style, 8);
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
    if (next == L'u' && std::iswxdigit(s[i + 2]) && std::iswxdigit(s[i + 3]) && std::iswxdigit(s[i + 4]) &&
        std::iswxdigit(s[i + 5])) {
      r += static_cast<wchar_t>(std::wcstoul(std::wstring(s + i + 2, 4).c_str(), nullptr, 16));
      i += 5;
      continue;
    }
    switch (next) {
      case L'\\':
        r += L'\\';
        break;
      case L't':
        r += L'\t';
        break;
      case L'n':
        r += L'\n';
        break;
      case L'r':
        r += L'\r';
        break;
      default:
        r += s[i];
        continue;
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

int Usage();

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
  else if (want == L"front") target = State::Front;
  else if (want == L"hidden") target = State::Hidden;
  else if (want == L"gone") target = State::Gone;
  else return Usage();
  HWND h = nullptr;
  bool held = Poll(ms, [&] {
    h = FindByCaption(caption);
    return Holds(StateOf(h), target);
  });
  const State reached = StateOf(h);
  // "visible" keeps its answer whether or not the window is also in front.
  std::wstring line = StateName(reached == State::Front && target != State::Front ? State::Visible : reached);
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
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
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

// What a description's system colours (clHighlight, clWindowText) are in this session's scheme.
int CmdSysColor(long long index) {
  if (index < 0 || index > COLOR_MENUBAR) return Usage();
  COLORREF c = GetSysColor(static_cast<int>(index));
  wchar_t buf[16];
  swprintf(buf, 16, L"%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  Write(buf);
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

// A middle click on the window's caption bar, the pointer put back where it was: the window's own
// thread then takes the foreground as for any click on a background window (the system itself
// changes the foreground then, which no lock refuses), and a middle button on a caption does
// nothing else. False when the window shows no caption bar where one is looked for.
bool ClickCaption(HWND h) {
  RECT r;
  if (!GetWindowRect(h, &r) || !(GetWindowLongPtrW(h, GWL_STYLE) & WS_CAPTION)) return false;
  const int frame = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
  const POINT at{r.left + (r.right - r.left) / 3, r.top + frame + GetSystemMetrics(SM_CYCAPTION) / 2};
  DWORD_PTR hit = 0;
  if (!SendMessageTimeoutW(h, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y), SMTO_ABORTIFHUNG, kMessageTimeoutMs, &hit) ||
      hit != HTCAPTION)
    return false;
  POINT before;
  GetCursorPos(&before);
  SetCursorPos(at.x, at.y);
  INPUT click[2]{};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_MIDDLEDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_MIDDLEUP;
  SendInput(2, click, sizeof(INPUT));
  SetCursorPos(before.x, before.y);
  return true;
}

// Keys go to Wine's foreground window, and without a window manager only a click changes that (the
// pointer entering a window does not): a test that means to type into a window brings it forward
// like this first.
//
// SetForegroundWindow from here is only a request: the window's own thread must act on it, and
// Windows grants it only to the foreground process, one it started, or the one that had the last
// input. Wine 8 checks none of these, but its X11 driver gives the foreground back to the desktop
// when the X focus leaves for a window that is not Wine's, so a request can lose a race with the X
// server for as long as one asks. A click is what the system acts on by itself: when
// the request has not taken within a moment, the probe clicks the caption bar, and again every
// moment after.
int CmdActivate(const std::wstring& caption, long long ms) {
  HWND h = FindByCaption(caption);
  if (!h) return NotFound(caption);
  constexpr ULONGLONG kClickAfterMs = 500;
  ULONGLONG nextClick = GetTickCount64() + kClickAfterMs;
  int clicks = 0;
  bool held = Poll(ms, [&] {
    if (GetForegroundWindow() == h) return true;
    if (GetTickCount64() >= nextClick) {
      if (ClickCaption(h)) ++clicks;
      nextClick = GetTickCount64() + kClickAfterMs;
    } else {
      SetForegroundWindow(h);
    }
    return false;
  });
  Write(WindowLine(h));
  if (clicks > 0) Error(L"\"" + caption + L"\" took the front only after " + std::to_wstring(clicks) + L" click(s)");
  if (!held) Error(L"\"" + caption + L"\" did not come to the front");
  return held ? 0 : 1;
}

// The control that gets the keys: the focus window of the foreground window's thread.
int CmdFocus() {
  HWND fg = GetForegroundWindow();
  if (!fg) return 1;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(fg, nullptr), &info) || !info.hwndFocus) return 1;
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

// ---- the notification area ----

// Each icon is a child window drawn from the icon the program gave, with a tooltip for its tip.
// Where they live differs between the runtimes: Wine 8, without a system tray on the X display,
// shows them in a small window of its own; Wine 10, as Windows does, in the shell's own
// notification area, explorer's taskbar window Shell_TrayWnd (here, with no taskbar, a small
// window of that class standing alone).
bool IsTrayWindow(HWND h) {
  if (!h) return false;
  const std::wstring name = ClassName(h);
  return name == L"__winex11_standalone_tray" || name == L"Shell_TrayWnd";
}
bool IsTrayIcon(HWND h) {
  if (!h) return false;
  const std::wstring name = ClassName(h);
  return name == L"__winex11_tray_icon" || name == L"__wine_tray_icon";
}

std::vector<HWND> TrayIcons() {
  std::vector<HWND> icons;
  for (HWND tray : TopLevelWindows()) {
    if (!IsTrayWindow(tray) || !IsWindowVisible(tray)) continue;
    for (HWND c : Descendants(tray))
      if (IsTrayIcon(c) && IsWindowVisible(c)) icons.push_back(c);
  }
  return icons;
}

std::wstring TrayIconLine(HWND icon) {
  DWORD pid = 0;
  GetWindowThreadProcessId(icon, &pid);
  RECT r{};
  GetWindowRect(icon, &r);
  return Handle(icon) + L"\t" + std::to_wstring(pid) + L"\t" + Rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

int CmdTray() {
  for (HWND icon : TrayIcons()) Write(TrayIconLine(icon));
  return 0;
}

int CmdWaitTray(long long count, long long ms) {
  std::vector<HWND> icons;
  bool held = Poll(ms, [&] {
    icons = TrayIcons();
    return static_cast<long long>(icons.size()) == count;
  });
  for (HWND icon : icons) Write(TrayIconLine(icon));
  if (!held) Error(std::to_wstring(icons.size()) + L" icons in the tray, not " + std::to_wstring(count));
  return held ? 0 : 1;
}

// A tooltip answers WM_GETTEXT with the text it shows; it is shown while the pointer rests on its
// icon, so the caller moves the pointer there first.
int CmdWaitTip(long long ms) {
  HWND tip = nullptr;
  bool held = Poll(ms, [&] {
    for (HWND h : TopLevelWindows()) {
      if (!IsWindowVisible(h) || !ContainsNoCase(ClassName(h), L"tooltips_class32")) continue;
      // Wine 8's tray owns its icons' tooltips, each of Wine 10's icons its own.
      const HWND owner = GetWindow(h, GW_OWNER);
      if (IsTrayWindow(owner) || IsTrayIcon(owner)) {
        tip = h;
        return true;
      }
    }
    return false;
  });
  if (!held) return 1;
  Write(Handle(tip) + L"\t" + Escape(AskText(tip)));
  return 0;
}

// Wine's tray draws an icon at the small icon size, centred in its window, over the tray's
// background: the same drawing here, of the icon taken from the file, must give the same pixels.
int CmdTrayIconIs(HWND icon, const std::wstring& file, const std::wstring& name) {
  RECT r{};
  if (!IsWindow(icon) || !GetWindowRect(icon, &r)) {
    Error(L"no window " + Handle(icon));
    return 1;
  }
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  HICON expected =
      module ? static_cast<HICON>(LoadImageW(module, name.c_str(), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR)) : nullptr;
  if (!expected) {
    if (module) FreeLibrary(module);
    Error(L"no icon " + name + L" in " + file);
    return 1;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* drawnBits = nullptr;
  void* screenBits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP drawn = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &drawnBits, nullptr, 0);
  HBITMAP shown = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &screenBits, nullptr, 0);
  int differ = -1;
  if (dc && drawn && shown) {
    HGDIOBJ old = SelectObject(dc, shown);
    BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // The corner lies outside the icon's picture: it is the background the tray draws on.
    const COLORREF background = GetPixel(dc, 0, 0);
    SelectObject(dc, drawn);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    DrawIconEx(dc, (w - cx) / 2, (h - cy) / 2, expected, cx, cy, 0, nullptr, DI_NORMAL);
    GdiFlush();
    SelectObject(dc, old);
    const auto* a = static_cast<const uint32_t*>(drawnBits);
    const auto* b = static_cast<const uint32_t*>(screenBits);
    differ = 0;
    for (int i = 0; i < w * h; ++i)
      if ((a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF)) ++differ;
  }
  if (shown) DeleteObject(shown);
  if (drawn) DeleteObject(drawn);
  if (dc) DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DestroyIcon(expected);
  FreeLibrary(module);
  if (differ < 0) {
    Error(L"no bitmaps to compare");
    return 1;
  }
  Write(L"differ " + std::to_wstring(differ) + L" of " + std::to_wstring(w * h));
  return differ == 0 ? 0 : 1;
}

int CmdNotify(DWORD message, HWND window, long long id) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = static_cast<UINT>(id);
  return Shell_NotifyIconW(message, &data) ? 0 : 1;
}

int CmdBroadcast(const std::wstring& name) {
  const UINT message = RegisterWindowMessageW(name.c_str());
  return message && PostMessageW(HWND_BROADCAST, message, 0, 0) ? 0 : 1;
}

// Shell_NotifyIcon hands each request to the first top-level window of the class Shell_TrayWnd
// (WM_COPYDATA) and reports its answer: a topmost one of the probe's comes before the real shell's.
int refusedRequests = 0;

LRESULT CALLBACK RefusingShellProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    ++refusedRequests;
    return FALSE;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int CmdRefusingShell(long long ms) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &RefusingShellProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Shell_TrayWnd";
  RegisterClassW(&wc);
  HWND shell = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                               nullptr, wc.hInstance, nullptr);
  if (!shell || FindWindowW(L"Shell_TrayWnd", nullptr) != shell) {
    Error(L"the real shell would still answer");
    if (shell) DestroyWindow(shell);
    return 1;
  }
  if (!PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0)) {
    Error(L"no broadcast");
    DestroyWindow(shell);
    return 1;
  }
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  DestroyWindow(shell);
  Write(std::to_wstring(refusedRequests));
  return 0;
}

int CmdPost(long long window, long long message, long long wParam, long long lParam) {
  return PostMessageW(reinterpret_cast<HWND>(static_cast<intptr_t>(window)), static_cast<UINT>(message),
                      static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam))
             ? 0
             : 1;
}

int CmdSend(long long window, long long message, long long wParam, long long lParam) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(reinterpret_cast<HWND>(static_cast<intptr_t>(window)), static_cast<UINT>(message),
                           static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam), SMTO_ABORTIFHUNG, 5000, &answer)) {
    Error(L"no answer");
    return 1;
  }
  Write(std::to_wstring(static_cast<long long>(answer)));
  return 0;
}

// The windows are taken once, at the start. One that goes meanwhile (a box closed) is no longer
// among those a broadcast reaches, so it does not count as one that failed to answer.
int CmdStorm(const std::wstring& target, const std::wstring& messageName, long long wParam,
             const std::wstring& lParamText, long long count) {
  std::vector<HWND> windows;
  long long id = 0;
  if (target.rfind(L"pid:", 0) == 0 && ParseInt(target.substr(4), id)) {
    for (HWND h : TopLevelWindows()) {
      DWORD pid = 0;
      GetWindowThreadProcessId(h, &pid);
      if (pid == static_cast<DWORD>(id)) windows.push_back(h);
    }
  } else if (ParseInt(target, id)) {
    const auto window = reinterpret_cast<HWND>(static_cast<intptr_t>(id));
    if (IsWindow(window)) windows.push_back(window);
  } else {
    return Usage();
  }
  long long number = 0;
  const UINT message =
      ParseInt(messageName, number) ? static_cast<UINT>(number) : RegisterWindowMessageW(messageName.c_str());
  std::wstring text;
  LPARAM lParam = 0;
  if (lParamText.rfind(L"text:", 0) == 0) {
    text = lParamText.substr(5);
    lParam = reinterpret_cast<LPARAM>(text.c_str());
  } else if (ParseInt(lParamText, number)) {
    lParam = static_cast<LPARAM>(number);
  } else {
    return Usage();
  }
  if (!message || count < 0 || windows.empty()) {
    Error(windows.empty() ? L"no window to send to" : L"no such message, or no count");
    return 1;
  }
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  long long answered = 0;
  bool unanswered = false;
  while (answered < count && !unanswered) {
    for (HWND h : windows) {
      DWORD_PTR answer = 0;
      if (!SendMessageTimeoutW(h, message, static_cast<WPARAM>(wParam), lParam, SMTO_ABORTIFHUNG, 5000, &answer) &&
          IsWindow(h)) {
        Error(L"no answer from " + Handle(h) + L" to event " + std::to_wstring(answered + 1));
        unanswered = true;
        break;
      }
    }
    if (!unanswered) ++answered;
  }
  QueryPerformanceCounter(&end);
  wchar_t ms[32];
  swprintf(ms, 32, L"%.3f",
           static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart));
  Write(std::to_wstring(answered) + L"\t" + std::to_wstring(windows.size()) + L"\t" + ms);
  return unanswered ? 1 : 0;
}

int CmdFolder(const std::wstring& name) {
  const KNOWNFOLDERID* id = nullptr;
  if (name == L"pictures") id = &FOLDERID_Pictures;
  else if (name == L"programs") id = &FOLDERID_Programs;
  else if (name == L"local-app-data") id = &FOLDERID_LocalAppData;
  else return Usage();
  PWSTR path = nullptr;
  HRESULT hr = SHGetKnownFolderPath(*id, 0, nullptr, &path);
  // The shell allocates the path even when it fails.
  std::wstring text = SUCCEEDED(hr) && path ? path : L"";
  CoTaskMemFree(path);
  if (FAILED(hr)) {
    Error(L"no folder " + name + L": error " + Hex(static_cast<uint32_t>(hr), 8));
    return 1;
  }
  Write(Escape(text));
  return 0;
}

// Holds one COM interface pointer and releases it.
template <typename T>
class TComPtr {
public:
  TComPtr() = default;
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  ~TComPtr() {
    if (p_) p_->Release();
  }
  T* operator->() const { return p_; }
  void** Out() { return reinterpret_cast<void**>(&p_); }

private:
  T* p_ = nullptr;
};

// COM for the lifetime of one command; uninitialised only if it was initialised.
class TComScope {
public:
  TComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  TComScope(const TComScope&) = delete;
  TComScope& operator=(const TComScope&) = delete;
  ~TComScope() {
    if (ok_) CoUninitialize();
  }
  bool Ok() const { return ok_; }

private:
  bool ok_;
};

int CmdShortcut(const std::wstring& file) {
  TComScope com;
  if (!com.Ok()) {
    Error(L"COM did not start");
    return 1;
  }
  TComPtr<IShellLinkW> link;
  TComPtr<IPersistFile> persist;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Out());
  if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, persist.Out());
  if (SUCCEEDED(hr)) hr = persist->Load(file.c_str(), STGM_READ);
  if (FAILED(hr)) {
    Error(L"cannot read the shortcut " + file + L": error " + Hex(static_cast<uint32_t>(hr), 8));
    return 1;
  }
  // SLGP_RAWPATH: the target as stored, not as resolved against this machine at reading time.
  wchar_t target[MAX_PATH] = L"", dir[MAX_PATH] = L"", args[1024] = L"", icon[MAX_PATH] = L"";
  int iconIndex = 0, show = 0;
  link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
  link->GetWorkingDirectory(dir, MAX_PATH);
  link->GetArguments(args, 1024);
  link->GetIconLocation(icon, MAX_PATH, &iconIndex);
  link->GetShowCmd(&show);
  Write(Escape(target) + L"\t" + Escape(dir) + L"\t" + Escape(args) + L"\t" + Escape(icon) + L"," +
        std::to_wstring(iconIndex) + L"\t" + std::to_wstring(show));
  return 0;
}

// Closes a registry key it owns.
class TRegKey {
public:
  TRegKey() = default;
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;
  ~TRegKey() {
    if (key_) RegCloseKey(key_);
  }
  HKEY Get() const { return key_; }
  HKEY* Out() { return &key_; }

private:
  HKEY key_ = nullptr;
};

int CmdRegistry(const std::wstring& path) {
  size_t slash = path.find(L'\\');
  std::wstring rootName = path.substr(0, slash);
  HKEY root;
  if (rootName == L"HKCU") root = HKEY_CURRENT_USER;
  else if (rootName == L"HKLM") root = HKEY_LOCAL_MACHINE;
  else return Usage();
  std::wstring sub = slash == std::wstring::npos ? L"" : path.substr(slash + 1);
  TRegKey key;
  LSTATUS status = RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, key.Out());
  if (status != ERROR_SUCCESS) {
    Error(L"no key " + path);
    return 1;
  }
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    DWORD nameLength = 16384, type = 0, size = 0;
    status = RegEnumValueW(key.Get(), i, name, &nameLength, nullptr, &type, nullptr, &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) {
      Error(L"cannot read the values of " + path);
      return 1;
    }
    std::vector<BYTE> data(size + sizeof(wchar_t));
    nameLength = 16384;
    DWORD got = size;
    status = RegEnumValueW(key.Get(), i, name, &nameLength, nullptr, &type, data.data(), &got);
    if (status != ERROR_SUCCESS) {
      Error(L"cannot read the values of " + path);
      return 1;
    }
    std::wstring line = Escape(std::wstring(name, nameLength)) + L"\t";
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), got / sizeof(wchar_t));
      // Stored strings usually, not always, carry their terminating zero.
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      line += (type == REG_SZ ? L"REG_SZ\t" : L"REG_EXPAND_SZ\t") + Escape(text);
    } else if (type == REG_DWORD && got == sizeof(DWORD)) {
      DWORD v = 0;
      std::memcpy(&v, data.data(), sizeof v);
      line += L"REG_DWORD\t" + std::to_wstring(v);
    } else {
      line += L"type " + std::to_wstring(type) + L"\t" + std::to_wstring(got) + L" bytes";
    }
    Write(line);
  }
  return 0;
}

// The handles of `pid` in the system's table of every open handle (SystemExtendedHandleInformation,
// whose entries carry the whole process id), for when GetProcessHandleCount answers 0, as Wine's
// does. The process list's HandleCount will not do: Wine puts the size of the handle table there.
struct TSystemHandle {
  PVOID Object;
  ULONG_PTR UniqueProcessId;
  ULONG_PTR HandleValue;
  ULONG GrantedAccess;
  USHORT CreatorBackTraceIndex;
  USHORT ObjectTypeIndex;
  ULONG HandleAttributes;
  ULONG Reserved;
};
struct TSystemHandles {
  ULONG_PTR NumberOfHandles;
  ULONG_PTR Reserved;
  TSystemHandle Handles[1];
};
// Not among the enumerators winternl.h declares: the value is passed through the enum's own integer.
const auto kSystemExtendedHandleInformation = [] {
  SYSTEM_INFORMATION_CLASS value{};
  const int number = 64;
  static_assert(sizeof value == sizeof number);
  std::memcpy(&value, &number, sizeof value);
  return value;
}();
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);

DWORD HandleCountFromSystemTable(DWORD pid) {
  std::vector<BYTE> table(1 << 20);
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status = NtQuerySystemInformation(kSystemExtendedHandleInformation, table.data(),
                                                     static_cast<ULONG>(table.size()), &needed);
    if (status == kInfoLengthMismatch && table.size() < (256u << 20)) {
      table.resize(std::max<size_t>(table.size() * 2, needed + 4096));
      continue;
    }
    if (status < 0) return 0;
    break;
  }
  const auto* handles = reinterpret_cast<const TSystemHandles*>(table.data());
  DWORD count = 0;
  for (ULONG_PTR i = 0; i < handles->NumberOfHandles; ++i)
    if (handles->Handles[i].UniqueProcessId == pid) ++count;
  return count;
}

// Private bytes are the commit charge, which PROCESS_MEMORY_COUNTERS_EX carries twice: Windows 7
// fills PrivateUsage only, Wine PagefileUsage only, later Windows both. A running Windows process
// always holds handles, so a count of 0 is no count.
int CmdMemory(long long pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid));
  if (!process) {
    Error(L"no process " + std::to_wstring(pid));
    return 1;
  }
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  const BOOL read =
      GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  DWORD handles = 0;
  if (!GetProcessHandleCount(process, &handles)) handles = 0;
  if (handles == 0) handles = HandleCountFromSystemTable(static_cast<DWORD>(pid));
  const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
  const DWORD user = GetGuiResources(process, GR_USEROBJECTS);
  CloseHandle(process);
  if (!read) {
    Error(L"no memory counters for process " + std::to_wstring(pid));
    return 1;
  }
  const SIZE_T privateBytes = std::max(counters.PrivateUsage, counters.PagefileUsage);
  Write(std::to_wstring(counters.WorkingSetSize) + L"\t" + std::to_wstring(privateBytes) + L"\t" +
        std::to_wstring(handles) + L"\t" + std::to_wstring(gdi) + L"\t" + std::to_wstring(user));
  return 0;
}

// The processes a server holds a handle of: an ended process's exit code is there for as long as
// a handle of it is open. (A process started through the shell, from a shortcut say, is no child
// of the test's to wait for: its shell may give no handle of it.)
std::vector<std::pair<DWORD, HANDLE>> heldProcesses;

HANDLE HeldProcess(DWORD pid) {
  for (const auto& [id, handle] : heldProcesses)
    if (id == pid) return handle;
  return nullptr;
}

int CmdHold(long long pid) {
  const auto id = static_cast<DWORD>(pid);
  if (HeldProcess(id)) return 0;
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!process) {
    Error(L"no process " + std::to_wstring(pid));
    return 1;
  }
  heldProcesses.emplace_back(id, process);
  return 0;
}

int CmdWaitExit(long long pid, long long ms) {
  const auto id = static_cast<DWORD>(pid);
  HANDLE held = HeldProcess(id);
  HANDLE process = held ? held : OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!process) {
    Error(L"no process " + std::to_wstring(pid));
    return 1;
  }
  DWORD code = 0;
  const bool ended =
      WaitForSingleObject(process, static_cast<DWORD>(ms)) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
  if (!held) CloseHandle(process);
  if (!ended) {
    Error(L"process " + std::to_wstring(pid) + L" still running after " + std::to_wstring(ms) + L" ms");
    return 1;
  }
  Write(std::to_wstring(code));
  return 0;
}

// Every command: its name, its arguments as the usage shows them, and what runs it. The table is
// both the dispatch and the usage text, so that a command cannot be reachable and yet unlisted.
struct Command {
  const wchar_t* name;
  const wchar_t* arguments;
  // Runs the command on the whole command line; kWrongLine when its arguments do not fit.
  int (*run)(const std::vector<std::wstring>& argv);
};

constexpr int kWrongLine = -1;

HWND WindowArgument(long long v) { return reinterpret_cast<HWND>(static_cast<intptr_t>(v)); }

// The command line's integers from argv[2] on, when it holds exactly `count` arguments and every
// one of them is an integer.
bool Integers(const std::vector<std::wstring>& argv, std::size_t count, long long* values) {
  if (argv.size() != 2 + count) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (!ParseInt(argv[2 + i], values[i])) return false;
  return true;
}

int CmdServe();

const Command kCommands[] = {
    {L"windows", L"", [](const auto& a) { return a.size() == 2 ? CmdWindows() : kWrongLine; }},
    {L"find", L"CAPTION", [](const auto& a) { return a.size() == 3 ? CmdFind(a[2]) : kWrongLine; }},
    {L"wait", L"CAPTION visible|front|hidden|gone MS",
     [](const auto& a) {
       long long ms = 0;
       return a.size() == 5 && ParseInt(a[4], ms) ? CmdWait(a[2], a[3], ms) : kWrongLine;
     }},
    {L"children", L"CAPTION", [](const auto& a) { return a.size() == 3 ? CmdChildren(a[2]) : kWrongLine; }},
    {L"msgbox", L"", [](const auto& a) { return a.size() == 2 ? CmdMsgbox() : kWrongLine; }},
    {L"wait-msgbox", L"MS",
     [](const auto& a) {
       long long v[1];
       return Integers(a, 1, v) ? CmdWaitMsgbox(v[0]) : kWrongLine;
     }},
    {L"msgbox-ok", L"", [](const auto& a) { return a.size() == 2 ? CmdMsgboxPress(IDOK) : kWrongLine; }},
    {L"msgbox-press", L"ID",
     [](const auto& a) {
       long long v[1];
       return Integers(a, 1, v) ? CmdMsgboxPress(v[0]) : kWrongLine;
     }},
    {L"pixel", L"X Y [X Y...]", [](const auto& a) { return CmdPixel(a); }},
    {L"dpi", L"", [](const auto& a) { return a.size() == 2 ? CmdDpi() : kWrongLine; }},
    {L"syscolor", L"INDEX",
     [](const auto& a) {
       long long v[1];
       return Integers(a, 1, v) ? CmdSysColor(v[0]) : kWrongLine;
     }},
    {L"foreground", L"", [](const auto& a) { return a.size() == 2 ? CmdForeground() : kWrongLine; }},
    {L"wait-foreground", L"CAPTION MS",
     [](const auto& a) {
       long long ms = 0;
       return a.size() == 4 && ParseInt(a[3], ms) ? CmdWaitForeground(a[2], ms) : kWrongLine;
     }},
    {L"activate", L"CAPTION MS",
     [](const auto& a) {
       long long ms = 0;
       return a.size() == 4 && ParseInt(a[3], ms) ? CmdActivate(a[2], ms) : kWrongLine;
     }},
    {L"focus", L"", [](const auto& a) { return a.size() == 2 ? CmdFocus() : kWrongLine; }},
    {L"close", L"CAPTION", [](const auto& a) { return a.size() == 3 ? CmdClose(a[2]) : kWrongLine; }},
    {L"tray", L"", [](const auto& a) { return a.size() == 2 ? CmdTray() : kWrongLine; }},
    {L"wait-tray", L"N MS",
     [](const auto& a) {
       long long v[2];
       return Integers(a, 2, v) ? CmdWaitTray(v[0], v[1]) : kWrongLine;
     }},
    {L"wait-tip", L"MS",
     [](const auto& a) {
       long long v[1];
       return Integers(a, 1, v) ? CmdWaitTip(v[0]) : kWrongLine;
     }},
    {L"tray-icon-is", L"ICONHWND FILE NAME",
     [](const auto& a) {
       long long icon = 0;
       return a.size() == 5 && ParseInt(a[2], icon) ? CmdTrayIconIs(WindowArgument(icon), a[3], a[4]) : kWrongLine;
     }},
    {L"notify-add", L"HWND ID",
     [](const auto& a) {
       long long v[2];
       return Integers(a, 2, v) ? CmdNotify(NIM_ADD, WindowArgument(v[0]), v[1]) : kWrongLine;
     }},
    {L"notify-delete", L"HWND ID",
     [](const auto& a) {
       long long v[2];
       return Integers(a, 2, v) ? CmdNotify(NIM_DELETE, WindowArgument(v[0]), v[1]) : kWrongLine;
     }},
    {L"broadcast", L"NAME", [](const auto& a) { return a.size() == 3 ? CmdBroadcast(a[2]) : kWrongLine; }},
    {L"refusing-shell", L"MS",
     [](const auto& a) {
       long long v[1];
       return Integers(a, 1, v) ? CmdRefusingShell(v[0]) : kWrongLine;
     }},
    {L"post", L"HWND MSG WPARAM LPARAM",
     [](const auto& a) {
       long long v[4];
       return Integers(a, 4, v) ? CmdPost(v[0], v[1], v[2], v[3]) : kWrongLine;
     }},
    {L"send", L"HWND MSG WPARAM LPARAM",
     [](const auto& a) {
       long long v[4];
       return Integers(a, 4, v) ? CmdSend(v[0], v[1], v[2], v[3]) : kWrongLine;
     }},
    {L"storm", L"TARGET MSG WPARAM LPARAM COUNT",
     [](const auto& a) {
       long long wParam = 0, count = 0;
       return a.size() == 7 && ParseInt(a[4], wParam) && ParseInt(a[6], count)
                  ? CmdStorm(a[2], a[3], wParam, a[5], count)
                  : kWrongLine;
     }},
    {L"folder", L"pictures|programs|local-app-data",
     [](const auto& a) { return a.size() == 3 ? CmdFolder(a[2]) : kWrongLine; }},
    {L"shortcut", L"FILE.lnk", [](const auto& a) { return a.size() == 3 ? CmdShortcut(a[2]) : kWrongLine; }},
    {L"registry", L"HKCU|HKLM\\KEY", [](const auto& a) { return a.size() == 3 ? CmdRegistry(a[2]) : kWrongLine; }},
    {L"memory", L"PID",
     [](const auto& a) {
       long long v[1];
       return Integers(a, 1, v) ? CmdMemory(v[0]) : kWrongLine;
     }},
    {L"hold", L"PID",
     [](const auto& a) {
       long long v[1];
       return Integers(a, 1, v) ? CmdHold(v[0]) : kWrongLine;
     }},
    {L"wait-exit", L"PID MS",
     [](const auto& a) {
       long long v[2];
       return Integers(a, 2, v) ? CmdWaitExit(v[0], v[1]) : kWrongLine;
     }},
    {L"serve", L"", [](const auto& a) { return a.size() == 2 && !serving ? CmdServe() : kWrongLine; }},
};

int Usage() {
  std::wstring text = L"usage:";
  for (const Command& c : kCommands) {
    text += L"\n  probe ";
    text += c.name;
    if (*c.arguments) text += std::wstring(L" ") + c.arguments;
  }
  Error(text);
  return 2;
}

int Run(const std::vector<std::wstring>& argv) {
  if (argv.size() < 2) return Usage();
  for (const Command& c : kCommands) {
    if (argv[1] != c.name) continue;
    const int code = c.run(argv);
    return code == kWrongLine ? Usage() : code;
  }
  return Usage();
}

std::vector<std::wstring> Request(const std::string& line) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), text.data(), n);
  std::vector<std::wstring> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = text.find(L'\t', start);
    fields.push_back(
        Unescape(text.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start).c_str()));
    if (tab == std::wstring::npos) return fields;
    start = tab + 1;
  }
}

int CmdServe() {
  serving = true;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char buffer[4096];
  for (;;) {
    size_t end;
    while ((end = pending.find('\n')) == std::string::npos) {
      DWORD got = 0;
      if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0) return 0;
      pending.append(buffer, got);
    }
    std::vector<std::wstring> request = Request(pending.substr(0, end));
    pending.erase(0, end + 1);
    // ID COMMAND ARGS...: the ID stands where the program's name stands on a command line.
    const std::wstring id = request[0];
    const int code = Run(request);
    Write(L"\x1f" + id + L" " + std::to_wstring(code));
  }
}

}  // namespace

// Coordinates and sizes in physical pixels, the ones xdotool and the screen picture use, on every
// monitor whatever its dpi: per-monitor aware where the system knows it (Windows 10 1703), as
// only such a process is given the physical pixels of a monitor whose dpi is not the system's; else
// aware of the system's dpi, which is then every monitor's.
void UsePhysicalPixels() {
  using TSetProcessDpiAwarenessContext = BOOL(WINAPI*)(HANDLE);
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, written out as the headers give it only for
  // Windows 10.
  const auto perMonitorV2 = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4));
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto set = user32 ? reinterpret_cast<TSetProcessDpiAwarenessContext>(
                                reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                          : nullptr;
  if (!set || !set(perMonitorV2)) SetProcessDPIAware();
}

int wmain(int argc, wchar_t** rawArgv) {
  UsePhysicalPixels();
  std::vector<std::wstring> argv;
  for (int i = 0; i < argc; ++i) argv.push_back(Unescape(rawArgv[i]));
  return Run(argv);
}
