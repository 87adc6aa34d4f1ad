// faults.dll: the fault library inside the real program. faults-launch.exe loads it before the
// program's own code runs; it patches the program's import table and takes its case from the file
// that KDL_FAULTS names (the program itself reads no setting for it):
//
//   landmark FUNCTION SITE NUMBER            count from this call (SITE: hex offset, or * for any)
//   fault FUNCTION SITE NUMBER once|lasting [then]
//                                            a call that fails, from the landmark (one line each);
//                                            with `then`, counted from the first failure of the
//                                            fault on the line before (that call not counted)
//   record                                   log every patched call after the landmark
//   log PATH                                 where the log goes (a Windows path)
//   scale PATH                               a display-scale change on request: a thread of the
//                                            library's own waits for PATH to hold "HWND DPI" (hex,
//                                            decimal), removes it, and sends that window what the
//                                            system sends at such a change (WM_GETDPISCALEDSIZE,
//                                            then WM_DPICHANGED with the rectangle at the window's
//                                            place); then writes PATH.done with the window's
//                                            answer. A window procedure cannot be sent a
//                                            rectangle from another process. "HWND DPI COUNT":
//                                            COUNT changes, to DPI and back to 96 in turn, one
//                                            request for a storm of them; PATH.done then holds
//                                            the last answer, COUNT and the milliseconds taken.
//
// The log's lines (tab-separated), written as the calls happen, so that a hang or a crash keeps
// them: `base ADDRESS`, `landmark FUNCTION SITE`, and for each call that is recorded or failed
// `call FUNCTION SITE NUMBER NUMBER_AT_SITE RESULT ok|failed CALLER,CALLER,CALLER`.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Faults.h"

namespace {

HANDLE logFile = INVALID_HANDLE_VALUE;

void Write(const char* text, int length) {
  if (logFile == INVALID_HANDLE_VALUE || length <= 0) return;
  DWORD written;
  WriteFile(logFile, text, static_cast<DWORD>(length), &written, nullptr);
}

void Log(const faults::TRecord& r) {
  char line[256];
  int n;
  if (r.number == 0) {
    n = std::snprintf(line, sizeof line, "landmark\t%s\t0x%llx\n", r.function.c_str(),
                      static_cast<unsigned long long>(r.site));
  } else {
    n = std::snprintf(line, sizeof line, "call\t%s\t0x%llx\t%u\t%u\t%lld\t%s\t0x%llx,0x%llx,0x%llx\n",
                      r.function.c_str(), static_cast<unsigned long long>(r.site), r.number, r.numberAtSite,
                      static_cast<long long>(r.result), r.failed ? "failed" : "ok",
                      static_cast<unsigned long long>(r.callers[0]), static_cast<unsigned long long>(r.callers[1]),
                      static_cast<unsigned long long>(r.callers[2]));
  }
  Write(line, n < static_cast<int>(sizeof line) ? n : static_cast<int>(sizeof line) - 1);
}

std::string ReadConfig() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"KDL_FAULTS", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[4096];
  DWORD got;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

// WM_DPICHANGED and WM_GETDPISCALEDSIZE, which the headers give only for newer systems than ours.
constexpr UINT kDpiChanged = 0x02E0, kGetDpiScaledSize = 0x02E4;

std::wstring scaleRequest;

// The request's file, read and removed; false while there is none. `count` is 0 for a single
// change.
bool TakeScaleRequest(HWND& window, unsigned& dpi, unsigned& count) {
  HANDLE file = CreateFileW(scaleRequest.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char text[64] = {};
  DWORD got = 0;
  const bool read = ReadFile(file, text, sizeof text - 1, &got, nullptr);
  CloseHandle(file);
  DeleteFileW(scaleRequest.c_str());
  unsigned long long handle = 0;
  count = 0;
  if (!read || std::sscanf(text, "%llx %u %u", &handle, &dpi, &count) < 2) return false;
  window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
  return true;
}

// As the system does for a window that is aware of each monitor's dpi: its own size for the new
// dpi, if it says one, else its size scaled; the place kept. Waits as long as the window takes (a
// box it shows meanwhile included).
LRESULT Rescale(HWND window, unsigned dpi) {
  RECT rect;
  GetWindowRect(window, &rect);
  SIZE size{rect.right - rect.left, rect.bottom - rect.top};
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, kGetDpiScaledSize, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&size),
                           SMTO_NORMAL, 60000, &answer) ||
      !answer) {
    size = {MulDiv(size.cx, static_cast<int>(dpi), 96), MulDiv(size.cy, static_cast<int>(dpi), 96)};
  }
  RECT suggested{rect.left, rect.top, rect.left + size.cx, rect.top + size.cy};
  return SendMessageW(window, kDpiChanged, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

DWORD WINAPI ScaleWatcher(void*) {
  for (;;) {
    HWND window;
    unsigned dpi, count;
    if (!TakeScaleRequest(window, dpi, count)) {
      Sleep(50);
      continue;
    }
    const ULONGLONG start = GetTickCount64();
    LRESULT result = 0;
    for (unsigned i = 0; i < (count ? count : 1); ++i) result = Rescale(window, i % 2 ? 96 : dpi);
    char line[64];
    const int n = count ? std::snprintf(line, sizeof line, "%lld %u %llu\n", static_cast<long long>(result), count,
                                        static_cast<unsigned long long>(GetTickCount64() - start))
                        : std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(result));
    // Written whole under another name first: a reader never sees half of it.
    const std::wstring done = scaleRequest + L".done", part = done + L".part";
    HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written;
      WriteFile(file, line, static_cast<DWORD>(n), &written, nullptr);
      CloseHandle(file);
      MoveFileExW(part.c_str(), done.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
}

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  const int w = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(w > 0 ? static_cast<std::size_t>(w) : 0);
  return wide;
}

std::uintptr_t SiteOf(const char* text) { return std::strcmp(text, "*") == 0 ? 0 : std::strtoull(text, nullptr, 16); }

void Configure() {
  faults::Install();
  const std::string text = ReadConfig();
  faults::TCall landmark;
  bool hasLandmark = false, record = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    char word[64] = {}, function[64] = {}, site[32] = {}, how[16] = {}, then[16] = {};
    unsigned number = 1;
    if (std::sscanf(line.c_str(), "%63s", word) != 1) continue;
    if (std::strcmp(word, "landmark") == 0 &&
        std::sscanf(line.c_str(), "%*s %63s %31s %u", function, site, &number) >= 1) {
      landmark = {function, site[0] ? SiteOf(site) : 0, number};
      hasLandmark = true;
    } else if (std::strcmp(word, "fault") == 0 &&
               std::sscanf(line.c_str(), "%*s %63s %31s %u %15s %15s", function, site, &number, how, then) >= 1) {
      faults::AddFault({function, site[0] ? SiteOf(site) : 0, number},
                       std::strcmp(how, "lasting") == 0 ? faults::TMode::Lasting : faults::TMode::Once,
                       std::strcmp(then, "then") == 0);
    } else if (std::strcmp(word, "record") == 0) {
      record = true;
    } else if (std::strcmp(word, "log") == 0 && line.size() > 4) {
      logFile = CreateFileW(Wide(line.substr(4)).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, 0, nullptr);
    } else if (std::strcmp(word, "scale") == 0 && line.size() > 6) {
      scaleRequest = Wide(line.substr(6));
    }
  }
  char line[64];
  Write(line,
        std::snprintf(line, sizeof line, "base\t0x%llx\n", static_cast<unsigned long long>(faults::ModuleBase())));
  faults::SetSink(&Log);
  if (hasLandmark) faults::SetLandmark(landmark);
  faults::SetRecording(record);
  // Started here, it runs once the loader is done with the program's start.
  if (!scaleRequest.empty())
    if (HANDLE thread = CreateThread(nullptr, 0, &ScaleWatcher, nullptr, 0, nullptr)) CloseHandle(thread);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) Configure();
  return TRUE;
}
