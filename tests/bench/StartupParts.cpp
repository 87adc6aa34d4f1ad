// Where the program's start-up time goes, step by step, in one fresh process that starts up as the
// program does: the run-time's own start until the entry point, the application object, each
// window's creation (of which its pictures' decoding), the first show and paint of the main window.
// One line of milliseconds per run; tools/bench runs it several times.
#include <windows.h>

#include <cstdio>

#include "app/Кадрилон2.h"
#include "app/Настройки.h"
#include "app/опр.h"
#include "vcl/Forms.h"
#include "vcl/Pictures.h"

using vcl::Application;

namespace {

double Now() {
  static LARGE_INTEGER f = [] { LARGE_INTEGER x; QueryPerformanceFrequency(&x); return x; }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Milliseconds from the process's creation to now, by the system's clock.
double SinceProcessStart() {
  FILETIME created, exited, kernel, user, now;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](FILETIME t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(now) - ticks(created)) / 10000.0;
}

double Decoding(std::initializer_list<const char16_t*> pictures) {
  const double t = Now();
  for (const char16_t* name : pictures) vcl::LoadPictureResource(name);
  return Now() - t;
}

}  // namespace

int wmain() {
  const double entry = SinceProcessStart();
  const double t0 = Now();
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  const double t1 = Now();
  Application->CreateForm(Form2);
  const double t2 = Now();
  Application->CreateForm(Form5);
  const double t3 = Now();
  Application->CreateForm(Form6);
  const double t4 = Now();
  Application->MainForm->ShowWithCommand(SW_SHOWNORMAL);
  UpdateWindow(Application->MainForm->Handle());
  const double t5 = Now();
  // Measured after the windows, so that the first decoding's one-time costs stay counted there.
  const double mainPictures = Decoding({u"TRAY", u"ABOUT", u"BANNER", u"STRIP"});
  const double aboutPictures = Decoding({u"LOGO", u"SQUARE", u"SQUARE", u"TRAY"});
  std::printf(
      "start-up parts: to entry %.1f, initialisation %.1f, main window %.1f (pictures %.1f), settings window %.1f, "
      "About window %.1f (pictures %.1f), show and first paint %.1f, total from entry %.1f ms\n",
      entry, t1 - t0, t2 - t1, mainPictures, t3 - t2, t4 - t3, aboutPictures, t5 - t4, t5 - t0);
  return 0;
}
