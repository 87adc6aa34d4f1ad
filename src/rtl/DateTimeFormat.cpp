#include "DateTimeFormat.h"

#include "Text.h"

namespace rtl {

namespace {

bool IsQuote(char16_t c) noexcept { return c == u'\'' || c == u'"'; }
bool IsLatinLetter(char16_t c) noexcept { return AsciiLower(c) >= u'a' && AsciiLower(c) <= u'z'; }

bool DesignatorAt(std::u16string_view pattern, std::size_t i) noexcept {
  static constexpr char16_t Designator[] = u"ampm";
  if (i + 4 > pattern.size()) return false;
  for (std::size_t k = 0; k < 4; ++k)
    if (AsciiLower(pattern[i + k]) != Designator[k]) return false;
  return true;
}

// Quoted text holds no elements, so an "ampm" between quotation marks does not make a 12-hour clock.
bool HoldsDesignator(std::u16string_view pattern) noexcept {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (IsQuote(pattern[i])) {
      const std::size_t close = pattern.find(pattern[i], i + 1);
      if (close == std::u16string_view::npos) return false;
      i = close;
    } else if (DesignatorAt(pattern, i)) {
      return true;
    }
  }
  return false;
}

std::size_t RunLength(std::u16string_view pattern, std::size_t i) noexcept {
  const char16_t lower = AsciiLower(pattern[i]);
  std::size_t end = i + 1;
  while (end < pattern.size() && AsciiLower(pattern[end]) == lower) ++end;
  return end - i;
}

std::u16string Number(int value, std::size_t count) { return ZeroPadded(value, count >= 2 ? 2 : 1); }

std::u16string Year(int year, std::size_t count) {
  return count <= 2 ? ZeroPadded(year % 100, 2) : ZeroPadded(year, 4);
}

}  // namespace

// Elements of the wider format language that our patterns never hold (c, t, z, ddddd and longer,
// a/p and am/pm) are written as the letters that stand in the pattern.
std::u16string FormatDateTime(std::u16string_view pattern, const TMoment& m, const TFormatSettings& fs,
                              std::vector<std::size_t>* timeSeparators) {
  const bool clock12 = HoldsDesignator(pattern);
  std::u16string out;
  out.reserve(pattern.size() * 2);
  bool afterHour = false;  // the latest letter element was an hour

  for (std::size_t i = 0; i < pattern.size();) {
    const char16_t c = pattern[i];
    if (IsQuote(c)) {
      const std::size_t close = pattern.find(c, i + 1);
      const std::size_t end = close == std::u16string_view::npos ? pattern.size() : close;
      out.append(pattern.substr(i + 1, end - i - 1));
      i = end == pattern.size() ? end : end + 1;
      continue;
    }
    if (c == u'/') {
      if (fs.DateSeparator != u'\0') out += fs.DateSeparator;
      ++i;
      continue;
    }
    if (c == u':') {
      if (fs.TimeSeparator != u'\0') {
        if (timeSeparators) timeSeparators->push_back(out.size());
        out += fs.TimeSeparator;
      }
      ++i;
      continue;
    }
    if (!IsLatinLetter(c)) {
      out += c;
      ++i;
      continue;
    }
    if (DesignatorAt(pattern, i)) {
      out += m.Hour < 12 ? fs.TimeAMString : fs.TimePMString;
      afterHour = false;
      i += 4;
      continue;
    }

    std::size_t count = RunLength(pattern, i);
    bool hour = false;
    switch (AsciiLower(c)) {
      case u'd':
        if (count <= 2) out += Number(m.Day, count);
        else if (count == 3) out += fs.ShortDayNames[DayOfWeek(m)];
        else if (count == 4) out += fs.LongDayNames[DayOfWeek(m)];
        else out.append(pattern.substr(i, count));
        break;
      case u'm':
        if (count <= 2) out += Number(afterHour ? m.Minute : m.Month, count);
        else if (count == 3) out += fs.ShortMonthNames[m.Month - 1];
        else out += fs.LongMonthNames[m.Month - 1];
        break;
      case u'n':
        out += Number(m.Minute, count);
        break;
      case u'y':
        out += Year(m.Year, count);
        break;
      case u'e':
      case u'g': {
        const char16_t letter = static_cast<char16_t>(AsciiLower(c));
        std::optional<std::u16string> era;
        if (fs.EraText) era = fs.EraText(m, letter, static_cast<int>(count));
        if (era) out += *era;
        else if (letter == u'e') out += Year(m.Year, count);
        break;
      }
      case u'h': {
        const int shown = clock12 ? (m.Hour % 12 == 0 ? 12 : m.Hour % 12) : m.Hour;
        out += Number(shown, count);
        hour = true;
        break;
      }
      case u's':
        out += Number(m.Second, count);
        break;
      default:
        // Taken one at a time, so that "ampm" is still found right after a run such as "aa".
        count = 1;
        out += c;
        break;
    }
    afterHour = hour;
    i += count;
  }
  return out;
}

}  // namespace rtl
