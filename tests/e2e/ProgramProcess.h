// The real program as another process of the same Wine session meets it: started in a folder of its
// own, its windows found by caption and class, its end waited for. For the test programs that
// drive it through the system's own interfaces.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

inline std::wstring FromUnix(const char* path) {
  std::wstring w = L"Z:";
  for (const char* p = path; *p; ++p) w += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return w;
}

// A Unix path from the environment as the program sees it; empty when the variable is not set.
inline std::wstring EnvironmentPath(const char* name) {
  const char* p = std::getenv(name);
  return p ? FromUnix(p) : std::wstring();
}

inline bool Poll(DWORD ms, const std::function<bool()>& condition) {
  const ULONGLONG deadline = GetTickCount64() + ms;
  while (!condition()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(50);
  }
  return true;
}

// A window's text read without sending it a message: a busy window cannot stall the reader.
inline std::wstring Text(HWND w) {
  wchar_t buffer[1024];
  const int n = InternalGetWindowText(w, buffer, 1024);
  return std::wstring(buffer, static_cast<std::size_t>(n));
}

// A fresh folder under the temporary one, removed with what it holds.
struct TFolder {
  std::wstring path;
  explicit TFolder(const wchar_t* prefix) {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    path = std::wstring(tmp) + prefix + std::to_wstring(GetTickCount64());
    CreateDirectoryW(path.c_str(), nullptr);
  }
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;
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

inline const std::wstring MainCaption = L"Кадрилон";

// The program started with `showCommand` in `folder`. At the end of the test its main window is
// closed as a user would, and the process ended when it has not gone within seconds.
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
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;
  ~TProgram() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
      HWND main = Find(MainCaption, nullptr, false);
      if (!main || !PostMessageW(main, WM_CLOSE, 0, 0) || WaitForSingleObject(pi_.hProcess, 10000) == WAIT_TIMEOUT)
        TerminateProcess(pi_.hProcess, 99);
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool Started() const { return started_; }

  // The program's first top-level window with this caption (any caption when empty) and class
  // (any when null).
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
          if (pid == search->pid && (search->caption->empty() || Text(w) == *search->caption) &&
              (!search->visible || IsWindowVisible(w)) && (!search->cls || wcscmp(cls, search->cls) == 0)) {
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

}  // namespace e2e
