#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

#include "capture/CaptureName.h"
#include "rtl/Text.h"
#include "TableLocale.h"

using namespace rtl;
using capture::CaptureFileName;
using capture::CreateUnderFreeName;
using capture::NumberedFileName;
using I = TLocaleItem;

namespace {

struct Time {
  int h, m, s;
};

TMoment Jan28(Time t) { return TMoment{2013, 1, 28, t.h, t.m, t.s, 0}; }

// A locale from the items a capture name depends on; "" leaves an item out (its query fails).
TFormatSettings Locale(std::u16string shortDate, std::u16string dateSep, std::u16string timeSep, std::u16string tlzero,
                       std::u16string itime, std::u16string markFirst = u"0", std::u16string am = u"AM",
                       std::u16string pm = u"PM") {
  std::map<I, std::u16string> items;
  auto put = [&](I item, const std::u16string& v) {
    if (!v.empty()) items[item] = v;
  };
  put(I::ShortDate, shortDate);
  put(I::DateSeparator, dateSep);
  put(I::TimeSeparator, timeSep);
  put(I::TimeTwoDigitHour, tlzero);
  put(I::Time24Hour, itime);
  put(I::TimeMarkerFirst, markFirst);
  put(I::AMDesignator, am);
  put(I::PMDesignator, pm);
  return PrepareFormatSettings(TableLocale(items));
}

}  // namespace

TEST(CaptureFileName, NamesForTheUsualRegionalSettings) {
  struct Case {
    TFormatSettings fs;
    Time t;
    std::u16string name;
  };
  const auto ru = Locale(u"dd.MM.yyyy", u".", u":", u"0", u"1");
  const auto ruZero = Locale(u"dd.MM.yyyy", u".", u":", u"1", u"1");
  const auto iso = Locale(u"yyyy-MM-dd", u"-", u":", u"1", u"1");
  const auto us = Locale(u"M/d/yyyy", u"/", u":", u"0", u"0", u"0");
  const auto markFirst = Locale(u"dd.MM.yyyy", u".", u":", u"0", u"0", u"1");
  const auto stopSep = Locale(u"dd.MM.yyyy", u".", u".", u"0", u"1");
  // No time separator at all: nothing turns into a full stop.
  const auto noSep = PrepareFormatSettings(TableLocale(
      {{I::ShortDate, u"dd.MM.yyyy"}, {I::DateSeparator, u"."}, {I::TimeSeparator, u""}, {I::Time24Hour, u"1"}}));
  // A two-character date separator fails the one-character read: "/" stands, the pattern's ". " stays.
  const auto ko = PrepareFormatSettings(TableLocale(
      {{I::ShortDate, u"yyyy. MM. dd."}, {I::DateSeparator, u". "}, {I::Time24Hour, u"1"}, {I::TimeTwoDigitHour, u"1"}},
      0x12));
  const Case cases[] = {
      {ru, {9, 5, 3}, u"28.01.2013.9.05.03.jpeg"},           {ru, {14, 5, 3}, u"28.01.2013.14.05.03.jpeg"},
      {ruZero, {9, 5, 3}, u"28.01.2013.09.05.03.jpeg"},      {iso, {9, 5, 3}, u"2013-01-28.09.05.03.jpeg"},
      {us, {9, 5, 3}, u"1-28-2013.9.05.03 AM.jpeg"},         {us, {0, 30, 0}, u"1-28-2013.12.30.00 AM.jpeg"},
      {us, {12, 0, 0}, u"1-28-2013.12.00.00 PM.jpeg"},       {us, {23, 59, 59}, u"1-28-2013.11.59.59 PM.jpeg"},
      {markFirst, {9, 5, 3}, u"28.01.2013.AM 9.05.03.jpeg"}, {stopSep, {9, 5, 3}, u"28.01.2013.9.05.03.jpeg"},
      {stopSep, {14, 5, 3}, u"28.01.2013.14.05.03.jpeg"},    {noSep, {9, 5, 3}, u"28.01.2013.90503.jpeg"},
      {ko, {9, 5, 3}, u"2013. 01. 28..09.05.03.jpeg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    EXPECT_EQ(CaptureFileName(Jan28(c.t), c.fs), c.name);
  }
}

TEST(CaptureFileName, AllLocaleQueriesFailing) {
  const auto fs = PrepareFormatSettings(TableLocale());
  EXPECT_EQ(CaptureFileName(Jan28({9, 5, 3}), fs), u"1-28-13.9.05.03 am.jpeg");
}

TEST(CaptureFileName, DifferentSecondsNeverShareAName) {
  // With "." as the time separator, digits stand where a fixed-position rule would look for
  // separators; every second of a day must still get a name of its own.
  for (const auto& fs : {Locale(u"dd.MM.yyyy", u".", u".", u"0", u"1"), Locale(u"dd.MM.yyyy", u".", u".", u"1", u"0"),
                         Locale(u"M/d/yyyy", u"/", u":", u"0", u"0", u"1")}) {
    std::set<std::u16string> names;
    for (int h = 0; h < 24; ++h)
      for (int m = 0; m < 60; ++m)
        for (int s = 0; s < 60; s += 7) names.insert(CaptureFileName(Jan28({h, m, s}), fs));
    EXPECT_EQ(names.size(), 24u * 60u * 9u);
  }
}

TEST(CaptureFileName, OnlyTimeSeparatorsBecomeFullStops) {
  // A designator holding the separator character keeps it; digits are never touched.
  const auto fs = Locale(u"dd.MM.yyyy", u".", u"-", u"0", u"0", u"1", u"a-m", u"p-m");
  EXPECT_EQ(CaptureFileName(Jan28({9, 5, 3}), fs), u"28.01.2013.a-m 9.05.03.jpeg");
}

TEST(CaptureFileName, CharactersWindowsRefusesBecomeHyphens) {
  auto fs = Locale(u"dd.MM.yyyy", u".", u":", u"0", u"1");
  fs.ShortDateFormat = u"dd\\MM'<>|?*\"'yyyy";
  EXPECT_EQ(CaptureFileName(Jan28({9, 5, 3}), fs), u"28-01------2013.9.05.03.jpeg");

  auto twelve = Locale(u"yyyy/MM/dd", u"/", u":", u"0", u"0", u"0", u"a\x01m:", u"pm");
  const auto name = CaptureFileName(Jan28({9, 5, 3}), twelve);
  EXPECT_EQ(name, u"2013-01-28.9.05.03 a-m-.jpeg");
  EXPECT_EQ(name.find_first_of(u"/\\:"), std::u16string::npos);
}

TEST(CaptureFileName, BothHalvesDescribeTheSameInstant) {
  const auto fs = Locale(u"dd.MM.yyyy", u".", u":", u"1", u"1");
  EXPECT_EQ(CaptureFileName(TMoment{2013, 12, 31, 23, 59, 59, 999}, fs), u"31.12.2013.23.59.59.jpeg");
  EXPECT_EQ(CaptureFileName(TMoment{2014, 1, 1, 0, 0, 0, 0}, fs), u"01.01.2014.00.00.00.jpeg");
}

TEST(NumberedFileName, InsertsTheNumberBeforeTheExtension) {
  EXPECT_EQ(NumberedFileName(u"28.01.2013.9.05.03.jpeg", 1), u"28.01.2013.9.05.03.jpeg");
  EXPECT_EQ(NumberedFileName(u"28.01.2013.9.05.03.jpeg", 2), u"28.01.2013.9.05.03 (2).jpeg");
  EXPECT_EQ(NumberedFileName(u"28.01.2013.9.05.03.jpeg", 10000), u"28.01.2013.9.05.03 (10000).jpeg");
  EXPECT_EQ(NumberedFileName(u"bare", 3), u"bare (3)");
}

TEST(CreateUnderFreeName, TakesTheFirstNameThatIsFree) {
  std::set<std::u16string> existing = {u"a.jpeg", u"a (2).jpeg", u"a (4).jpeg"};
  std::vector<std::u16string> tried;
  auto tryCreate = [&](const std::u16string& n) {
    tried.push_back(n);
    return existing.insert(n).second;
  };
  EXPECT_EQ(CreateUnderFreeName(u"a.jpeg", tryCreate), u"a (3).jpeg");
  EXPECT_EQ(tried, (std::vector<std::u16string>{u"a.jpeg", u"a (2).jpeg", u"a (3).jpeg"}));
  EXPECT_EQ(CreateUnderFreeName(u"a.jpeg", tryCreate), u"a (5).jpeg");
  EXPECT_EQ(CreateUnderFreeName(u"b.jpeg", tryCreate), u"b.jpeg");
}

TEST(CreateUnderFreeName, GivesUpAfterTheLastNumber) {
  int calls = 0;
  auto taken = [&](const std::u16string&) {
    ++calls;
    return false;
  };
  EXPECT_EQ(CreateUnderFreeName(u"a.jpeg", taken), std::nullopt);
  EXPECT_EQ(calls, capture::MaxNumberedNames);
}

TEST(CreateUnderFreeName, OtherFailuresPassThroughAtOnce) {
  int calls = 0;
  auto failing = [&](const std::u16string&) -> bool {
    ++calls;
    throw std::runtime_error("denied");
  };
  EXPECT_THROW(CreateUnderFreeName(u"a.jpeg", failing), std::runtime_error);
  EXPECT_EQ(calls, 1);
}
