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

// Lower case for the letters of the Latin, Greek and Cyrillic blocks; other characters as they are.
char16_t LowerLetter(char16_t c) noexcept;

// The application's title from the executable's path: the file name without its folder, cut
// before its first ".", every character after the first in lower case (SHOT.V2.EXE gives Shot).
std::u16string TitleFromExeName(std::u16string_view exePath);

}  // namespace rtl
