// The delay box's text through the text-to-integer conversion and the delay rule, checked against
// a reference reading of the same grammar written another way (by digit strings, not arithmetic).
// Input: a first byte that is even for text given one byte a character, odd for UTF-16LE; then
// the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "capture/CaptureDelay.h"
#include "rtl/Convert.h"
#include "rtl/Exceptions.h"

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

std::u16string_view WithoutLeadingZeros(std::u16string_view digits) {
  while (digits.size() > 1 && digits.front() == u'0') digits.remove_prefix(1);
  return digits;
}

// Optional blanks, an optional sign, then decimal digits within the signed 32-bit range, or
// hexadecimal digits after "$", "x", "X", "0x", "0X" that fit 32 bits as two's complement.
std::optional<std::int32_t> Reference(std::u16string_view text) {
  const std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  const bool negative = text.starts_with(u'-');
  if (negative || text.starts_with(u'+')) text.remove_prefix(1);

  std::size_t prefix = 0;
  if (text.starts_with(u'$') || text.starts_with(u'x') || text.starts_with(u'X')) prefix = 1;
  else if (text.starts_with(u"0x") || text.starts_with(u"0X")) prefix = 2;
  const std::u16string_view digits = text.substr(prefix);
  if (digits.empty()) return std::nullopt;

  if (prefix != 0) {
    for (const char16_t c : digits)
      if (!IsHexDigit(c)) return std::nullopt;
    const std::u16string_view significant = WithoutLeadingZeros(digits);
    if (significant.size() > 8) return std::nullopt;
    std::uint32_t bits = 0;
    for (const char16_t c : significant)
      bits = bits << 4 | static_cast<std::uint32_t>(IsDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10);
    if (negative) bits = ~bits + 1;
    return static_cast<std::int32_t>(bits);
  }

  for (const char16_t c : digits)
    if (!IsDigit(c)) return std::nullopt;
  const std::u16string_view significant = WithoutLeadingZeros(digits);
  const std::u16string_view limit = negative ? u"2147483648" : u"2147483647";
  if (significant.size() > limit.size() || (significant.size() == limit.size() && significant > limit))
    return std::nullopt;
  std::int64_t magnitude = 0;
  for (const char16_t c : significant) magnitude = magnitude * 10 + (c - u'0');
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzInput in(data, size);
  std::u16string text;
  if (in.Byte() % 2 == 0)
    while (in.Left() != 0) text += static_cast<char16_t>(in.Byte());
  else text = in.RestAsUtf16();

  const std::optional<std::int32_t> expected = Reference(text);
  FUZZ_CHECK(rtl::TryStrToInt(text) == expected);
  const std::u16string refusal = rtl::Format(rtl::messages::InvalidInteger, {text});
  try {
    const std::int32_t value = rtl::StrToInt(text);
    FUZZ_CHECK(expected && value == *expected);
  } catch (const rtl::EConvertError& e) {
    FUZZ_CHECK(!expected && e.Message() == refusal);
  }

  const bool inRange = expected && *expected >= 1 && *expected <= capture::MaxCaptureDelay;
  try {
    const int seconds = capture::CaptureDelaySeconds(text);
    FUZZ_CHECK(inRange && seconds == *expected);
    // The timer is given the delay in milliseconds, 32 bits wide.
    FUZZ_CHECK(static_cast<std::uint64_t>(seconds) * 1000u <= 0xFFFFFFFFu);
  } catch (const rtl::EConvertError& e) {
    FUZZ_CHECK(!inRange);
    FUZZ_CHECK(e.Message() == (expected ? std::u16string(capture::DelayRangeMessage) : refusal));
  }
  return 0;
}
