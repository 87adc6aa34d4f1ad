#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "WinTestSupport.h"
#include "vcl/Forms.h"
#include "vcl/Timers.h"

using namespace vcl;

namespace {

// Timers tick through the application's hidden window.
class Timer : public testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
};

}  // namespace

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

TEST_F(Timer, TimerTicksOnlyWhenEnabledWithAnIntervalAndAHandler) {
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
TEST_F(Timer, TimersTickWhileAMessageBoxIsOpen) {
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

TEST_F(Timer, SettingTheSameValueKeepsTheCountGoing) {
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
TEST_F(Timer, AnIntervalLongerThanTheSystemWaitsIsWaitedOutWhole) {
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
    PumpUntil([&] { return ticks.size() >= wanted; });
    ASSERT_EQ(ticks.size(), wanted) << "no tick within 10 s";
    for (std::size_t k = 0; k < ticks.size(); ++k)
      EXPECT_GE(ticks[k] - start, 120 * (k + 1)) << "tick " << k + 1 << " came before its whole interval";
    if (!repeating) {
      Pump(300);
      EXPECT_EQ(ticks.size(), 1u) << "stopped, it ticked again";
    }
  }
}
