#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WinTestSupport.h"
#include "rtl/Exceptions.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StartUp.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

class Forms : public testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
};

// Its dates are written with ".", so settings left over from it can be told from the user's "/".
const LCID German = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);

}  // namespace

// Run under en-US: the user's default locale writes dates with "/".
TEST_F(Forms, SettingChangeAndTaskbarCreatedReReadTheUsersFormats) {
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  for (UINT message : {static_cast<UINT>(WM_SETTINGCHANGE), taskbarCreated}) {
    SCOPED_TRACE(message);
    // Makes the settings stale first: without the German ones in place, a message that did nothing
    // would pass as well.
    ASSERT_TRUE(SetThreadLocale(German));
    ReadFormatSettings();
    ASSERT_EQ(FormatSettings().DateSeparator, u'.');
    SendMessageW(Application->Handle(), message, 0, reinterpret_cast<LPARAM>(L"intl"));
    // The message also puts the thread's locale back to the user's, since the formats would
    // otherwise be read as German again.
    EXPECT_EQ(GetThreadLocale(), GetUserDefaultLCID());
    EXPECT_EQ(FormatSettings().DateSeparator, u'/');
    EXPECT_EQ(FormatSettings().ShortDateFormat, u"M/d/yyyy");
  }
}

TEST_F(Forms, NoReReadWhenUpdateFormatSettingsIsOff) {
  Application->UpdateFormatSettings = false;
  ASSERT_TRUE(SetThreadLocale(German));
  ReadFormatSettings();
  SendMessageW(Application->Handle(), WM_SETTINGCHANGE, 0, 0);
  EXPECT_EQ(FormatSettings().DateSeparator, u'.');
  // The application object outlives this test, so the switch, the locale and the formats are put
  // back for the tests after it.
  Application->UpdateFormatSettings = true;
  SetThreadLocale(GetUserDefaultLCID());
  ReadFormatSettings();
}

namespace {

// Closes this process's last-chance boxes as they come, keeping their texts.
class TApplicationErrorCloser {
public:
  TApplicationErrorCloser() : thread_([this] { Run(); }) {}
  TApplicationErrorCloser(const TApplicationErrorCloser&) = delete;
  TApplicationErrorCloser& operator=(const TApplicationErrorCloser&) = delete;
  ~TApplicationErrorCloser() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::wstring> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

private:
  static HWND FindBox() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          DWORD pid = 0;
          GetWindowThreadProcessId(w, &pid);
          wchar_t cls[16] = L"", caption[64] = L"";
          GetClassNameW(w, cls, 16);
          // Reads the caption without sending the window a message, so a busy window cannot hold
          // up the search.
          InternalGetWindowText(w, caption, 64);
          if (pid != GetCurrentProcessId() || wcscmp(cls, L"#32770") != 0 || wcscmp(caption, L"Application Error") != 0)
            return TRUE;
          *reinterpret_cast<HWND*>(p) = w;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }
  static std::wstring BoxText(HWND box) {
    std::wstring text;
    EnumChildWindows(
        box,
        [](HWND w, LPARAM p) -> BOOL {
          wchar_t cls[16] = L"", buffer[1024] = L"";
          GetClassNameW(w, cls, 16);
          const int n = InternalGetWindowText(w, buffer, 1024);
          // A static control without text, such as one that shows an icon, is passed over; the
          // first one with text ends the search.
          if (_wcsicmp(cls, L"Static") != 0 || n == 0) return TRUE;
          reinterpret_cast<std::wstring*>(p)->assign(buffer, static_cast<std::size_t>(n));
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
  }
  void Run() {
    while (!stop_) {
      if (HWND box = FindBox()) {
        // The box may still be making its text.
        std::wstring text = BoxText(box);
        // Up to 200 tries 10 ms apart, about two seconds; after that the box is recorded with an
        // empty text.
        for (int i = 0; i < 200 && text.empty(); ++i, Sleep(10)) text = BoxText(box);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          texts_.push_back(text);
        }
        // Posted only once the text is stored, so that a test whose box has returned finds it in
        // Texts(). The wait after it keeps one box from being recorded twice.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        while (!stop_ && IsWindow(box)) Sleep(10);
      }
      Sleep(20);
    }
  }

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::wstring> texts_;
  // Declared last, so that the flag, the mutex and the list exist before Run starts to use them.
  std::thread thread_;
};

// At namespace scope because the steps are plain functions, which can capture nothing.
int stepsRun = 0;

}  // namespace

// At start-up no window is active yet, nor is the application's hidden window made: the box is
// owned by that window all the same, so that it has no taskbar button of its own.
TEST(ErrorBox, WithNoActiveWindowIsOwnedByTheApplicationsHiddenWindow) {
  HWND owner = nullptr, hidden = nullptr;
  bool boxSeen = false;
  // A thread of its own has no active window.
  std::thread([&] {
    TApplication application;
    std::atomic<bool> done{false};
    std::thread closer([&] {
      for (int i = 0; i < 1000 && !done; ++i, Sleep(10)) {
        HWND box = FindWindowW(L"#32770", W(application.Title));
        if (!box) continue;
        DWORD pid = 0;
        GetWindowThreadProcessId(box, &pid);
        if (pid != GetCurrentProcessId()) continue;
        // Read before OK is posted, while the box still exists.
        owner = GetWindow(box, GW_OWNER);
        boxSeen = true;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
      }
    });
    application.HandleException(rtl::EInvalidOperation(u"Диск заполнен"));
    done = true;
    closer.join();
    // Asked for only after the box has closed, so that the test does not itself make the hidden
    // window beforehand.
    hidden = application.Handle();
  }).join();
  ASSERT_TRUE(boxSeen) << "no error box";
  EXPECT_NE(owner, nullptr) << "a box without an owner";
  EXPECT_EQ(owner, hidden);
}

TEST(StartUp, EveryStepRunsInTurnAndTheAnswerIs0) {
  TApplicationErrorCloser closer;
  stepsRun = 0;
  // The digits keep the order: 0 * 10 + 1 = 1, then 1 * 10 + 2 = 12; the steps the other way round
  // would give 21.
  EXPECT_EQ(RunStartUp({[] { stepsRun = stepsRun * 10 + 1; }, [] { stepsRun = stepsRun * 10 + 2; }}), 0);
  EXPECT_EQ(stepsRun, 12);
  EXPECT_TRUE(closer.Texts().empty()) << "a box";
}

TEST(StartUp, AnExceptionOfAnyKindEndsStartUpWithTheApplicationErrorBoxAndExitCode1) {
  struct Case {
    const char* what;
    TStartUpStep failing;
    std::wstring className, message;
  } cases[] = {
      {"ours", [] { throw rtl::EParserError(u"Ошибка в описании"); }, L"EParserError", L"Ошибка в описании."},
      {"out of memory", [] { throw std::bad_alloc(); }, L"EOutOfMemory", L"Out of memory."},
      {"a standard one", [] { throw std::out_of_range("no such form"); }, L"std::out_of_range", L"no such form."},
      {"anything else", [] { throw 42; }, L"int", L"Unknown error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TApplicationErrorCloser closer;
    stepsRun = 0;
    // The failing step stands in the middle: the first leaves 1, and a third that still ran would
    // make it 101.
    EXPECT_EQ(RunStartUp({[] { ++stepsRun; }, c.failing, [] { stepsRun += 100; }}), 1);
    EXPECT_EQ(stepsRun, 1) << "start-up went on after the failing step";
    const std::vector<std::wstring> texts = closer.Texts();
    ASSERT_EQ(texts.size(), 1u) << "not one Application Error box";
    wchar_t where[32];
    // The box gives the place as the address of the step that threw, so the expected text is built
    // from that function's pointer.
    wsprintfW(where, L"%p", reinterpret_cast<const void*>(c.failing));
    EXPECT_EQ(texts[0], L"Exception " + c.className + L" in module test_win_forms.exe at " + where + L".\n" + c.message)
        << Utf8(texts[0]);
  }
}
