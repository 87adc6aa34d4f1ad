// Where the program's start-up time goes, step by step, in one fresh process that starts up as the
// program does: the run-time's own start until the entry point, the application object, each
// window's creation (of which its pictures' decoding), the first show and paint of the main window,
// and then what follows it: the making of the application's hidden window and of the other two
// windows' own windows.
// Runs itself afresh several times in one session (the first run warms the session's caches up and
// is not counted) and prints one line of milliseconds per run.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/Кадрилон2.h"
#include "app/Настройки.h"
#include "app/опр.h"
#include "vcl/Forms.h"
#include "vcl/Pictures.h"

using vcl::Application;

#include "Clock.h"

namespace {

// Milliseconds from the process's creation to now, by the system's clock.
double SinceProcessStart() {
  FILETIME created, exited, kernel, user, now;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](FILETIME t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(now) - ticks(created)) / 10000.0;
}

double Decoding(std::initializer_list<const char16_t*> pictures) {
  const double t = NowMs();
  for (const char16_t* name : pictures) vcl::LoadPictureResource(name);
  return NowMs() - t;
}

int Once(const wchar_t* report) {
  const double entry = SinceProcessStart();
  const double t0 = NowMs();
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  const double t1 = NowMs();
  Application->CreateForm(Form2);
  const double t2 = NowMs();
  Application->CreateForm(Form5);
  const double t3 = NowMs();
  Application->CreateForm(Form6);
  const double t4 = NowMs();
  Application->MainForm->ShowWithCommand(SW_SHOWNORMAL);
  UpdateWindow(Application->MainForm->Handle());
  const double t5 = NowMs();
  // What the program does once its main window is up: its own hidden window and those of the other
  // two forms.
  Application->HandleAllNeeded();
  const double t6 = NowMs();
  // Measured after the windows, so that the first decoding's one-time costs stay counted there.
  const double mainPictures = Decoding({u"TRAY", u"ABOUT", u"BANNER", u"STRIP"});
  // The About window's two squares are one decoding, and its tray picture is the main window's.
  const double aboutPictures = Decoding({u"LOGO", u"SQUARE"});
  // Written whole under another name and then renamed, so that the runner never reads half of it.
  const std::wstring partial = std::wstring(report) + L".part";
  FILE* out = _wfopen(partial.c_str(), L"w");
  if (!out) return 1;
  std::fprintf(out,
               "start-up parts: to entry %.1f, initialisation %.1f, main window %.1f (pictures %.1f), settings "
               "window %.1f, About window %.1f (pictures %.1f), show and first paint %.1f, total from entry %.1f ms; "
               "then the application's hidden window and the settings and About windows' own %.1f ms\n",
               entry, t1 - t0, t2 - t1, mainPictures, t3 - t2, t4 - t3, aboutPictures, t5 - t4, t5 - t0, t6 - t5);
  std::fclose(out);
  return MoveFileExW(partial.c_str(), report, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--once") return Once(argv[2]);
  const int runs = argc > 1 ? _wtoi(argv[1]) : 5;
  wchar_t self[MAX_PATH], folder[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  GetTempPathW(MAX_PATH, folder);
  const std::wstring report = std::wstring(folder) + L"kdl-startup-parts.txt";
  for (int i = 0; i <= runs; ++i) {
    std::wstring command = L"\"" + std::wstring(self) + L"\" --once \"" + report + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1;
    // The windows stay until the process is told to end: close them as a user would.
    WaitForInputIdle(pi.hProcess, 30000);
    DWORD code = STILL_ACTIVE;
    for (int wait = 0; wait < 3000 && GetFileAttributesW(report.c_str()) == INVALID_FILE_ATTRIBUTES; ++wait) Sleep(10);
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    FILE* in = _wfopen(report.c_str(), L"r");
    char line[512] = "";
    if (in) {
      if (!std::fgets(line, sizeof line, in)) line[0] = 0;
      std::fclose(in);
    }
    DeleteFileW(report.c_str());
    if (i > 0) std::printf("%s", line);
  }
  return 0;
}
