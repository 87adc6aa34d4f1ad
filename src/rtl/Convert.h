#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rtl {

// Text to a signed 32-bit whole number: optional leading blanks, an optional sign, then decimal
// digits within the signed range, or hexadecimal digits after "$", "x", "X", "0x" or "0X" that fit
// in 32 bits, taken as two's complement. Nothing may follow.
std::optional<std::int32_t> TryStrToInt(std::u16string_view text);
// The same, raising EConvertError "''%s'' is not a valid integer value" when the text is refused.
std::int32_t StrToInt(std::u16string_view text);

}  // namespace rtl
