// An application of a test's own beside the program's: its window and its timers reach it, not
// the program's Application.
#include <gtest/gtest.h>

#include <windows.h>

#include "WinTestSupport.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "vcl/Timers.h"

using namespace vcl;

namespace {

const LCID German = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);

}  // namespace

TEST(SecondApplication, TicksItsOwnTimers) {
  Application->Initialize();
  TApplication second;
  int ticks = 0;
  TTimer timer;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  const UINT_PTR id = second.StartTimer(20, &timer);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; })) << "the second application's timer did not tick";
  second.StopTimer(id);
  const int atStop = ticks;
  Pump(200);
  EXPECT_EQ(ticks, atStop) << "stopped, it ticked again";
}

// The program's application would re-read the formats; the second one is told not to.
TEST(SecondApplication, ItsWindowFollowsItsOwnSettings) {
  TApplication second;
  second.UpdateFormatSettings = false;
  Application->UpdateFormatSettings = true;
  ASSERT_TRUE(SetThreadLocale(German));
  ReadFormatSettings();
  SendMessageW(second.Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
  EXPECT_EQ(FormatSettings().DateSeparator, u'.') << "the program's application answered";
  second.UpdateFormatSettings = true;
  SendMessageW(second.Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
  EXPECT_EQ(FormatSettings().DateSeparator, u'/') << "the second application did not re-read";
  SetThreadLocale(GetUserDefaultLCID());
  ReadFormatSettings();
}
