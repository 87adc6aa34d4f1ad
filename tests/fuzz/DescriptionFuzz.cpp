// The window description parser on any bytes: read as UTF-8 the way the program reads its
// resources, and the same bytes taken as UTF-16LE. A refusal must be an EParserError that names a
// line of the text; a description it accepts must hold only what the grammar allows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "rtl/Description.h"
#include "rtl/Exceptions.h"
#include "rtl/Text.h"

namespace {

constexpr char16_t Source[] = u"fuzz.dfm";

bool IsNameStart(char16_t c) { return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9'); }

bool IsName(std::u16string_view name) {
  return !name.empty() && IsNameStart(name.front()) && std::all_of(name.begin(), name.end(), IsNameChar);
}

bool IsPropertyName(std::u16string_view name) {
  for (;;) {
    const std::size_t dot = name.find(u'.');
    if (!IsName(name.substr(0, dot))) return false;
    if (dot == std::u16string_view::npos) return true;
    name.remove_prefix(dot + 1);
  }
}

void CheckObject(const rtl::TDescription& d, int firstLine, int lines) {
  FUZZ_CHECK(IsName(d.Name) && IsName(d.ClassName));
  FUZZ_CHECK(d.Line >= firstLine && d.Line <= lines);
  for (std::size_t i = 0; i < d.Properties.size(); ++i) {
    const auto& [name, value] = d.Properties[i];
    FUZZ_CHECK(IsPropertyName(name));
    FUZZ_CHECK(value.Line >= d.Line && value.Line <= lines);
    for (std::size_t k = 0; k < i; ++k) FUZZ_CHECK(d.Properties[k].first != name);
    switch (value.Kind) {
      case rtl::TDescriptionValue::TKind::Integer:
        FUZZ_CHECK(value.Integer >= -0x7FFFFFFFll && value.Integer <= 0x7FFFFFFFll);
        break;
      case rtl::TDescriptionValue::TKind::Text:
        FUZZ_CHECK(value.Text.find(u'\n') == std::u16string::npos);
        break;
      case rtl::TDescriptionValue::TKind::Name:
        FUZZ_CHECK(IsName(value.Text));
        break;
    }
  }
  for (const auto& child : d.Children) CheckObject(child, d.Line, lines);
}

void Parse(std::u16string_view text) {
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), u'\n'));
  try {
    CheckObject(rtl::ParseDescription(text, Source), 1, lines);
  } catch (const rtl::EParserError& e) {
    static constexpr std::u16string_view Lead = u"Ошибка в описании окна fuzz.dfm, строка ";
    const std::u16string& m = e.Message();
    FUZZ_CHECK(m.starts_with(Lead));
    std::size_t i = Lead.size();
    long long line = 0;
    while (i < m.size() && m[i] >= u'0' && m[i] <= u'9' && line <= lines) line = line * 10 + (m[i++] - u'0');
    FUZZ_CHECK(i < m.size() && m[i] == u':');
    FUZZ_CHECK(line >= 1 && line <= lines);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string fromUtf8 = rtl::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(fromUtf8.size() <= size);
  Parse(fromUtf8);
  TFuzzInput in(data, size);
  Parse(in.RestAsUtf16());
  return 0;
}
