#include <gtest/gtest.h>

#include "WinTestSupport.h"
#include "capture/CaptureName.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {
const rtl::TMoment Jan28At0905{2013, 1, 28, 9, 5, 3, 0};
}

// Run with LC_ALL=ru_RU.UTF-8.
TEST(Russian, FormatSettingsFromTheThreadLocale) {
  ASSERT_EQ(PRIMARYLANGID(LANGIDFROMLCID(GetThreadLocale())), LANG_RUSSIAN);
  const auto& fs = FormatSettings();
  EXPECT_EQ(fs.ShortDateFormat, u"dd/MM/yyyy");
  EXPECT_EQ(fs.DateSeparator, u'.');
  EXPECT_EQ(fs.TimeSeparator, u':');
  EXPECT_EQ(fs.LongTimeFormat, u"hh:mm:ss");  // Wine's ru-RU writes the hour with a leading zero
  // Wine's names are in lower case, where Windows 10 capitalises the month.
  EXPECT_EQ(fs.LongMonthNames[0], u"январь");
  EXPECT_EQ(fs.ShortDayNames[1], u"пн");
  EXPECT_EQ(capture::CaptureFileName(Jan28At0905, fs), u"28.01.2013.09.05.03.jpeg");
}

// Run with LC_ALL=en_US.UTF-8.
TEST(UnitedStates, FormatSettingsFromTheThreadLocale) {
  ASSERT_EQ(GetThreadLocale(), MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT));
  const auto& fs = FormatSettings();
  EXPECT_EQ(fs.ShortDateFormat, u"M/d/yyyy");
  EXPECT_EQ(fs.DateSeparator, u'/');
  EXPECT_EQ(fs.TimeSeparator, u':');
  EXPECT_EQ(fs.LongTimeFormat, u"h:mm:ss AMPM");
  EXPECT_EQ(fs.TimeAMString, u"AM");
  EXPECT_EQ(fs.TimePMString, u"PM");
  EXPECT_EQ(fs.LongMonthNames[11], u"December");
  EXPECT_EQ(fs.ShortMonthNames[0], u"Jan");
  EXPECT_EQ(fs.LongDayNames[0], u"Sunday");
  EXPECT_EQ(capture::CaptureFileName(Jan28At0905, fs), u"1-28-2013.9.05.03 AM.jpeg");
}

// Locale items are read with the room the rules give them: a separator of two characters fails.
TEST(UnitedStates, SeparatorsAreReadAsOneCharacter) {
  TThreadLocale locale;
  EXPECT_EQ(locale.Item(rtl::TLocaleItem::DateSeparator, rtl::SeparatorCapacity), u"/");
  TThreadLocale korean(MAKELCID(MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN), SORT_DEFAULT));
  EXPECT_EQ(korean.Item(rtl::TLocaleItem::DateSeparator, rtl::SeparatorCapacity), std::nullopt);
  EXPECT_EQ(korean.Item(rtl::TLocaleItem::DateSeparator, rtl::ItemCapacity), u". ");
  EXPECT_EQ(korean.PrimaryLanguage(), LANG_KOREAN);
}

TEST(UnitedStates, ReReadFollowsTheThreadLocale) {
  const LCID previous = GetThreadLocale();
  ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT)));
  ReadFormatSettings();
  EXPECT_EQ(FormatSettings().DateSeparator, u'.');
  EXPECT_EQ(FormatSettings().LongTimeFormat, u"hh:mm:ss");
  SetThreadLocale(previous);
  ReadFormatSettings();
  EXPECT_EQ(FormatSettings().DateSeparator, u'/');
}
