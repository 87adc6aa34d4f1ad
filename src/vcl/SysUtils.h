#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "rtl/Exceptions.h"
#include "rtl/FormatSettings.h"
#include "rtl/Moment.h"

namespace vcl {

// The system's text for an error code, without the line break and full stop it ends with.
std::u16string SysErrorMessage(DWORD code);
// What to tell of a failed call from the error code it left: the system's text, or "Out of system
// resources" when it left none (0) or the system has no text for it. The code is only the call's
// own when the last error was cleared right before the call.
std::u16string SystemFailureText(DWORD code);

// Raises EOutOfResources with SystemFailureText of the last error.
[[noreturn]] void RaiseOutOfResources();

// Runs `call` with the last error cleared and answers what it answers; an answer that tests false
// raises E with `prefix` and the system's text for the error the call left, or "Out of system
// resources" when it left none.
template <typename E = rtl::EOutOfResources, typename F>
auto SystemCall(F&& call, std::u16string_view prefix = {}) {
  SetLastError(0);
  auto result = call();
  if (!result) {
    const DWORD code = GetLastError();
    throw E(std::u16string(prefix) + SystemFailureText(code));
  }
  return result;
}

// `text` in lower case by the system's invariant casing (the file system's rules, as for the names
// of files), surrogate pairs included; the text as it is when the system cannot map it.
std::u16string LowerCase(std::u16string_view text);

// `name` made absolute against the current directory, as the system resolves it.
std::u16string ExpandFileName(const std::u16string& name);

inline const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline std::u16string U(const wchar_t* s) { return reinterpret_cast<const char16_t*>(s); }

// The locale of the calling thread, read with GetLocaleInfoW.
class TThreadLocale : public rtl::TLocaleQuery {
public:
  explicit TThreadLocale(LCID locale = GetThreadLocale()) : locale_(locale) {}
  std::optional<std::u16string> Item(rtl::TLocaleItem item, int capacity) const override;
  int PrimaryLanguage() const override;
  rtl::TEraWriter EraWriter() const override;

private:
  LCID locale_;
};

// The process's format settings, read from the thread's locale on first use and again by
// ReadFormatSettings when the system announces a change.
const rtl::TFormatSettings& FormatSettings();
void ReadFormatSettings();

// The local clock now.
rtl::TMoment Now();

}  // namespace vcl
