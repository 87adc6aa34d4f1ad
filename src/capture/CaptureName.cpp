#include "CaptureName.h"

#include <vector>

#include "rtl/DateTimeFormat.h"
#include "rtl/Text.h"

namespace capture {
namespace {

bool RefusedInFileName(char16_t c) {
  switch (c) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
      return true;
    default:
      return c < 32;
  }
}

}  // namespace

std::u16string CaptureFileName(const rtl::TMoment& m, const rtl::TFormatSettings& fs) {
  const std::u16string date = rtl::FormatDateTime(fs.ShortDateFormat, m, fs);
  std::vector<std::size_t> separators;
  std::u16string time = rtl::FormatDateTime(fs.LongTimeFormat, m, fs, &separators);
  // Only what the separators wrote turns into ".": a digit in the same place stays a digit.
  for (std::size_t at : separators) time[at] = u'.';

  std::u16string name = date + u"." + time + CaptureExtension;
  for (char16_t& c : name)
    if (RefusedInFileName(c)) c = u'-';
  return name;
}

std::u16string NumberedFileName(const std::u16string& name, int n) {
  if (n <= 1) return name;
  const std::size_t dot = name.rfind(u'.');
  const std::size_t at = dot == std::u16string::npos ? name.size() : dot;
  return name.substr(0, at) + u" (" + rtl::IntToStr(n) + u")" + name.substr(at);
}

std::optional<std::u16string> CreateUnderFreeName(const std::u16string& name,
                                                  const std::function<bool(const std::u16string&)>& tryCreate) {
  for (int n = 1; n <= MaxNumberedNames; ++n) {
    std::u16string candidate = NumberedFileName(name, n);
    if (tryCreate(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace capture
