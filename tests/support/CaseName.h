#pragma once

// The name generator for parameterised tests: each case is listed (by gtest and by CTest) under
// what it is, so that a failure names its case instead of the bytes of its parameter.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>

namespace case_name {

// Letters and digits of ASCII stay, every other ASCII run becomes one underscore, quotes go, and
// any other character becomes u and its code in hex: the characters a test name may hold.
inline void Append(std::string& name, char32_t c) {
  if ((c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
    name += static_cast<char>(c);
  } else if (c == U'"' || c == U'\'') {
    return;
  } else if (c < 0x80) {
    if (!name.empty() && name.back() != '_') name += '_';
  } else {
    char hex[16];
    std::snprintf(hex, sizeof hex, "u%04X", static_cast<unsigned>(c));
    name += hex;
  }
}

inline std::string FromUtf8(const std::string& text) {
  std::string name;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length && i + k < text.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    Append(name, c);
    i += static_cast<std::size_t>(length);
  }
  return name;
}

inline std::string FromUtf16(const std::u16string& text) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    Append(name, c);
  }
  return name;
}

}  // namespace case_name

// For INSTANTIATE_TEST_SUITE_P's last argument: the case's index (which keeps names apart), then
// the parameter as its PrintTo writes it (a text parameter: the text itself).
struct CaseName {
  template <typename T>
  std::string operator()(const testing::TestParamInfo<T>& info) const {
    std::string what;
    if constexpr (std::is_same_v<T, std::u16string>) what = case_name::FromUtf16(info.param);
    else what = case_name::FromUtf8(testing::PrintToString(info.param));
    while (!what.empty() && what.back() == '_') what.pop_back();
    return std::to_string(info.index) + (what.empty() || what.front() == '_' ? "" : "_") + what;
  }
};
