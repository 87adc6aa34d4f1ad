// faults.dll: the fault library inside the real program. faults-launch.exe loads it before the
// program's own code runs; it patches the program's import table and takes its case from the file
// that KDL_FAULTS names (the program itself reads no setting for it):
//
//   landmark FUNCTION SITE NUMBER            count from this call (SITE: hex offset, or * for any)
//   fault FUNCTION SITE NUMBER once|lasting  a call that fails, from the landmark (one line each)
//   record                                   log every patched call after the landmark
//   log PATH                                 where the log goes (a Windows path)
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
    char word[64] = {}, function[64] = {}, site[32] = {}, how[16] = {};
    unsigned number = 1;
    if (std::sscanf(line.c_str(), "%63s", word) != 1) continue;
    if (std::strcmp(word, "landmark") == 0 &&
        std::sscanf(line.c_str(), "%*s %63s %31s %u", function, site, &number) >= 1) {
      landmark = {function, site[0] ? SiteOf(site) : 0, number};
      hasLandmark = true;
    } else if (std::strcmp(word, "fault") == 0 &&
               std::sscanf(line.c_str(), "%*s %63s %31s %u %15s", function, site, &number, how) >= 1) {
      faults::AddFault({function, site[0] ? SiteOf(site) : 0, number},
                       std::strcmp(how, "lasting") == 0 ? faults::TMode::Lasting : faults::TMode::Once);
    } else if (std::strcmp(word, "record") == 0) {
      record = true;
    } else if (std::strcmp(word, "log") == 0 && line.size() > 4) {
      const std::string name = line.substr(4);
      std::wstring wide(name.size() + 1, L'\0');
      const int w = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), wide.data(),
                                        static_cast<int>(wide.size()));
      wide.resize(w > 0 ? w : 0);
      logFile = CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                            nullptr);
    }
  }
  char line[64];
  Write(line,
        std::snprintf(line, sizeof line, "base\t0x%llx\n", static_cast<unsigned long long>(faults::ModuleBase())));
  faults::SetSink(&Log);
  if (hasLandmark) faults::SetLandmark(landmark);
  faults::SetRecording(record);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) Configure();
  return TRUE;
}
