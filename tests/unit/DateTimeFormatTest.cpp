#include "rtl/DateTimeFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Text.h"
#include "support/CaseName.h"

namespace rtl {
namespace {

// Separators and designators unlike any pattern character, so that every substitution shows.
TFormatSettings RussianSettings() {
  TFormatSettings fs;
  fs.DateSeparator = u'-';
  fs.TimeSeparator = u'.';
  fs.TimeAMString = u"ДП";
  fs.TimePMString = u"ПП";
  fs.ShortMonthNames = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн", u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
  fs.LongMonthNames = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                       u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
  fs.ShortDayNames = {u"Вс", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"};
  fs.LongDayNames = {u"воскресенье", u"понедельник", u"вторник", u"среда", u"четверг", u"пятница", u"суббота"};
  return fs;
}

constexpr TMoment Monday{2013, 1, 28, 9, 5, 3, 0};       // 28 January 2013, 09:05:03
constexpr TMoment Sunday{2007, 11, 4, 23, 59, 58, 999};  // 4 November 2007, 23:59:58

struct WriteCase {
  std::u16string Pattern;
  TMoment Moment;
  std::u16string Text;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << '"' << Utf16ToUtf8(c.Pattern) << "\" at " << c.Moment.Year << '-' << c.Moment.Month << '-' << c.Moment.Day
      << ' ' << c.Moment.Hour << ':' << c.Moment.Minute << ':' << c.Moment.Second;
}

class FormatDateTimeWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(FormatDateTimeWrites, ThePattern) {
  EXPECT_EQ(Utf16ToUtf8(FormatDateTime(GetParam().Pattern, GetParam().Moment, RussianSettings())),
            Utf16ToUtf8(GetParam().Text));
}

INSTANTIATE_TEST_SUITE_P(Days, FormatDateTimeWrites,
                         testing::Values(WriteCase{u"d", Monday, u"28"}, WriteCase{u"d", Sunday, u"4"},
                                         WriteCase{u"dd", Sunday, u"04"}, WriteCase{u"D", Sunday, u"4"},
                                         WriteCase{u"Dd", Sunday, u"04"}, WriteCase{u"ddd", Monday, u"Пн"},
                                         WriteCase{u"DDD", Sunday, u"Вс"}, WriteCase{u"dddd", Monday, u"понедельник"},
                                         WriteCase{u"dDdD", Sunday, u"воскресенье"}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(Months, FormatDateTimeWrites,
                         testing::Values(WriteCase{u"m", Monday, u"1"}, WriteCase{u"M", Sunday, u"11"},
                                         WriteCase{u"mm", Monday, u"01"}, WriteCase{u"MM", Sunday, u"11"},
                                         WriteCase{u"mmm", Monday, u"янв"}, WriteCase{u"MMM", Sunday, u"ноя"},
                                         WriteCase{u"mmmm", Monday, u"Январь"}, WriteCase{u"MmMmM", Sunday, u"Ноябрь"}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(Years, FormatDateTimeWrites,
                         testing::Values(WriteCase{u"y", Monday, u"13"}, WriteCase{u"yy", Sunday, u"07"},
                                         WriteCase{u"YYY", Monday, u"2013"}, WriteCase{u"yyyy", Sunday, u"2007"},
                                         WriteCase{u"yYyYy", Monday, u"2013"},
                                         WriteCase{u"yy", TMoment{1601, 1, 1}, u"01"},
                                         WriteCase{u"yyyy", TMoment{1601, 1, 1}, u"1601"}),
                         CaseName());

// Without an alternative calendar an era year is the year itself and an era has no name.
INSTANTIATE_TEST_SUITE_P(ErasWithoutCalendar, FormatDateTimeWrites,
                         testing::Values(WriteCase{u"e", Monday, u"13"}, WriteCase{u"EE", Sunday, u"07"},
                                         WriteCase{u"eee", Monday, u"2013"}, WriteCase{u"eeee", Sunday, u"2007"},
                                         WriteCase{u"g", Monday, u""}, WriteCase{u"GGG ee", Monday, u" 13"}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(TimeOfDay, FormatDateTimeWrites,
                         testing::Values(WriteCase{u"h", Monday, u"9"}, WriteCase{u"hh", Monday, u"09"},
                                         WriteCase{u"H", Sunday, u"23"}, WriteCase{u"HHH", Monday, u"09"},
                                         WriteCase{u"h", TMoment{2013, 1, 28, 0, 0, 0}, u"0"},
                                         WriteCase{u"n", Monday, u"5"}, WriteCase{u"NN", Monday, u"05"},
                                         WriteCase{u"s", Monday, u"3"}, WriteCase{u"Ss", Monday, u"03"},
                                         WriteCase{u"sss", Sunday, u"58"}, WriteCase{u"h:mm:ss", Monday, u"9.05.03"},
                                         WriteCase{u"hh:mm:ss", Sunday, u"23.59.58"}),
                         CaseName());

// m and mm are minutes right after an hour, counting letter elements only.
INSTANTIATE_TEST_SUITE_P(MinutesAfterHour, FormatDateTimeWrites,
                         testing::Values(WriteCase{u"h:m", Monday, u"9.5"}, WriteCase{u"hhMM", Monday, u"0905"},
                                         WriteCase{u"h 'ч' mm", Monday, u"9 ч 05"},
                                         WriteCase{u"mm:hh", Monday, u"01.09"}, WriteCase{u"h d m", Monday, u"9 28 1"},
                                         WriteCase{u"h mmm", Monday, u"9 янв"},
                                         WriteCase{u"h AMPM mm", Monday, u"9 ДП 01"},
                                         WriteCase{u"AMPM h:mm", Sunday, u"ПП 11.59"},
                                         WriteCase{u"d/m/yy h:m", Sunday, u"4-11-07 23.59"}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(Designators, FormatDateTimeWrites,
                         testing::Values(WriteCase{u"AMPM", Monday, u"ДП"}, WriteCase{u"ampm", Sunday, u"ПП"},
                                         WriteCase{u"aMpM", Monday, u"ДП"}, WriteCase{u"aampm", Monday, u"aДП"},
                                         WriteCase{u"AMP", Monday, u"A1P"}),
                         CaseName());

struct ClockCase {
  int Hour;
  std::u16string Text;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << "hour " << c.Hour; }

class FormatDateTimeTwelveHourClock : public testing::TestWithParam<ClockCase> {};

TEST_P(FormatDateTimeTwelveHourClock, WritesHoursOneToTwelve) {
  const TMoment moment{2013, 1, 28, GetParam().Hour, 30, 0};
  EXPECT_EQ(Utf16ToUtf8(FormatDateTime(u"h:mm AMPM", moment, RussianSettings())), Utf16ToUtf8(GetParam().Text));
}

INSTANTIATE_TEST_SUITE_P(Hours, FormatDateTimeTwelveHourClock,
                         testing::Values(ClockCase{0, u"12.30 ДП"}, ClockCase{1, u"1.30 ДП"},
                                         ClockCase{11, u"11.30 ДП"}, ClockCase{12, u"12.30 ПП"},
                                         ClockCase{13, u"1.30 ПП"}, ClockCase{23, u"11.30 ПП"}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(DesignatorAnywhere, FormatDateTimeWrites,
                         testing::Values(WriteCase{u"AMPM hh", TMoment{2013, 1, 28, 0, 0, 0}, u"ДП 12"},
                                         WriteCase{u"hh d AmPm", TMoment{2013, 1, 28, 13, 0, 0}, u"01 28 ПП"},
                                         WriteCase{u"'ampm' h", Sunday, u"ampm 23"}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(Separators, FormatDateTimeWrites,
                         testing::Values(WriteCase{u"/", Monday, u"-"}, WriteCase{u":", Monday, u"."},
                                         WriteCase{u"d//m", Monday, u"28--1"},
                                         WriteCase{u"dd/mm/yyyy", Monday, u"28-01-2013"}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(QuotedText, FormatDateTimeWrites,
                         testing::Values(WriteCase{u"'d'd", Monday, u"d28"},
                                         WriteCase{u"\"yyyy\"yy", Monday, u"yyyy13"},
                                         WriteCase{u"'h:m/s'", Monday, u"h:m/s"}, WriteCase{u"''", Monday, u""},
                                         WriteCase{u"'a\"b'\"c'd\"", Monday, u"a\"bc'd"},
                                         WriteCase{u"d 'open", Monday, u"28 open"}),
                         CaseName());

// Characters without a meaning, non-Latin letters among them, stand for themselves; so do the
// elements of the wider format language that our patterns never hold.
INSTANTIATE_TEST_SUITE_P(OtherCharacters, FormatDateTimeWrites,
                         testing::Values(WriteCase{u"yyyy. MM. dd.", Monday, u"2013. 01. 28."},
                                         WriteCase{u"yyyy年M月d日", Monday, u"2013年1月28日"},
                                         WriteCase{u"д", Monday, u"д"}, WriteCase{u"dд", Monday, u"28д"},
                                         WriteCase{u"yyyy-MM-ddTHH", Monday, u"2013-01-28T09"},
                                         WriteCase{u"x,q b", Monday, u"x,q b"}, WriteCase{u"", Monday, u""}),
                         CaseName());

TEST(FormatDateTime, EmptySeparatorsWriteNothing) {
  TFormatSettings fs = RussianSettings();
  fs.DateSeparator = u'\0';
  fs.TimeSeparator = u'\0';
  std::vector<std::size_t> positions;

  EXPECT_EQ(FormatDateTime(u"d/m/yy h:mm:ss", Monday, fs, &positions), u"28113 90503");
  EXPECT_TRUE(positions.empty());
}

TEST(FormatDateTime, AskForEraElementsWhenTheLocaleHasAnEraCalendar) {
  TFormatSettings fs = RussianSettings();
  std::vector<std::u16string> asked;
  fs.EraText = [&asked](const TMoment& m, char16_t letter, int count) -> std::optional<std::u16string> {
    asked.push_back(std::u16string(1, letter) + IntToStr(count));
    if (letter == u'g') return u"平成";
    return ZeroPadded(m.Year - 1988, count);
  };

  EXPECT_EQ(FormatDateTime(u"gg e/MM/dd", Monday, fs), u"平成 25-01-28");
  EXPECT_EQ(FormatDateTime(u"GGG EEEE", Monday, fs), u"平成 0025");
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"g2", u"e1", u"g3", u"e4"}));
}

TEST(FormatDateTime, EraElementsFallBackWhenTheCalendarHasNothingToSay) {
  TFormatSettings fs = RussianSettings();
  int calls = 0;
  fs.EraText = [&calls](const TMoment&, char16_t, int) -> std::optional<std::u16string> {
    ++calls;
    return std::nullopt;
  };

  EXPECT_EQ(FormatDateTime(u"gg ee eeee", Monday, fs), u" 13 2013");
  EXPECT_EQ(calls, 3);
}

struct SeparatorPositionsCase {
  std::u16string Pattern;
  TMoment Moment;
  std::vector<std::size_t> Positions;
};

void PrintTo(const SeparatorPositionsCase& c, std::ostream* os) {
  *os << '"' << Utf16ToUtf8(c.Pattern) << "\" at " << c.Moment.Hour << ':' << c.Moment.Minute;
}

class FormatDateTimeTimeSeparators : public testing::TestWithParam<SeparatorPositionsCase> {};

TEST_P(FormatDateTimeTimeSeparators, AreReportedWhereTheyWereWritten) {
  const TFormatSettings fs = RussianSettings();
  std::vector<std::size_t> positions;
  const std::u16string text = FormatDateTime(GetParam().Pattern, GetParam().Moment, fs, &positions);

  EXPECT_EQ(positions, GetParam().Positions);
  for (const std::size_t p : positions) {
    ASSERT_LT(p, text.size());
    EXPECT_EQ(text[p], fs.TimeSeparator);
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, FormatDateTimeTimeSeparators,
                         testing::Values(SeparatorPositionsCase{u"h:mm:ss", Monday, {1, 4}},
                                         SeparatorPositionsCase{u"h:mm:ss", Sunday, {2, 5}},
                                         SeparatorPositionsCase{u"AMPM h:mm:ss", Monday, {4, 7}},
                                         // The full stops written by quoted text and the date are not separators.
                                         SeparatorPositionsCase{u"'.:'h':'mm:ss", Monday, {6}},
                                         SeparatorPositionsCase{u"dddd h::n", Sunday, {14, 15}},
                                         SeparatorPositionsCase{u"yyyy/mm/dd", Monday, {}}),
                         CaseName());

struct WeekdayCase {
  TMoment Moment;
  int Day;
};

void PrintTo(const WeekdayCase& c, std::ostream* os) {
  *os << c.Moment.Year << '-' << c.Moment.Month << '-' << c.Moment.Day;
}

class DayOfWeekCase : public testing::TestWithParam<WeekdayCase> {};

TEST_P(DayOfWeekCase, CountsFromSunday) { EXPECT_EQ(DayOfWeek(GetParam().Moment), GetParam().Day); }

INSTANTIATE_TEST_SUITE_P(Dates, DayOfWeekCase,
                         testing::Values(WeekdayCase{TMoment{1601, 1, 1}, 1}, WeekdayCase{TMoment{1900, 3, 1}, 4},
                                         WeekdayCase{TMoment{2000, 2, 29}, 2}, WeekdayCase{TMoment{2000, 3, 1}, 3},
                                         WeekdayCase{TMoment{2007, 11, 4}, 0}, WeekdayCase{TMoment{2013, 1, 28}, 1},
                                         WeekdayCase{TMoment{2024, 12, 31}, 2}, WeekdayCase{TMoment{2100, 1, 1}, 5},
                                         WeekdayCase{TMoment{30827, 12, 31}, 5}),
                         CaseName());

}  // namespace
}  // namespace rtl
