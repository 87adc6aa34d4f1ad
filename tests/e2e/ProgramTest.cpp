// The real program started as Windows starts it, checked from another process in the same session:
// its first window state, and the last-chance box of a program whose window description is broken.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

std::wstring FromUnix(const char* path) {
  std::wstring w = L"Z:";
  for (const char* p = path; *p; ++p) w += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return w;
}

std::wstring Program() {
  const char* p = std::getenv("KDL_PROGRAM");
  return p ? FromUnix(p) : std::wstring();
}

bool Poll(DWORD ms, const std::function<bool()>& condition) {
  const ULONGLONG deadline = GetTickCount64() + ms;
  while (!condition()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(50);
  }
  return true;
}

std::wstring Text(HWND w) {
  wchar_t buffer[1024];
  const int n = InternalGetWindowText(w, buffer, 1024);
  return std::wstring(buffer, static_cast<std::size_t>(n));
}

struct TFolder {
  std::wstring path;
  TFolder() {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    path = std::wstring(tmp) + L"kdl-program-" + std::to_wstring(GetTickCount64());
    CreateDirectoryW(path.c_str(), nullptr);
  }
  std::vector<std::wstring> Files(const wchar_t* pattern = L"*.jpeg") const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path + L"\\" + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
  }
  ~TFolder() {
    for (const auto& f : Files(L"*")) DeleteFileW((path + L"\\" + f).c_str());
    RemoveDirectoryW(path.c_str());
  }
};

class TProgram {
public:
  TProgram(const std::wstring& exe, const std::wstring& folder, WORD showCommand = SW_SHOWNORMAL) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = showCommand;
    std::wstring commandLine = L"\"" + exe + L"\"";
    started_ =
        CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi_);
  }
  ~TProgram() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool Started() const { return started_; }

  // The first top-level window of the program with this caption (and class, when given).
  HWND Find(const std::wstring& caption, const wchar_t* className = nullptr, bool visibleOnly = true) const {
    struct TSearch {
      DWORD pid;
      const std::wstring* caption;
      const wchar_t* cls;
      bool visible;
      HWND found;
    } s{pi_.dwProcessId, &caption, className, visibleOnly, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto* search = reinterpret_cast<TSearch*>(p);
          DWORD pid = 0;
          GetWindowThreadProcessId(w, &pid);
          wchar_t cls[64] = L"";
          GetClassNameW(w, cls, 64);
          if (pid == search->pid && Text(w) == *search->caption && (!search->visible || IsWindowVisible(w)) &&
              (!search->cls || wcscmp(cls, search->cls) == 0)) {
            search->found = w;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
  }
  HWND WaitFor(const std::wstring& caption, const wchar_t* className = nullptr) const {
    HWND w = nullptr;
    Poll(20000, [&] { return (w = Find(caption, className)) != nullptr; });
    return w;
  }
  DWORD WaitExit(DWORD ms = 20000) const {
    if (WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }

private:
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

const std::wstring MainCaption = L"\x041A\x0430\x0434\x0440\x0438\x043B\x043E\x043D";  // Кадрилон

}  // namespace

TEST(Program, FirstWindowStateFollowsTheStartUpShowCommand) {
  ASSERT_FALSE(Program().empty()) << "KDL_PROGRAM is not set";
  struct Case {
    WORD show;
    bool zoomed, iconic;
  } cases[] = {
      {SW_SHOWMAXIMIZED, true, false},
      {SW_SHOWMINNOACTIVE, false, true},
      {SW_SHOWNORMAL, false, false},
      {SW_HIDE, false, false},  // any other command: the normal state, visible
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.show);
    TFolder folder;
    TProgram program(Program(), folder.path, c.show);
    ASSERT_TRUE(program.Started());
    HWND main = program.WaitFor(MainCaption);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(
        Poll(5000, [&] { return (IsZoomed(main) != FALSE) == c.zoomed && (IsIconic(main) != FALSE) == c.iconic; }))
        << "zoomed " << IsZoomed(main) << ", iconic " << IsIconic(main);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitExit(), 0u);
  }
}

TEST(Program, BrokenWindowDescriptionGivesTheApplicationErrorBoxAndExitCode1) {
  ASSERT_FALSE(Program().empty()) << "KDL_PROGRAM is not set";
  TFolder folder;
  const std::wstring copy = folder.path + L"\\Broken.exe";
  ASSERT_TRUE(CopyFileW(Program().c_str(), copy.c_str(), FALSE));
  // The description keeps its name and language; only its text is broken.
  struct TLanguage {
    WORD id = 0;
    bool found = false;
  } language;
  HMODULE image = LoadLibraryExW(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  EnumResourceLanguagesW(
      image, MAKEINTRESOURCEW(10), L"TFORM2",
      [](HMODULE, LPCWSTR, LPCWSTR, WORD id, LONG_PTR p) -> BOOL {
        *reinterpret_cast<TLanguage*>(p) = TLanguage{id, true};
        return FALSE;
      },
      reinterpret_cast<LONG_PTR>(&language));
  FreeLibrary(image);
  ASSERT_TRUE(language.found);
  HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
  ASSERT_NE(update, nullptr);
  static const char broken[] = "object Form2 TForm2\r\nend\r\n";
  ASSERT_TRUE(UpdateResourceW(update, MAKEINTRESOURCEW(10), L"TFORM2", language.id, const_cast<char*>(broken),
                              sizeof broken - 1));
  ASSERT_TRUE(EndUpdateResourceW(update, FALSE));

  TProgram program(copy, folder.path);
  ASSERT_TRUE(program.Started());
  HWND box = program.WaitFor(L"Application Error", L"#32770");
  ASSERT_NE(box, nullptr) << "no Application Error box";
  HWND text = nullptr;
  EnumChildWindows(
      box,
      [](HWND w, LPARAM p) -> BOOL {
        wchar_t cls[16];
        GetClassNameW(w, cls, 16);
        if (_wcsicmp(cls, L"Static") == 0 && GetWindowTextLengthW(w) > 0) {
          *reinterpret_cast<HWND*>(p) = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  ASSERT_NE(text, nullptr);
  wchar_t buffer[1024];
  DWORD_PTR n = 0;
  SendMessageTimeoutW(text, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000, &n);
  const std::wstring message(buffer, n);
  const std::wstring head = L"Exception EParserError in module Broken.exe at ";
  EXPECT_EQ(message.substr(0, head.size()), head) << std::string(message.begin(), message.end());
  const std::wstring tail =
      L".\n\x041E\x0448\x0438\x0431\x043A\x0430 \x0432 \x043E\x043F\x0438\x0441\x0430\x043D\x0438\x0438";  // ".\nОшибка
                                                                                                           // в
                                                                                                           // описании"
  EXPECT_NE(message.find(tail), std::wstring::npos);
  EXPECT_EQ(message.back(), L'.');
  EXPECT_EQ(program.Find(MainCaption, nullptr, false), nullptr) << "a main window after a failed start";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.WaitExit(), 1u);
}
