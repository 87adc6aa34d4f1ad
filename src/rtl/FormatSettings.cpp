#include "FormatSettings.h"

#include "Text.h"

namespace rtl {

namespace {

constexpr char16_t DefaultShortDate[] = u"m/d/yy";
constexpr int DefaultCalendarType = 1;
constexpr int FirstEraCalendar = 3;  // Japanese emperor era
constexpr int LastEraCalendar = 5;   // Korean Tangun era

constexpr std::array<const char16_t*, 12> DefaultShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                                    u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr std::array<const char16_t*, 12> DefaultLongMonthNames = {u"January",   u"February", u"March",    u"April",
                                                                   u"May",       u"June",     u"July",     u"August",
                                                                   u"September", u"October",  u"November", u"December"};
constexpr std::array<const char16_t*, 7> DefaultShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed",
                                                                 u"Thu", u"Fri", u"Sat"};
constexpr std::array<const char16_t*, 7> DefaultLongDayNames = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                                u"Thursday", u"Friday", u"Saturday"};

std::u16string ReadText(const TLocaleQuery& locale, TLocaleItem item, std::u16string_view fallback) {
  if (auto text = locale.Item(item, ItemCapacity)) return std::move(*text);
  return std::u16string(fallback);
}

// Read with room for one character only, so a longer separator fails and the fallback stands.
char16_t ReadSeparator(const TLocaleQuery& locale, TLocaleItem item, char16_t fallback) {
  const auto text = locale.Item(item, SeparatorCapacity);
  if (!text) return fallback;
  return text->empty() ? u'\0' : text->front();
}

// A whole decimal number; a failed query or any other text gives the fallback.
int ReadNumber(const TLocaleQuery& locale, TLocaleItem item, int fallback) {
  const auto text = locale.Item(item, ItemCapacity);
  if (!text || text->empty()) return fallback;
  long long value = 0;
  for (const char16_t c : *text) {
    if (c < u'0' || c > u'9') return fallback;
    value = value * 10 + (c - u'0');
    if (value > 0x7FFFFFFF) return fallback;
  }
  return static_cast<int>(value);
}

bool IsLetter(char16_t c, char16_t lower) noexcept { return AsciiLower(c) == lower; }

bool RunAt(std::u16string_view pattern, std::size_t i, char16_t lower, std::size_t length) noexcept {
  if (i + length > pattern.size()) return false;
  for (std::size_t k = 0; k < length; ++k)
    if (!IsLetter(pattern[i + k], lower)) return false;
  return true;
}

std::u16string WithEraYears(std::u16string_view pattern) {
  std::u16string out;
  out.reserve(pattern.size() + 4);
  for (std::size_t i = 0; i < pattern.size();) {
    if (RunAt(pattern, i, u'g', 2)) {
      out += u"ggg";
      i += 2;
    } else if (RunAt(pattern, i, u'y', 4)) {
      out += u"eeee";
      i += 4;
    } else if (RunAt(pattern, i, u'y', 2)) {
      out += u"ee";
      i += 2;
    } else if (IsLetter(pattern[i], u'y')) {
      out += u'e';
      i += 1;
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

}  // namespace

std::u16string PrepareShortDateFormat(std::u16string pattern, int calendarType, int primaryLanguage,
                                      char16_t dateSeparator) {
  if (calendarType >= FirstEraCalendar && calendarType <= LastEraCalendar) {
    pattern = WithEraYears(pattern);
  } else if (primaryLanguage == LangChinese || primaryLanguage == LangJapanese || primaryLanguage == LangKorean) {
    std::erase_if(pattern, [](char16_t c) { return IsLetter(c, u'g'); });
  }
  for (char16_t& c : pattern)
    if (c == dateSeparator) c = u'/';
  return pattern;
}

std::u16string BuildLongTimeFormat(bool twoDigitHour, bool clock24, bool markerFirst) {
  std::u16string time = (twoDigitHour ? u"hh" : u"h") + std::u16string(u":mm:ss");
  if (clock24) return time;
  return markerFirst ? u"AMPM " + time : time + u" AMPM";
}

TFormatSettings PrepareFormatSettings(const TLocaleQuery& locale) {
  TFormatSettings fs;
  fs.DateSeparator = ReadSeparator(locale, TLocaleItem::DateSeparator, u'/');
  fs.TimeSeparator = ReadSeparator(locale, TLocaleItem::TimeSeparator, u':');

  fs.ShortDateFormat = PrepareShortDateFormat(ReadText(locale, TLocaleItem::ShortDate, DefaultShortDate),
                                              ReadNumber(locale, TLocaleItem::CalendarType, DefaultCalendarType),
                                              locale.PrimaryLanguage(), fs.DateSeparator);
  fs.LongTimeFormat = BuildLongTimeFormat(ReadNumber(locale, TLocaleItem::TimeTwoDigitHour, 0) != 0,
                                          ReadNumber(locale, TLocaleItem::Time24Hour, 0) != 0,
                                          ReadNumber(locale, TLocaleItem::TimeMarkerFirst, 0) != 0);

  fs.TimeAMString = ReadText(locale, TLocaleItem::AMDesignator, u"am");
  fs.TimePMString = ReadText(locale, TLocaleItem::PMDesignator, u"pm");

  for (int month = 0; month < 12; ++month) {
    fs.ShortMonthNames[month] = ReadText(locale, TLocaleItem::AbbrevMonthName1 + month, DefaultShortMonthNames[month]);
    fs.LongMonthNames[month] = ReadText(locale, TLocaleItem::MonthName1 + month, DefaultLongMonthNames[month]);
  }
  // The locale numbers the days from Monday; our arrays start with Sunday.
  for (int day = 0; day < 7; ++day) {
    const int fromMonday = (day + 6) % 7;
    fs.ShortDayNames[day] = ReadText(locale, TLocaleItem::AbbrevDayName1 + fromMonday, DefaultShortDayNames[day]);
    fs.LongDayNames[day] = ReadText(locale, TLocaleItem::DayName1 + fromMonday, DefaultLongDayNames[day]);
  }

  fs.EraText = locale.EraWriter();
  return fs;
}

}  // namespace rtl
