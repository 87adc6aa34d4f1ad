#include "Exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <new>
#include <typeinfo>

#include "Text.h"

namespace rtl {

namespace {

// A C++ exception that is none of ours, under its own type's name.
class EForeign : public Exception {
public:
  EForeign(std::string className, std::u16string message)
      : Exception(std::move(message)), className_(std::move(className)) {}
  const char* ClassName() const noexcept override { return className_.c_str(); }

private:
  std::string className_;
};

std::string TypeName(const std::type_info* type) {
  if (!type) return "Exception";
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                         &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

std::unique_ptr<const EOutOfMemory> outOfMemory;

}  // namespace

void PrepareOutOfMemory() {
  if (!outOfMemory) outOfMemory = std::make_unique<const EOutOfMemory>(u"Out of memory");
}

void HandleCurrentException(const std::function<void(const Exception&)>& handle) {
  try {
    throw;
  } catch (const Exception& e) {
    handle(e);
  } catch (const std::bad_alloc&) {
    if (outOfMemory) handle(*outOfMemory);
    else handle(EOutOfMemory(u"Out of memory"));
  } catch (const std::exception& e) {
    handle(EForeign(TypeName(&typeid(e)), Utf8ToUtf16(e.what())));
  } catch (...) {
    handle(EForeign(TypeName(abi::__cxa_current_exception_type()), u"Unknown error"));
  }
}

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
