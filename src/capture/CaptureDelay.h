#pragma once

#include <cstdint>
#include <string_view>

namespace capture {

// The longest delay whose milliseconds still fit the timer's 32-bit interval.
inline constexpr int MaxCaptureDelay = 4294967;
inline constexpr char16_t DelayRangeMessage[] = u"Задержка должна быть целым числом секунд от 1 до 4294967.";

bool DelayInRange(std::int32_t seconds) noexcept;

// The delay box's text as seconds. Text that is no whole number raises StrToInt's EConvertError;
// a number outside 1..MaxCaptureDelay raises EConvertError with DelayRangeMessage.
int CaptureDelaySeconds(std::u16string_view text);

}  // namespace capture
