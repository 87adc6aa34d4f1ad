#include "capture/CaptureDelay.h"

#include <gtest/gtest.h>

#include <string>

#include "rtl/Exceptions.h"
#include "rtl/Text.h"

namespace capture {
namespace {

TEST(CaptureDelaySeconds, WholeSecondsFromOneToTheTimersLimit) {
  struct Case {
    std::u16string text;
    int seconds;
  } cases[] = {
      {u"1", 1},
      {u" 5", 5},
      {u"+60", 60},
      {u"4294967", MaxCaptureDelay},
      {u"$418937", MaxCaptureDelay},
      {u"0x10", 16},
      {u"0004294967", MaxCaptureDelay},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::Utf16ToUtf8(c.text));
    EXPECT_EQ(CaptureDelaySeconds(c.text), c.seconds);
    // The timer takes the delay in milliseconds as 32 bits.
    EXPECT_LE(static_cast<unsigned long long>(c.seconds) * 1000u, 0xFFFFFFFFull);
  }
}

TEST(CaptureDelaySeconds, NumbersOutsideTheRangeGiveTheRangeMessage) {
  for (const std::u16string text :
       {u"0", u"-0", u"-5", u"4294968", u"2147483647", u"-2147483648", u"$FFFFFFFF", u"$418938"}) {
    SCOPED_TRACE(rtl::Utf16ToUtf8(text));
    try {
      CaptureDelaySeconds(text);
      ADD_FAILURE() << "accepted";
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(e.Message(), DelayRangeMessage);
    }
  }
}

TEST(CaptureDelaySeconds, TextThatIsNoNumberGivesTheConversionMessage) {
  for (const std::u16string text : {u"", u"5 ", u"1.5", u"пять", u"4294967296",
                                    u"\xD800"
                                    u"1"}) {
    SCOPED_TRACE(rtl::Utf16ToUtf8(text));
    try {
      CaptureDelaySeconds(text);
      ADD_FAILURE() << "accepted";
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(e.Message(), rtl::Format(rtl::messages::InvalidInteger, {text}));
    }
  }
}

}  // namespace
}  // namespace capture
