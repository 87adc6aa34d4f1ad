#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rtl {

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

std::u16string IntToStr(long long value);
// Decimal digits with at least `minDigits` digits, zero-filled on the left.
std::u16string ZeroPadded(long long value, int minDigits);

// ASCII-only case mapping: the rules that use it compare Latin letters only.
char16_t AsciiLower(char16_t c) noexcept;
char16_t AsciiUpper(char16_t c) noexcept;

// A whole text in lower case, every letter that has a lower case turned to it, as the system's
// casing tables say; on Windows, vcl::LowerCase.
using TLowerCase = std::function<std::u16string(std::u16string_view)>;

// The application's title from the executable's path: the file name without its folder, cut
// before its first ".", every character after the first in lower case (SHOT.V2.EXE gives Shot).
// A first character outside the Basic Multilingual Plane is its whole surrogate pair.
std::u16string TitleFromExeName(std::u16string_view exePath, const TLowerCase& lowerCase);

}  // namespace rtl
