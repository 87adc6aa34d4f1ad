#include "SysUtils.h"

#include <vector>

#include "rtl/Exceptions.h"

namespace vcl {

namespace {
rtl::TFormatSettings& Settings() {
  static rtl::TFormatSettings settings = rtl::PrepareFormatSettings(TThreadLocale());
  return settings;
}
}  // namespace

const rtl::TFormatSettings& FormatSettings() { return Settings(); }

void ReadFormatSettings() { Settings() = rtl::PrepareFormatSettings(TThreadLocale()); }

std::u16string SysErrorMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (length != 0 && buffer) text.assign(reinterpret_cast<const char16_t*>(buffer), length);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
  return text;
}

std::u16string SystemFailureText(DWORD code) {
  std::u16string text = code != 0 ? SysErrorMessage(code) : std::u16string();
  return text.empty() ? std::u16string(rtl::messages::OutOfResources) : text;
}

void RaiseOutOfResources() { throw rtl::EOutOfResources(SystemFailureText(GetLastError())); }

std::u16string LowerCase(std::u16string_view text) {
  if (text.empty()) return {};
  const auto* source = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  const int needed = LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, source, length, nullptr, 0);
  if (needed <= 0) return std::u16string(text);
  std::u16string lower(static_cast<std::size_t>(needed), u'\0');
  auto* target = reinterpret_cast<wchar_t*>(lower.data());
  const int n = LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, source, length, target, needed);
  if (n <= 0) return std::u16string(text);
  lower.resize(static_cast<std::size_t>(n));
  return lower;
}

std::u16string ExpandFileName(const std::u16string& name) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetFullPathNameW(W(name), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return name;
    if (n < buffer.size()) return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), n);
    buffer.resize(n);
  }
}

std::optional<std::u16string> TThreadLocale::Item(rtl::TLocaleItem item, int capacity) const {
  std::vector<wchar_t> buffer(static_cast<std::size_t>(capacity));
  const int n = GetLocaleInfoW(locale_, static_cast<LCTYPE>(item), buffer.data(), capacity);
  if (n <= 0) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), static_cast<std::size_t>(n - 1));
}

int TThreadLocale::PrimaryLanguage() const { return PRIMARYLANGID(LANGIDFROMLCID(locale_)); }

rtl::TEraWriter TThreadLocale::EraWriter() const {
  const LCID locale = locale_;
  return [locale](const rtl::TMoment& m, char16_t letter, int count) -> std::optional<std::u16string> {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(m.Year);
    st.wMonth = static_cast<WORD>(m.Month);
    st.wDay = static_cast<WORD>(m.Day);
    st.wDayOfWeek = static_cast<WORD>(rtl::DayOfWeek(m));
    const wchar_t* picture = (letter == u'g' || letter == u'G') ? L"gg" : (count >= 2 ? L"yy" : L"y");
    wchar_t buffer[64];
    const int n = GetDateFormatW(locale, DATE_USE_ALT_CALENDAR, &st, picture, buffer, 64);
    if (n <= 0) return std::nullopt;
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(n - 1));
  };
}

rtl::TMoment Now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return rtl::TMoment{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

}  // namespace vcl
