#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Moment.h"

namespace rtl {

// Locale items by their Win32 LCTYPE numbers, so the Windows query passes them straight through.
enum class TLocaleItem : std::uint32_t {
  ShortDate = 0x1F,          // LOCALE_SSHORTDATE
  DateSeparator = 0x1D,      // LOCALE_SDATE
  TimeSeparator = 0x1E,      // LOCALE_STIME
  TimeTwoDigitHour = 0x25,   // LOCALE_ITLZERO
  Time24Hour = 0x23,         // LOCALE_ITIME
  TimeMarkerFirst = 0x1005,  // LOCALE_ITIMEMARKPOSN
  AMDesignator = 0x28,       // LOCALE_S1159
  PMDesignator = 0x29,       // LOCALE_S2359
  CalendarType = 0x1009,     // LOCALE_ICALENDARTYPE
  DayName1 = 0x2A,           // LOCALE_SDAYNAME1 (Monday) .. +6 (Sunday)
  AbbrevDayName1 = 0x31,     // LOCALE_SABBREVDAYNAME1 (Monday) .. +6 (Sunday)
  MonthName1 = 0x38,         // LOCALE_SMONTHNAME1 (January) .. +11
  AbbrevMonthName1 = 0x44,   // LOCALE_SABBREVMONTHNAME1 (January) .. +11
};

inline TLocaleItem operator+(TLocaleItem item, int offset) {
  return static_cast<TLocaleItem>(static_cast<std::uint32_t>(item) + static_cast<std::uint32_t>(offset));
}

// Room, in UTF-16 units with the terminator, that each item is read with.
inline constexpr int SeparatorCapacity = 2;  // one character: a longer separator fails the query
inline constexpr int ItemCapacity = 256;

// Primary language identifiers (the low 10 bits of a locale identifier) that the rules name.
inline constexpr int LangChinese = 0x04;
inline constexpr int LangJapanese = 0x11;
inline constexpr int LangKorean = 0x12;

// Writes an era element (`letter` 'e' or 'g', `count` letters long) as the locale's alternative
// calendar writes it; nullopt when the locale has nothing to say.
using TEraWriter = std::function<std::optional<std::u16string>(const TMoment&, char16_t letter, int count)>;

// What the format settings are prepared from: the thread's locale on Windows, a table in tests.
class TLocaleQuery {
public:
  virtual ~TLocaleQuery() = default;
  // The item's text as GetLocaleInfoW gives it into a buffer of `capacity` units (terminator
  // included); nullopt when the query fails, also when the text does not fit.
  virtual std::optional<std::u16string> Item(TLocaleItem item, int capacity) const = 0;
  // Primary language of the locale read (LangChinese, ...).
  virtual int PrimaryLanguage() const = 0;
  // The locale's alternative calendar, if it has one worth asking.
  virtual TEraWriter EraWriter() const { return {}; }
};

// The process's date and time formats. Separators are single characters; the null character
// stands for a separator the locale gives as empty, and writes nothing.
struct TFormatSettings {
  std::u16string ShortDateFormat;
  std::u16string LongTimeFormat;
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
  std::u16string TimeAMString = u"am";
  std::u16string TimePMString = u"pm";
  std::array<std::u16string, 12> ShortMonthNames;  // [0] is January
  std::array<std::u16string, 12> LongMonthNames;
  std::array<std::u16string, 7> ShortDayNames;  // [0] is Sunday
  std::array<std::u16string, 7> LongDayNames;
  TEraWriter EraText;  // empty: no alternative calendar
};

// Reads every field from the locale; an item whose query fails keeps its default.
TFormatSettings PrepareFormatSettings(const TLocaleQuery& locale);

// The short date pattern as the locale gives it, made ready for writing: era years for the era
// calendars (3, 4, 5), no era names for Chinese, Japanese and Korean otherwise, and the date
// separator turned back into "/".
std::u16string PrepareShortDateFormat(std::u16string pattern, int calendarType, int primaryLanguage,
                                      char16_t dateSeparator);

// "h:mm:ss" and its variants from the three time items.
std::u16string BuildLongTimeFormat(bool twoDigitHour, bool clock24, bool markerFirst);

}  // namespace rtl
