#include "Exceptions.h"

#include "Text.h"

namespace rtl {

Exception::Exception(std::u16string message, std::shared_ptr<const Exception> inner)
    : message_(std::move(message)), inner_(std::move(inner)), what_(Utf16ToUtf8(message_)) {}

const char* Exception::what() const noexcept { return what_.c_str(); }

std::u16string Format(std::u16string_view pattern, std::initializer_list<std::u16string_view> args) {
  std::u16string out;
  out.reserve(pattern.size());
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == u's') {
        if (next != args.end()) out += *next++;
        ++i;
        continue;
      }
      if (pattern[i + 1] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

std::u16string WithClosingPeriod(std::u16string text) {
  if (!text.empty() && text.back() > u'.') text += u'.';
  return text;
}

std::u16string ErrorBoxText(const Exception& e) {
  const std::u16string* text = &e.Message();
  for (const Exception* inner = e.InnerException(); inner; inner = inner->InnerException())
    if (!inner->Message().empty()) text = &inner->Message();
  return WithClosingPeriod(*text);
}

}  // namespace rtl
