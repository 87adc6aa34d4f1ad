#pragma once

#include <string>
#include <string_view>

namespace rtl {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

std::u16string IntToStr(long long value);
// Decimal digits with at least `minDigits` digits, zero-filled on the left.
std::u16string ZeroPadded(long long value, int minDigits);

// ASCII-only case mapping: the rules that use it compare Latin letters only.
char16_t AsciiLower(char16_t c) noexcept;
char16_t AsciiUpper(char16_t c) noexcept;

}  // namespace rtl
