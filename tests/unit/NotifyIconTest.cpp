#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/NotifyIcon.h"

using namespace rtl;
using enum TNotifyMouse;

namespace {

// How many clicks a sequence of the shell's reports gives.
int Clicks(const std::vector<TNotifyMouse>& events) {
  TClickRecognizer recognizer;
  int clicks = 0;
  for (TNotifyMouse e : events) clicks += recognizer.Feed(e) ? 1 : 0;
  return clicks;
}

}  // namespace

TEST(ClickRecognizer, CountsClicksOfTheShellsReports) {
  struct Case {
    const char* what;
    std::vector<TNotifyMouse> events;
    int clicks;
  } cases[] = {
      {"a left click", {LeftDown, LeftUp}, 1},
      {"a double click as the shell reports it", {LeftDown, LeftUp, LeftDouble, LeftUp}, 1},
      {"two clicks", {LeftDown, LeftUp, LeftDown, LeftUp}, 2},
      {"a press alone", {LeftDown}, 0},
      {"a release alone", {LeftUp}, 0},
      {"a release after a double click alone", {LeftDouble, LeftUp}, 0},
      {"a second release", {LeftDown, LeftUp, LeftUp}, 1},
      {"movement", {Move, Move, Move}, 0},
      {"movement between press and release", {LeftDown, Move, Move, LeftUp}, 1},
      {"a right click", {RightDown, RightUp}, 0},
      {"a right double click", {RightDown, RightUp, RightDouble, RightUp}, 0},
      {"a middle click", {MiddleDown, MiddleUp}, 0},
      {"a middle double click", {MiddleDown, MiddleUp, MiddleDouble, MiddleUp}, 0},
      {"the other buttons between press and release", {LeftDown, RightDown, RightUp, MiddleDown, MiddleUp, LeftUp}, 1},
      {"a right click, then a left one", {RightDown, RightUp, LeftDown, LeftUp}, 1},
      {"two presses, one release", {LeftDown, LeftDown, LeftUp}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Clicks(c.events), c.clicks) << c.what;
}

TEST(ClickRecognizer, TheClickComesWithTheReleaseAndResetForgetsAPress) {
  TClickRecognizer recognizer;
  EXPECT_FALSE(recognizer.Feed(LeftDown));
  EXPECT_TRUE(recognizer.Feed(LeftUp));
  EXPECT_FALSE(recognizer.Feed(LeftDown));
  recognizer.Reset();
  EXPECT_FALSE(recognizer.Feed(LeftUp));
}

TEST(NotifyIconTip, KeepsAtMost127CodeUnitsAndNoHalfPair) {
  const std::u16string a127(127, u'a');
  const std::u16string pair = u"\U0001F4F7";  // a camera: two code units
  struct Case {
    const char* what;
    std::u16string title, tip;
  } cases[] = {
      {"empty", u"", u""},
      {"short", u"Projectkdl2", u"Projectkdl2"},
      {"Cyrillic", u"Кадрилон", u"Кадрилон"},
      {"126", std::u16string(126, u'b'), std::u16string(126, u'b')},
      {"127", a127, a127},
      {"128", a127 + u"z", a127},
      {"300", std::u16string(300, u'c'), std::u16string(127, u'c')},
      {"a pair that ends at 127", std::u16string(125, u'd') + pair + u"e", std::u16string(125, u'd') + pair},
      {"a pair across the cut", std::u16string(126, u'd') + pair, std::u16string(126, u'd')},
      {"a pair just after the cut", a127 + pair, a127},
  };
  for (const auto& c : cases) EXPECT_EQ(NotifyIconTip(c.title), c.tip) << c.what;
}
