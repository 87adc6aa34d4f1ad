#include "rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "rtl/DateTimeFormat.h"
#include "rtl/Text.h"
#include "support/CaseName.h"

namespace rtl {
namespace {

constexpr int LangRussian = 0x19;
constexpr int LangEnglish = 0x09;

// Answers like GetLocaleInfoW: the item's text, or nothing when the item is unknown or the text
// and its terminator do not fit into the room asked for.
class FakeLocale : public TLocaleQuery {
public:
  std::map<TLocaleItem, std::u16string> Items;
  int Language = LangRussian;
  TEraWriter Era;

  std::optional<std::u16string> Item(TLocaleItem item, int capacity) const override {
    const auto it = Items.find(item);
    if (it == Items.end() || static_cast<int>(it->second.size()) + 1 > capacity) return std::nullopt;
    return it->second;
  }
  int PrimaryLanguage() const override { return Language; }
  TEraWriter EraWriter() const override { return Era; }
};

const std::array<std::u16string, 12> RussianShortMonths = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                                           u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
const std::array<std::u16string, 12> RussianLongMonths = {u"Январь",   u"Февраль", u"Март",   u"Апрель",
                                                          u"Май",      u"Июнь",    u"Июль",   u"Август",
                                                          u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
// From Monday, as the locale numbers them.
const std::array<std::u16string, 7> RussianShortDays = {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"};
const std::array<std::u16string, 7> RussianLongDays = {u"понедельник", u"вторник", u"среда",      u"четверг",
                                                       u"пятница",     u"суббота", u"воскресенье"};

FakeLocale RussianLocale() {
  FakeLocale locale;
  locale.Items = {
      {TLocaleItem::ShortDate, u"dd.MM.yyyy"}, {TLocaleItem::DateSeparator, u"."}, {TLocaleItem::TimeSeparator, u":"},
      {TLocaleItem::TimeTwoDigitHour, u"0"},   {TLocaleItem::Time24Hour, u"1"},    {TLocaleItem::TimeMarkerFirst, u"0"},
      {TLocaleItem::AMDesignator, u"ДП"},      {TLocaleItem::PMDesignator, u"ПП"}, {TLocaleItem::CalendarType, u"1"},
  };
  for (int i = 0; i < 12; ++i) {
    locale.Items[TLocaleItem::AbbrevMonthName1 + i] = RussianShortMonths[i];
    locale.Items[TLocaleItem::MonthName1 + i] = RussianLongMonths[i];
  }
  for (int i = 0; i < 7; ++i) {
    locale.Items[TLocaleItem::AbbrevDayName1 + i] = RussianShortDays[i];
    locale.Items[TLocaleItem::DayName1 + i] = RussianLongDays[i];
  }
  return locale;
}

// Every text field by name, in UTF-8 so that a difference reads plainly in a failure.
std::map<std::string, std::string> Fields(const TFormatSettings& fs) {
  std::map<std::string, std::string> fields = {
      {"ShortDateFormat", Utf16ToUtf8(fs.ShortDateFormat)},
      {"LongTimeFormat", Utf16ToUtf8(fs.LongTimeFormat)},
      {"DateSeparator", Utf16ToUtf8(std::u16string(1, fs.DateSeparator))},
      {"TimeSeparator", Utf16ToUtf8(std::u16string(1, fs.TimeSeparator))},
      {"TimeAMString", Utf16ToUtf8(fs.TimeAMString)},
      {"TimePMString", Utf16ToUtf8(fs.TimePMString)},
  };
  for (int i = 0; i < 12; ++i) {
    fields["ShortMonthNames[" + std::to_string(i) + "]"] = Utf16ToUtf8(fs.ShortMonthNames[i]);
    fields["LongMonthNames[" + std::to_string(i) + "]"] = Utf16ToUtf8(fs.LongMonthNames[i]);
  }
  for (int i = 0; i < 7; ++i) {
    fields["ShortDayNames[" + std::to_string(i) + "]"] = Utf16ToUtf8(fs.ShortDayNames[i]);
    fields["LongDayNames[" + std::to_string(i) + "]"] = Utf16ToUtf8(fs.LongDayNames[i]);
  }
  return fields;
}

TEST(PrepareFormatSettings, ReadsEveryFieldFromItsItem) {
  const TFormatSettings fs = PrepareFormatSettings(RussianLocale());

  EXPECT_EQ(fs.ShortDateFormat, u"dd/MM/yyyy");
  EXPECT_EQ(fs.LongTimeFormat, u"h:mm:ss");
  EXPECT_EQ(fs.DateSeparator, u'.');
  EXPECT_EQ(fs.TimeSeparator, u':');
  EXPECT_EQ(fs.TimeAMString, u"ДП");
  EXPECT_EQ(fs.TimePMString, u"ПП");
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fs.ShortMonthNames[i], RussianShortMonths[i]);
    EXPECT_EQ(fs.LongMonthNames[i], RussianLongMonths[i]);
  }
  // Sunday comes first in the settings and last in the locale.
  EXPECT_EQ(fs.ShortDayNames[0], u"Вс");
  EXPECT_EQ(fs.LongDayNames[0], u"воскресенье");
  for (int i = 1; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fs.ShortDayNames[i], RussianShortDays[i - 1]);
    EXPECT_EQ(fs.LongDayNames[i], RussianLongDays[i - 1]);
  }
  EXPECT_FALSE(fs.EraText);
}

TEST(PrepareFormatSettings, EveryQueryFailingGivesTheDefaults) {
  FakeLocale nothing;
  nothing.Language = LangEnglish;
  const TFormatSettings fs = PrepareFormatSettings(nothing);

  EXPECT_EQ(fs.ShortDateFormat, u"m/d/yy");
  EXPECT_EQ(fs.LongTimeFormat, u"h:mm:ss AMPM");
  EXPECT_EQ(fs.DateSeparator, u'/');
  EXPECT_EQ(fs.TimeSeparator, u':');
  EXPECT_EQ(fs.TimeAMString, u"am");
  EXPECT_EQ(fs.TimePMString, u"pm");
  const std::array<std::u16string, 12> shortMonths = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                      u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  const std::array<std::u16string, 12> longMonths = {u"January",   u"February", u"March",    u"April",
                                                     u"May",       u"June",     u"July",     u"August",
                                                     u"September", u"October",  u"November", u"December"};
  const std::array<std::u16string, 7> shortDays = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  const std::array<std::u16string, 7> longDays = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                  u"Thursday", u"Friday", u"Saturday"};
  EXPECT_EQ(fs.ShortMonthNames, shortMonths);
  EXPECT_EQ(fs.LongMonthNames, longMonths);
  EXPECT_EQ(fs.ShortDayNames, shortDays);
  EXPECT_EQ(fs.LongDayNames, longDays);
  EXPECT_FALSE(fs.EraText);

  const TMoment moment{2013, 1, 28, 9, 5, 3, 0};
  EXPECT_EQ(FormatDateTime(fs.ShortDateFormat, moment, fs), u"1/28/13");
  EXPECT_EQ(FormatDateTime(fs.LongTimeFormat, moment, fs), u"9:05:03 am");
}

struct MissingItem {
  const char* Name;
  std::vector<TLocaleItem> Removed;
  std::map<std::string, std::string> Changed;  // the fields that fall back, and to what
};

void PrintTo(const MissingItem& c, std::ostream* os) { *os << c.Name; }

class PrepareFormatSettingsMissingItem : public testing::TestWithParam<MissingItem> {};

// A failing item changes its own field to the default and leaves every other field as read.
TEST_P(PrepareFormatSettingsMissingItem, OnlyItsFieldFallsBack) {
  FakeLocale locale = RussianLocale();
  auto expected = Fields(PrepareFormatSettings(locale));
  for (const TLocaleItem item : GetParam().Removed) locale.Items.erase(item);
  for (const auto& [field, value] : GetParam().Changed) {
    ASSERT_TRUE(expected.contains(field)) << field;
    expected[field] = value;
  }

  EXPECT_EQ(Fields(PrepareFormatSettings(locale)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Items, PrepareFormatSettingsMissingItem,
    testing::Values(
        MissingItem{"ShortDate", {TLocaleItem::ShortDate}, {{"ShortDateFormat", "m/d/yy"}}},
        // Without its separator the pattern keeps its full stops: "/" now stands for "/".
        MissingItem{
            "DateSeparator", {TLocaleItem::DateSeparator}, {{"DateSeparator", "/"}, {"ShortDateFormat", "dd.MM.yyyy"}}},
        MissingItem{"BothSeparatorsAndDate",
                    {TLocaleItem::DateSeparator, TLocaleItem::TimeSeparator, TLocaleItem::ShortDate},
                    {{"DateSeparator", "/"}, {"TimeSeparator", ":"}, {"ShortDateFormat", "m/d/yy"}}},
        MissingItem{"AMDesignator", {TLocaleItem::AMDesignator}, {{"TimeAMString", "am"}}},
        MissingItem{"PMDesignator", {TLocaleItem::PMDesignator}, {{"TimePMString", "pm"}}},
        MissingItem{"Time24Hour", {TLocaleItem::Time24Hour}, {{"LongTimeFormat", "h:mm:ss AMPM"}}},
        MissingItem{"January", {TLocaleItem::MonthName1}, {{"LongMonthNames[0]", "January"}}},
        MissingItem{"AbbrevDecember", {TLocaleItem::AbbrevMonthName1 + 11}, {{"ShortMonthNames[11]", "Dec"}}},
        MissingItem{"Monday", {TLocaleItem::DayName1}, {{"LongDayNames[1]", "Monday"}}},
        MissingItem{"Sunday", {TLocaleItem::DayName1 + 6}, {{"LongDayNames[0]", "Sunday"}}},
        MissingItem{"AbbrevSaturday", {TLocaleItem::AbbrevDayName1 + 5}, {{"ShortDayNames[6]", "Sat"}}},
        MissingItem{"AbbrevSunday", {TLocaleItem::AbbrevDayName1 + 6}, {{"ShortDayNames[0]", "Sun"}}}),
    [](const auto& c) { return std::string(c.param.Name); });

struct SeparatorCase {
  const char* Name;
  std::optional<std::u16string> LocaleText;  // nullopt: the item is unknown
  char16_t Date;
  char16_t Time;
};

void PrintTo(const SeparatorCase& c, std::ostream* os) { *os << c.Name; }

class PrepareFormatSettingsSeparator : public testing::TestWithParam<SeparatorCase> {};

TEST_P(PrepareFormatSettingsSeparator, IsOneCharacterOrTheDefault) {
  FakeLocale locale = RussianLocale();
  for (const TLocaleItem item : {TLocaleItem::DateSeparator, TLocaleItem::TimeSeparator}) {
    if (GetParam().LocaleText) locale.Items[item] = *GetParam().LocaleText;
    else locale.Items.erase(item);
  }
  const TFormatSettings fs = PrepareFormatSettings(locale);
  EXPECT_EQ(fs.DateSeparator, GetParam().Date);
  EXPECT_EQ(fs.TimeSeparator, GetParam().Time);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PrepareFormatSettingsSeparator,
    testing::Values(SeparatorCase{"Absent", std::nullopt, u'/', u':'}, SeparatorCase{"FullStop", u".", u'.', u'.'},
                    SeparatorCase{"Hyphen", u"-", u'-', u'-'}, SeparatorCase{"Cyrillic", u"ж", u'ж', u'ж'},
                    SeparatorCase{"TwoCharacters", u". ", u'/', u':'}, SeparatorCase{"Empty", u"", u'\0', u'\0'}),
    [](const auto& c) { return std::string(c.param.Name); });

TEST(PrepareFormatSettings, NamesAreReadWithRoomForTwoHundredFiftyFiveUnits) {
  FakeLocale locale = RussianLocale();
  locale.Items[TLocaleItem::MonthName1] = std::u16string(255, u'я');
  locale.Items[TLocaleItem::MonthName1 + 1] = std::u16string(256, u'ф');
  const TFormatSettings fs = PrepareFormatSettings(locale);

  EXPECT_EQ(fs.LongMonthNames[0], std::u16string(255, u'я'));
  EXPECT_EQ(fs.LongMonthNames[1], u"February");
}

TEST(PrepareFormatSettings, EraTextComesFromTheLocale) {
  FakeLocale japanese = RussianLocale();
  japanese.Language = LangJapanese;
  japanese.Era = [](const TMoment& m, char16_t letter, int count) -> std::optional<std::u16string> {
    if (letter == u'g') return std::u16string(u"平成").substr(0, count == 1 ? 1 : 2);
    return IntToStr(m.Year - 1988);
  };
  const TFormatSettings fs = PrepareFormatSettings(japanese);

  ASSERT_TRUE(fs.EraText);
  const TMoment moment{2013, 1, 28, 0, 0, 0, 0};
  EXPECT_EQ(fs.EraText(moment, u'g', 2), u"平成");
  EXPECT_EQ(fs.EraText(moment, u'e', 1), u"25");
}

struct TimeItems {
  std::optional<std::u16string> TwoDigitHour, Clock24, MarkerFirst;
  std::u16string LongTimeFormat;
};

void PrintTo(const TimeItems& c, std::ostream* os) {
  auto item = [](const std::optional<std::u16string>& v) { return v ? Utf16ToUtf8(*v) : std::string("none"); };
  *os << "TwoDigitHour " << item(c.TwoDigitHour) << " Clock24 " << item(c.Clock24) << " MarkerFirst "
      << item(c.MarkerFirst);
}

class PrepareFormatSettingsTimeItems : public testing::TestWithParam<TimeItems> {};

// The three items are decimal numbers: any value but 0 switches, and a failed or unreadable item is 0.
TEST_P(PrepareFormatSettingsTimeItems, BuildTheLongTimeFormat) {
  FakeLocale locale = RussianLocale();
  const std::pair<TLocaleItem, std::optional<std::u16string>> items[] = {
      {TLocaleItem::TimeTwoDigitHour, GetParam().TwoDigitHour},
      {TLocaleItem::Time24Hour, GetParam().Clock24},
      {TLocaleItem::TimeMarkerFirst, GetParam().MarkerFirst}};
  for (const auto& [item, text] : items) {
    if (text) locale.Items[item] = *text;
    else locale.Items.erase(item);
  }
  EXPECT_EQ(PrepareFormatSettings(locale).LongTimeFormat, GetParam().LongTimeFormat);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PrepareFormatSettingsTimeItems,
    testing::Values(TimeItems{std::nullopt, std::nullopt, std::nullopt, u"h:mm:ss AMPM"},
                    TimeItems{u"1", std::nullopt, std::nullopt, u"hh:mm:ss AMPM"},
                    TimeItems{std::nullopt, std::nullopt, u"1", u"AMPM h:mm:ss"},
                    TimeItems{u"0", u"1", u"1", u"h:mm:ss"}, TimeItems{u"1", u"1", u"0", u"hh:mm:ss"},
                    TimeItems{u"1", u"0", u"1", u"AMPM hh:mm:ss"}, TimeItems{u"2", u"10", u"0", u"hh:mm:ss"},
                    TimeItems{u"00", u"0", u"00", u"h:mm:ss AMPM"}, TimeItems{u"x", u"", u"1", u"AMPM h:mm:ss"},
                    TimeItems{u"1", u"yes", u"1 ", u"hh:mm:ss AMPM"}, TimeItems{u"0", u"1", u"0", u"h:mm:ss"},
                    TimeItems{u"1", u"1", u"1", u"hh:mm:ss"}),
    CaseName());

struct ShortDateItems {
  const char* Name;
  std::optional<std::u16string> Pattern, CalendarType;
  int Language;
  std::u16string ShortDateFormat;
};

void PrintTo(const ShortDateItems& c, std::ostream* os) { *os << c.Name; }

class PrepareFormatSettingsShortDate : public testing::TestWithParam<ShortDateItems> {};

TEST_P(PrepareFormatSettingsShortDate, IsPreparedForTheCalendar) {
  FakeLocale locale = RussianLocale();
  locale.Items[TLocaleItem::DateSeparator] = u"-";
  locale.Language = GetParam().Language;
  const std::pair<TLocaleItem, std::optional<std::u16string>> items[] = {
      {TLocaleItem::ShortDate, GetParam().Pattern}, {TLocaleItem::CalendarType, GetParam().CalendarType}};
  for (const auto& [item, text] : items) {
    if (text) locale.Items[item] = *text;
    else locale.Items.erase(item);
  }
  EXPECT_EQ(PrepareFormatSettings(locale).ShortDateFormat, GetParam().ShortDateFormat);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, PrepareFormatSettingsShortDate,
    testing::Values(
        ShortDateItems{"CalendarTypeMissingIsGregorian", u"gg yy-MM-dd", std::nullopt, LangRussian, u"gg yy/MM/dd"},
        ShortDateItems{"CalendarTypeUnreadableIsGregorian", u"gg yy-MM-dd", u"3x", LangRussian, u"gg yy/MM/dd"},
        ShortDateItems{"JapaneseEra", u"gg yy-MM-dd", u"3", LangJapanese, u"ggg ee/MM/dd"},
        ShortDateItems{"DefaultPatternInEraCalendar", std::nullopt, u"4", LangChinese, u"m/d/ee"},
        ShortDateItems{"JapaneseGregorianDropsEraNames", u"gg yyyy-MM-dd", u"1", LangJapanese, u" yyyy/MM/dd"}),
    [](const auto& c) { return std::string(c.param.Name); });

struct PatternCase {
  std::u16string Pattern;
  int CalendarType;
  int Language;
  char16_t DateSeparator;
  std::u16string Prepared;
};

void PrintTo(const PatternCase& c, std::ostream* os) {
  *os << '"' << Utf16ToUtf8(c.Pattern) << "\" calendar " << c.CalendarType << " language " << c.Language;
}

class PrepareShortDateFormatCase : public testing::TestWithParam<PatternCase> {};

TEST_P(PrepareShortDateFormatCase, RewritesThePattern) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(PrepareShortDateFormat(c.Pattern, c.CalendarType, c.Language, c.DateSeparator), c.Prepared);
}

INSTANTIATE_TEST_SUITE_P(EraCalendars, PrepareShortDateFormatCase,
                         testing::Values(PatternCase{u"gg yyyy/MM/dd", 3, LangJapanese, u'/', u"ggg eeee/MM/dd"},
                                         PatternCase{u"GG YYYY/mm/DD", 4, LangChinese, u'/', u"ggg eeee/mm/DD"},
                                         PatternCase{u"gG yY/M/d", 5, LangKorean, u'/', u"ggg ee/M/d"},
                                         PatternCase{u"y/M/d", 3, LangEnglish, u'/', u"e/M/d"},
                                         PatternCase{u"Y.M.d", 3, LangRussian, u'/', u"e.M.d"},
                                         PatternCase{u"yyy", 4, LangChinese, u'/', u"eee"},
                                         PatternCase{u"yyyyy", 4, LangChinese, u'/', u"eeeee"},
                                         PatternCase{u"g ggg", 5, LangKorean, u'/', u"g gggg"},
                                         PatternCase{u"'年'yy", 3, LangJapanese, u'/', u"'年'ee"}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(OtherCalendars, PrepareShortDateFormatCase,
                         testing::Values(PatternCase{u"gg yyyy/MM/dd", 1, LangJapanese, u'/', u" yyyy/MM/dd"},
                                         PatternCase{u"Gyyyy/M/d", 2, LangChinese, u'/', u"yyyy/M/d"},
                                         PatternCase{u"yyyy/MM/dd gG", 1, LangKorean, u'/', u"yyyy/MM/dd "},
                                         PatternCase{u"gg yyyy/MM/dd", 6, LangJapanese, u'/', u" yyyy/MM/dd"},
                                         PatternCase{u"gg yyyy/MM/dd", 1, LangRussian, u'/', u"gg yyyy/MM/dd"},
                                         PatternCase{u"gg yyyy/MM/dd", 2, LangEnglish, u'/', u"gg yyyy/MM/dd"}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(DateSeparators, PrepareShortDateFormatCase,
                         testing::Values(PatternCase{u"dd.MM.yyyy", 1, LangRussian, u'.', u"dd/MM/yyyy"},
                                         PatternCase{u"yyyy-MM-dd", 1, LangRussian, u'-', u"yyyy/MM/dd"},
                                         PatternCase{u"yyyy-MM-dd", 1, LangRussian, u'.', u"yyyy-MM-dd"},
                                         PatternCase{u"d.M.yyyy'.'", 1, LangRussian, u'.', u"d/M/yyyy'/'"},
                                         PatternCase{u"gg yy.MM.dd", 3, LangJapanese, u'.', u"ggg ee/MM/dd"},
                                         PatternCase{u"yyyy. MM. dd.", 1, LangKorean, u'/', u"yyyy. MM. dd."},
                                         PatternCase{u"dd/MM/yyyy", 1, LangRussian, u'\0', u"dd/MM/yyyy"}),
                         CaseName());

}  // namespace
}  // namespace rtl
