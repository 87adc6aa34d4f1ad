#include <gtest/gtest.h>

#include <functional>

#include "WinTestSupport.h"
#include "rtl/Exceptions.h"
#include "rtl/Text.h"
#include "vcl/Classes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Shell.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

using namespace vcl;

TEST(SysErrorMessage, SystemTextWithoutTrailingStopOrLineBreak) {
  const std::u16string text = SysErrorMessage(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), u'.');
  EXPECT_NE(text.back(), u'\n');
  EXPECT_EQ(text.find(u'\r'), std::u16string::npos);
}

TEST(LowerCase, EveryLetterWithALowerCaseGetsIt) {
  struct Case {
    const char16_t* text;
    const char16_t* lower;
  } cases[] = {
      {u"SHOT", u"shot"},
      {u"ŁÓDŹ", u"łódź"},
      {u"ĀĘŇŠŽŸ", u"āęňšžÿ"},
      {u"ÉÇÀÑÅÆØ", u"éçàñåæø"},
      {u"КАДРИЛОН", u"кадрилон"},
      {u"ЁЖЯЎЇЄЃ", u"ёжяўїєѓ"},
      {u"ҐҚӘӨҮ", u"ґқәөү"},
      {u"ΑΒΓΔΩΆΈΪ", u"αβγδωάέϊ"},
      {u"ԱԲԳ", u"աբգ"},
      {u"ქართ", u"ქართ"},
      {u"mixed Ж ж 7 × ½ ", u"mixed ж ж 7 × ½ "},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(std::u16string(c.text)));
    EXPECT_EQ(LowerCase(c.text), c.lower) << Utf8(LowerCase(c.text));
  }
  // A letter beyond the Basic Multilingual Plane stays one whole pair, lowered or not.
  const std::u16string deseret = LowerCase(u"\U00010400");
  EXPECT_TRUE(deseret == u"\U00010400" || deseret == u"\U00010428") << Utf8(deseret);
}

TEST(LowerCase, GivesTheApplicationTitle) {
  struct Case {
    const char16_t* path;
    const char16_t* title;
  } cases[] = {
      {u"C:\\ŁÓDŹ.EXE", u"Łódź"},
      {u"C:\\Tools\\SHOT.V2.EXE", u"Shot"},
      {u"Z:\\КАДРИЛОН.EXE", u"Кадрилон"},
      {u"Z:\\ΑΘΗΝΑ.EXE", u"Αθηνα"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rtl::TitleFromExeName(c.path, LowerCase), c.title) << Utf8(std::u16string(c.path));
}

TEST(SystemFailureText, TheSystemsTextOrOutOfResourcesWhenThereIsNone) {
  EXPECT_EQ(SystemFailureText(0), u"Out of system resources");
  EXPECT_EQ(SystemFailureText(0x2000FFFF), u"Out of system resources") << "a code the system has no text for";
  EXPECT_EQ(SystemFailureText(ERROR_ACCESS_DENIED), SysErrorMessage(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SystemFailureText(ERROR_NOT_ENOUGH_MEMORY), SysErrorMessage(ERROR_NOT_ENOUGH_MEMORY));
  ASSERT_NE(SysErrorMessage(0), u"") << "the system's text for success is what must never be told";
  ExpectThrows<rtl::EFCreateError>([] { RaiseFCreateError(u"C:\\x.jpeg", 0); },
                                   u"Cannot create file \"C:\\x.jpeg\". Out of system resources");
}

namespace {

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// Refuses every window of one class made on this thread meanwhile, as a CBT hook may (a nonzero
// answer to HCBT_CREATEWND prevents the window), and those of a class of its own that shows what
// last error the system leaves for such a refusal.
class TRefusedWindows {
public:
  explicit TRefusedWindows(const wchar_t* className) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = Probe;
    RegisterClassW(&wc);
    refused_ = className;
    hook_ = SetWindowsHookExW(WH_CBT, &Proc, nullptr, GetCurrentThreadId());
  }
  TRefusedWindows(const TRefusedWindows&) = delete;
  TRefusedWindows& operator=(const TRefusedWindows&) = delete;
  ~TRefusedWindows() {
    if (hook_) UnhookWindowsHookEx(hook_);
    refused_ = nullptr;
  }
  explicit operator bool() const { return hook_ != nullptr; }

  // What the system leaves as the last error for a refused window: the text of a true report.
  std::u16string TruthfulText() const {
    SetLastError(0);
    HWND w = CreateWindowExW(0, Probe, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    const DWORD code = GetLastError();
    if (w) DestroyWindow(w);
    EXPECT_EQ(w, nullptr) << "the hook did not refuse the window";
    const std::u16string text = code ? SysErrorMessage(code) : std::u16string();
    return text.empty() ? std::u16string(u"Out of system resources") : text;
  }

private:
  static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && refused_) {
      const wchar_t* name = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->lpszClass;
      if (!IS_INTRESOURCE(name) && (_wcsicmp(name, refused_) == 0 || _wcsicmp(name, Probe) == 0)) return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static constexpr const wchar_t* Probe = L"KdlTestRefusalProbe";
  static inline const wchar_t* refused_ = nullptr;
  HHOOK hook_ = nullptr;
};

}  // namespace

// A window the system refuses tells its own failure, never an older one's: the tray icon's window
// after its class was already there (the registration's "already exists" is no failure), the
// application's window after an older failure, and an edit box likewise.
TEST(RefusedWindow, TellsItsOwnFailureNotAnOlderOne) {
  { TTrayIcon first; }  // the icon's window class is there from now on
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KdlTestParent";
  RegisterClassW(&wc);
  HWND parent =
      CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(parent, nullptr);
  struct Case {
    const char* what;
    const wchar_t* className;
    std::function<void()> make;
  } cases[] = {
      {"the tray icon's window", L"KdlTrayIcon",
       [] {
         // Made at the icon's first add; without it the icon stays hidden.
         TTrayIcon icon;
         try {
           icon.SetVisible(true);
         } catch (...) {
           EXPECT_FALSE(icon.Visible());
           throw;
         }
       }},
      {"the application's window", L"KdlApplication",
       [] {
         TApplication application;
         application.Initialize();
         application.Handle();
       }},
      {"an edit box", L"EDIT",
       [parent] {
         TEdit edit;
         edit.ParentFont = false;
         edit.Width = 20;
         edit.Height = 10;
         edit.CreateHandle(parent);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRefusedWindows refused(c.className);
    ASSERT_TRUE(refused);
    const std::u16string truth = refused.TruthfulText();
    SetLastError(ERROR_ACCESS_DENIED);  // an older failure's
    if (const auto message = ExpectThrows<rtl::EOutOfResources>(c.make, truth, "the window was made")) {
      EXPECT_NE(*message, SysErrorMessage(0)) << "a failure told as a success";
    }
  }
  DestroyWindow(parent);
}
