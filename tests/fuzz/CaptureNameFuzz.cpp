// The capture's file name from any regional settings a user can make and any moment the clock
// gives. Input: the moment (year, month, day, hour, minute, second as bytes, the year and the
// milliseconds as 16-bit words), the primary language (16 bits), a 48-bit mask of the items whose
// query answers, then UTF-16LE: the items' texts in the order of Items, each ended by U+0000, and
// last the alternative calendar's era text (its bit in the mask gives the locale an era writer).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "FuzzInput.h"
#include "capture/CaptureName.h"
#include "rtl/DateTimeFormat.h"
#include "rtl/FormatSettings.h"
#include "rtl/Text.h"

namespace {

using I = rtl::TLocaleItem;

constexpr std::size_t MaxItemLength = 80;  // what Windows lets a user set
constexpr std::size_t MaxEraLength = 63;   // what the era writer's buffer holds
constexpr std::size_t EraSlot = 47;

constexpr std::array<I, 9> PlainItems = {I::ShortDate,        I::DateSeparator, I::TimeSeparator,
                                         I::TimeTwoDigitHour, I::Time24Hour,    I::TimeMarkerFirst,
                                         I::AMDesignator,     I::PMDesignator,  I::CalendarType};

I ItemOfSlot(std::size_t slot) {
  if (slot < PlainItems.size()) return PlainItems[slot];
  slot -= PlainItems.size();
  if (slot < 7) return I::DayName1 + static_cast<int>(slot);
  slot -= 7;
  if (slot < 7) return I::AbbrevDayName1 + static_cast<int>(slot);
  slot -= 7;
  if (slot < 12) return I::MonthName1 + static_cast<int>(slot);
  return I::AbbrevMonthName1 + static_cast<int>(slot - 12);
}

// Answers like GetLocaleInfoW: nothing for an item it does not have or whose text and terminator
// do not fit the room asked for.
class TFuzzLocale : public rtl::TLocaleQuery {
public:
  std::map<I, std::u16string> Items;
  int Language = 0;
  bool HasEra = false;
  std::u16string Era;  // empty: the era writer has nothing to say

  std::optional<std::u16string> Item(I item, int capacity) const override {
    const auto it = Items.find(item);
    if (it == Items.end() || static_cast<int>(it->second.size()) + 1 > capacity) return std::nullopt;
    return it->second;
  }
  int PrimaryLanguage() const override { return Language; }
  rtl::TEraWriter EraWriter() const override {
    if (!HasEra) return {};
    return [era = Era](const rtl::TMoment&, char16_t, int) -> std::optional<std::u16string> {
      if (era.empty()) return std::nullopt;
      return era;
    };
  }
};

int DaysInMonth(int year, int month) {
  static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : Days[month - 1];
}

bool RefusedInFileName(char16_t c) {
  return c < 32 || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos;
}

std::u16string Sanitized(std::u16string text) {
  for (char16_t& c : text)
    if (RefusedInFileName(c)) c = u'-';
  return text;
}

std::u16string TwoDigits(int n) { return {static_cast<char16_t>(u'0' + n / 10), static_cast<char16_t>(u'0' + n % 10)}; }

// The time half of the name worked out from its parts, for each of the six time formats.
std::optional<std::u16string> ExpectedTime(const rtl::TMoment& m, const rtl::TFormatSettings& fs) {
  const std::u16string& f = fs.LongTimeFormat;
  const bool markFirst = f.starts_with(u"AMPM ");
  const bool markLast = f.ends_with(u" AMPM");
  const std::u16string clock = f.substr(markFirst ? 5 : 0, f.size() - (markFirst || markLast ? 5 : 0));
  if (clock != u"h:mm:ss" && clock != u"hh:mm:ss") return std::nullopt;
  const bool twelve = markFirst || markLast;
  const int hour = twelve ? (m.Hour % 12 == 0 ? 12 : m.Hour % 12) : m.Hour;
  std::u16string h = TwoDigits(hour);
  if (clock == u"h:mm:ss" && hour < 10) h.erase(0, 1);
  const std::u16string sep = fs.TimeSeparator == u'\0' ? u"" : u".";
  std::u16string time = h + sep + TwoDigits(m.Minute) + sep + TwoDigits(m.Second);
  const std::u16string mark = Sanitized(m.Hour < 12 ? fs.TimeAMString : fs.TimePMString);
  if (markFirst) time = mark + u" " + time;
  if (markLast) time = time + u" " + mark;
  return time;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzInput in(data, size);
  rtl::TMoment m;
  m.Year = 1601 + in.Word() % (30827 - 1601 + 1);
  m.Month = 1 + in.Byte() % 12;
  m.Day = 1 + in.Byte() % DaysInMonth(m.Year, m.Month);
  m.Hour = in.Byte() % 24;
  m.Minute = in.Byte() % 60;
  m.Second = in.Byte() % 60;
  m.Millisecond = in.Word() % 1000;

  TFuzzLocale locale;
  locale.Language = in.Word() & 0x3FF;
  std::uint64_t answers = 0;
  for (int i = 0; i < 6; ++i) answers |= static_cast<std::uint64_t>(in.Byte()) << (8 * i);

  const std::u16string rest = in.RestAsUtf16();
  std::size_t at = 0;
  std::size_t longest = 5;  // the widest number an element writes: a five-digit year
  for (std::size_t slot = 0; slot <= EraSlot && at <= rest.size(); ++slot) {
    const std::size_t end = std::min(rest.find(u'\0', at), rest.size());
    std::u16string text = rest.substr(at, end - at);
    at = end + 1;
    if (!(answers >> slot & 1)) continue;
    text.resize(std::min(text.size(), slot == EraSlot ? MaxEraLength : MaxItemLength));
    longest = std::max(longest, text.size());
    if (slot == EraSlot) locale.Era = text;
    else locale.Items[ItemOfSlot(slot)] = text;
  }
  locale.HasEra = answers >> EraSlot & 1;

  const rtl::TFormatSettings fs = rtl::PrepareFormatSettings(locale);
  const std::size_t pattern = locale.Items.count(I::ShortDate) ? locale.Items[I::ShortDate].size() : 6;
  // Era years turn "yy" into "ee" and "gg" into "ggg": a prepared pattern grows by half at most.
  FUZZ_CHECK(fs.ShortDateFormat.size() <= pattern + pattern / 2);

  const std::u16string name = capture::CaptureFileName(m, fs);
  FUZZ_CHECK(name.size() > std::u16string_view(capture::CaptureExtension).size());
  FUZZ_CHECK(name.ends_with(capture::CaptureExtension));
  FUZZ_CHECK(std::none_of(name.begin(), name.end(), RefusedInFileName));
  // Every element writes at most one of the items or a five-digit number, and takes at least one
  // character of its pattern.
  FUZZ_CHECK(name.size() <= (fs.ShortDateFormat.size() + fs.LongTimeFormat.size()) * longest + 1 + 5);

  // Whatever the date half holds, the time half is the moment's own time.
  const auto time = ExpectedTime(m, fs);
  FUZZ_CHECK(time.has_value());
  FUZZ_CHECK(name.ends_with(u"." + *time + capture::CaptureExtension));
  return 0;
}
