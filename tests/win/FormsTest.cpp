#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WinTestSupport.h"
#include "rtl/Exceptions.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

void Pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
}

// Pumps until `done` holds or 10 s have passed; says whether it holds.
template <typename TDone>
bool PumpUntil(TDone done) {
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (!done() && GetTickCount64() < deadline) Pump(10);
  return done();
}

class Forms : public testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
};

const LCID German = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);

}  // namespace

// Run under en-US: the user's default locale writes dates with "/".
TEST_F(Forms, SettingChangeAndTaskbarCreatedReReadTheUsersFormats) {
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  for (UINT message : {static_cast<UINT>(WM_SETTINGCHANGE), taskbarCreated}) {
    SCOPED_TRACE(message);
    ASSERT_TRUE(SetThreadLocale(German));
    ReadFormatSettings();
    ASSERT_EQ(FormatSettings().DateSeparator, u'.');
    SendMessageW(Application->Handle(), message, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(GetThreadLocale(), GetUserDefaultLCID());
    EXPECT_EQ(FormatSettings().DateSeparator, u'/');
    EXPECT_EQ(FormatSettings().ShortDateFormat, u"M/d/yyyy");
  }
}

TEST_F(Forms, NoReReadWhenUpdateFormatSettingsIsOff) {
  Application->UpdateFormatSettings = false;
  ASSERT_TRUE(SetThreadLocale(German));
  ReadFormatSettings();
  SendMessageW(Application->Handle(), WM_SETTINGCHANGE, 0, 0);
  EXPECT_EQ(FormatSettings().DateSeparator, u'.');
  Application->UpdateFormatSettings = true;
  SetThreadLocale(GetUserDefaultLCID());
  ReadFormatSettings();
}

namespace {
// A timer as a description makes it: properties first, then Loaded.
struct TCountingTimer {
  TTimer timer;
  int ticks = 0;
  explicit TCountingTimer(unsigned interval, bool enabled = false) {
    timer.OnTimer = [this](TObject*) { ++ticks; };
    timer.SetInterval(interval);
    timer.SetEnabled(enabled);
    timer.Loaded();
  }
};
}  // namespace

TEST_F(Forms, TimerTicksOnlyWhenEnabledWithAnIntervalAndAHandler) {
  TCountingTimer stopped(20);
  TCountingTimer zero(0, true);
  TTimer noHandler;
  noHandler.SetInterval(20);
  noHandler.Loaded();
  TCountingTimer running(20, true);
  EXPECT_FALSE(stopped.timer.Running());
  EXPECT_FALSE(zero.timer.Running());
  EXPECT_FALSE(noHandler.Running());
  EXPECT_TRUE(running.timer.Running());
  EXPECT_TRUE(PumpUntil([&] { return running.ticks > 1; })) << "it repeats until stopped";
  EXPECT_EQ(stopped.ticks, 0);
  EXPECT_EQ(zero.ticks, 0);

  running.timer.SetEnabled(false);
  const int atStop = running.ticks;
  Pump(200);
  EXPECT_EQ(running.ticks, atStop);
}

// A message box, the error box among them, runs a loop of its own: the timers keep ticking under
// it. The third tick closes the box; should the ticks stand still, a watchdog closes it after 10 s.
TEST_F(Forms, TimersTickWhileAMessageBoxIsOpen) {
  auto findBox = [] {
    HWND box = FindWindowW(L"#32770", L"KdlTimerBox");
    DWORD pid = 0;
    if (box) GetWindowThreadProcessId(box, &pid);
    return pid == GetCurrentProcessId() ? box : nullptr;
  };
  TCountingTimer running(20);
  bool closedByTicks = false;
  running.timer.OnTimer = [&](TObject*) {
    if (++running.ticks < 3 || closedByTicks) return;
    if (HWND box = findBox()) {
      closedByTicks = true;
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  };
  std::atomic<bool> boxDone{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 1000 && !boxDone; ++i) Sleep(10);
    if (HWND box = boxDone ? nullptr : findBox()) PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  running.timer.SetEnabled(true);
  MessageBoxW(nullptr, L"", L"KdlTimerBox", MB_OK);
  boxDone = true;
  watchdog.join();
  running.timer.SetEnabled(false);
  EXPECT_TRUE(closedByTicks) << "the timer stood still while the box was open (" << running.ticks << " ticks)";
}

TEST_F(Forms, SettingTheSameValueKeepsTheCountGoing) {
  // Both timers are touched every 20 ms or so, for twice the longer interval: one gets new values,
  // which start its count anew, so its 1 s never runs out; the other gets the values it has, and
  // ticks after its 300 ms. Should one turn of the loop take longer than 1 s all the same, a tick
  // then is right, and so is one the system posted just before the next new value (KillTimer
  // leaves posted ones in the queue): what is wrong is a tick sooner than 1 s after the new value
  // before the last.
  ULONGLONG restartedAt = GetTickCount64(), restartedBefore = restartedAt;
  TCountingTimer restarted(1000, true);
  TCountingTimer untouched(300, true);
  std::vector<ULONGLONG> early;
  restarted.timer.OnTimer = [&](TObject*) {
    if (GetTickCount64() - restartedBefore < 1000) early.push_back(GetTickCount64() - restartedBefore);
  };
  const ULONGLONG start = GetTickCount64();
  while ((untouched.ticks == 0 || GetTickCount64() - start < 2000) && GetTickCount64() - start < 20000) {
    Pump(20);
    restartedBefore = restartedAt;
    restartedAt = GetTickCount64();
    restarted.timer.SetInterval(restarted.timer.Interval() == 1000 ? 1001 : 1000);
    untouched.timer.SetInterval(300);
    untouched.timer.SetEnabled(true);
  }
  EXPECT_GE(untouched.ticks, 1);
  EXPECT_TRUE(early.empty()) << "a new value did not start the count anew: a tick " << early.front()
                             << " ms after the new value before the last";
}

// The system's timer waits at most USER_TIMER_MAXIMUM, about 24.8 days; here a stand-in of 50 ms
// for it against an interval of 120 ms.
TEST_F(Forms, AnIntervalLongerThanTheSystemWaitsIsWaitedOutWhole) {
  for (bool repeating : {false, true}) {
    SCOPED_TRACE(repeating ? "repeating" : "stopped at its first tick");
    TTimer timer;
    timer.MaxSystemInterval = 50;
    timer.SetInterval(120);
    std::vector<ULONGLONG> ticks;
    timer.OnTimer = [&](TObject*) {
      ticks.push_back(GetTickCount64());
      if (!repeating) timer.SetEnabled(false);
    };
    const ULONGLONG start = GetTickCount64();
    timer.Loaded();
    ASSERT_TRUE(timer.Running());
    const std::size_t wanted = repeating ? 3 : 1;
    const ULONGLONG deadline = start + 10000;
    while (ticks.size() < wanted && GetTickCount64() < deadline) Pump(20);
    ASSERT_EQ(ticks.size(), wanted) << "no tick within 10 s";
    for (std::size_t k = 0; k < ticks.size(); ++k)
      EXPECT_GE(ticks[k] - start, 120 * (k + 1)) << "tick " << k + 1 << " came before its whole interval";
    if (!repeating) {
      Pump(300);
      EXPECT_EQ(ticks.size(), 1u) << "stopped, it ticked again";
    }
  }
}

namespace {

// Closes this process's last-chance boxes as they come, keeping their texts.
class TApplicationErrorCloser {
public:
  TApplicationErrorCloser() : thread_([this] { Run(); }) {}
  TApplicationErrorCloser(const TApplicationErrorCloser&) = delete;
  TApplicationErrorCloser& operator=(const TApplicationErrorCloser&) = delete;
  ~TApplicationErrorCloser() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::wstring> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

private:
  static HWND FindBox() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          DWORD pid = 0;
          GetWindowThreadProcessId(w, &pid);
          wchar_t cls[16] = L"", caption[64] = L"";
          GetClassNameW(w, cls, 16);
          InternalGetWindowText(w, caption, 64);
          if (pid != GetCurrentProcessId() || wcscmp(cls, L"#32770") != 0 || wcscmp(caption, L"Application Error") != 0)
            return TRUE;
          *reinterpret_cast<HWND*>(p) = w;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }
  static std::wstring BoxText(HWND box) {
    std::wstring text;
    EnumChildWindows(
        box,
        [](HWND w, LPARAM p) -> BOOL {
          wchar_t cls[16] = L"", buffer[1024] = L"";
          GetClassNameW(w, cls, 16);
          const int n = InternalGetWindowText(w, buffer, 1024);
          if (_wcsicmp(cls, L"Static") != 0 || n == 0) return TRUE;
          reinterpret_cast<std::wstring*>(p)->assign(buffer, static_cast<std::size_t>(n));
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
  }
  void Run() {
    while (!stop_) {
      if (HWND box = FindBox()) {
        // The box may still be making its text.
        std::wstring text = BoxText(box);
        for (int i = 0; i < 200 && text.empty(); ++i, Sleep(10)) text = BoxText(box);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          texts_.push_back(text);
        }
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        while (!stop_ && IsWindow(box)) Sleep(10);
      }
      Sleep(20);
    }
  }

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::wstring> texts_;
  std::thread thread_;
};

int stepsRun = 0;

}  // namespace

// At start-up no window is active yet, nor is the application's hidden window made: the box is
// owned by that window all the same, so that it has no taskbar button of its own.
TEST(ErrorBox, WithNoActiveWindowIsOwnedByTheApplicationsHiddenWindow) {
  HWND owner = nullptr, hidden = nullptr;
  bool boxSeen = false;
  // A thread of its own has no active window.
  std::thread([&] {
    TApplication application;
    std::atomic<bool> done{false};
    std::thread closer([&] {
      for (int i = 0; i < 1000 && !done; ++i, Sleep(10)) {
        HWND box = FindWindowW(L"#32770", W(application.Title));
        if (!box) continue;
        DWORD pid = 0;
        GetWindowThreadProcessId(box, &pid);
        if (pid != GetCurrentProcessId()) continue;
        owner = GetWindow(box, GW_OWNER);
        boxSeen = true;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
      }
    });
    application.HandleException(rtl::EInvalidOperation(u"Диск заполнен"));
    done = true;
    closer.join();
    hidden = application.Handle();
  }).join();
  ASSERT_TRUE(boxSeen) << "no error box";
  EXPECT_NE(owner, nullptr) << "a box without an owner";
  EXPECT_EQ(owner, hidden);
}

TEST(StartUp, EveryStepRunsInTurnAndTheAnswerIs0) {
  TApplicationErrorCloser closer;
  stepsRun = 0;
  EXPECT_EQ(RunStartUp({[] { stepsRun = stepsRun * 10 + 1; }, [] { stepsRun = stepsRun * 10 + 2; }}), 0);
  EXPECT_EQ(stepsRun, 12);
  EXPECT_TRUE(closer.Texts().empty()) << "a box";
}

TEST(StartUp, AnExceptionOfAnyKindEndsStartUpWithTheApplicationErrorBoxAndExitCode1) {
  struct Case {
    const char* what;
    TStartUpStep failing;
    std::wstring className, message;
  } cases[] = {
      {"ours", [] { throw rtl::EParserError(u"Ошибка в описании"); }, L"EParserError", L"Ошибка в описании."},
      {"out of memory", [] { throw std::bad_alloc(); }, L"EOutOfMemory", L"Out of memory."},
      {"a standard one", [] { throw std::out_of_range("no such form"); }, L"std::out_of_range", L"no such form."},
      {"anything else", [] { throw 42; }, L"int", L"Unknown error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TApplicationErrorCloser closer;
    stepsRun = 0;
    EXPECT_EQ(RunStartUp({[] { ++stepsRun; }, c.failing, [] { stepsRun += 100; }}), 1);
    EXPECT_EQ(stepsRun, 1) << "start-up went on after the failing step";
    const std::vector<std::wstring> texts = closer.Texts();
    ASSERT_EQ(texts.size(), 1u) << "not one Application Error box";
    wchar_t where[32];
    wsprintfW(where, L"%p", reinterpret_cast<const void*>(c.failing));
    EXPECT_EQ(texts[0], L"Exception " + c.className + L" in module test_win_forms.exe at " + where + L".\n" + c.message)
        << Utf8(texts[0]);
  }
}
