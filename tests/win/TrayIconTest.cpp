#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "rtl/Exceptions.h"
#include "vcl/ExtCtrls.h"

using namespace vcl;

namespace {

// The icons on show in the notification area. Wine without a system tray on the X display has
// a small window of its own for them, each icon a child window of it.
int IconsShown() {
  std::vector<HWND> trays;
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        wchar_t name[64];
        if (GetClassNameW(h, name, 64) && std::wstring(name) == L"__winex11_standalone_tray" && IsWindowVisible(h))
          reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&trays));
  int icons = 0;
  for (HWND tray : trays)
    EnumChildWindows(
        tray,
        [](HWND h, LPARAM p) -> BOOL {
          wchar_t name[64];
          if (GetClassNameW(h, name, 64) && std::wstring(name) == L"__winex11_tray_icon" && IsWindowVisible(h))
            ++*reinterpret_cast<int*>(p);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&icons));
  return icons;
}

// What a shell that lost its icons has done: the icon is gone, and the component was not told.
bool ShellForgets(TTrayIcon& icon) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = icon.Handle();
  data.uID = TTrayIcon::IconId;
  return Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
}

// A shell that has just started and takes no icon. Shell_NotifyIcon hands every request to the
// first top-level window of the class "Shell_TrayWnd" (WM_COPYDATA) and reports its answer: a
// topmost one of ours comes before the real shell's, and answers no.
class TRefusingShell {
public:
  TRefusingShell() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Shell_TrayWnd";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, wc.hInstance, nullptr);
    requests_ = 0;
  }
  TRefusingShell(const TRefusingShell&) = delete;
  TRefusingShell& operator=(const TRefusingShell&) = delete;
  ~TRefusingShell() {
    if (window_) DestroyWindow(window_);
  }
  // Whether the requests come here rather than to the real shell.
  bool InCharge() const { return window_ && FindWindowW(L"Shell_TrayWnd", nullptr) == window_; }
  int Requests() const { return requests_; }

private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
      ++requests_;
      return FALSE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  static inline int requests_ = 0;
  HWND window_ = nullptr;
};

}  // namespace

TEST(TrayIcon, ShowsAndRemovesOneIcon) {
  TTrayIcon icon;
  EXPECT_FALSE(icon.Visible());
  EXPECT_EQ(IconsShown(), 0);
  icon.SetVisible(true);
  EXPECT_TRUE(icon.Visible());
  EXPECT_TRUE(icon.InShell());
  EXPECT_EQ(IconsShown(), 1);
  icon.SetVisible(true);
  EXPECT_EQ(IconsShown(), 1) << "showing a shown icon adds no second one";
  icon.SetVisible(false);
  EXPECT_FALSE(icon.Visible());
  EXPECT_FALSE(icon.InShell());
  EXPECT_EQ(IconsShown(), 0);
}

TEST(TrayIcon, AFailedRemovalRaisesOnceTheIconCountsAsHidden) {
  TTrayIcon icon;
  icon.SetVisible(true);
  ASSERT_TRUE(ShellForgets(icon));
  if (ExpectThrows<rtl::EOutOfResources>([&] { icon.SetVisible(false); }, u"Cannot remove shell notification icon",
                                         "no error")) {
    EXPECT_FALSE(icon.Visible());
  }
  EXPECT_FALSE(icon.Visible());
  EXPECT_NO_THROW(icon.SetVisible(false)) << "hidden already: nothing to remove";
}

// The shell refuses an icon it holds already for the same window and number.
TEST(TrayIcon, TheShellsRefusalIsKeptNotRaised) {
  TTrayIcon icon;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = icon.Handle();
  data.uID = TTrayIcon::IconId;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  EXPECT_NO_THROW(icon.SetVisible(true));
  EXPECT_TRUE(icon.Visible());
  EXPECT_FALSE(icon.InShell());
  EXPECT_NO_THROW(icon.SetVisible(false)) << "an icon the shell never took is no failed removal";
  EXPECT_EQ(IconsShown(), 0);
}

// A broadcast reaches top-level windows only, so this also shows that the icon's window is one.
TEST(TrayIcon, TheShellsAnnouncementAddsTheIconAgainWhileItIsShown) {
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  TTrayIcon icon;
  icon.SetVisible(true);
  ASSERT_TRUE(ShellForgets(icon));
  ASSERT_EQ(IconsShown(), 0);
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, taskbarCreated, 0, 0));
  EXPECT_TRUE(PumpUntil([] { return IconsShown() == 1; }));
  EXPECT_TRUE(icon.InShell());

  // Announced while the icon is still there (as after a change of dpi): still one icon.
  SendMessageW(icon.Handle(), taskbarCreated, 0, 0);
  EXPECT_EQ(IconsShown(), 1);
  EXPECT_TRUE(icon.InShell());

  icon.SetVisible(false);
  SendMessageW(icon.Handle(), taskbarCreated, 0, 0);
  EXPECT_EQ(IconsShown(), 0) << "a hidden icon stays hidden";
  EXPECT_FALSE(icon.Visible());
}

// The shell restarts and its new self refuses the icon: neither it nor, with the window away, a
// taskbar button is there any more. The component counts as hidden and says so, once.
TEST(TrayIcon, AShellThatComesBackRefusingTheIconLeavesItHiddenAndSaysSo) {
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  TTrayIcon icon;
  int refusals = 0;
  icon.OnShellRefused = [&](TObject* sender) {
    EXPECT_EQ(sender, &icon);
    EXPECT_FALSE(icon.Visible()) << "told before it counts as hidden";
    EXPECT_FALSE(icon.InShell());
    ++refusals;
  };
  icon.SetVisible(true);
  ASSERT_TRUE(icon.InShell());
  ASSERT_TRUE(ShellForgets(icon));  // the old shell went with its icons
  {
    TRefusingShell shell;
    ASSERT_TRUE(shell.InCharge()) << "the real shell would still answer";
    SendMessageW(icon.Handle(), taskbarCreated, 0, 0);
    EXPECT_GE(shell.Requests(), 1) << "the icon was not offered to the new shell";
    EXPECT_FALSE(icon.Visible());
    EXPECT_FALSE(icon.InShell());
    EXPECT_EQ(refusals, 1);

    const int offered = shell.Requests();
    SendMessageW(icon.Handle(), taskbarCreated, 0, 0);
    EXPECT_EQ(shell.Requests(), offered) << "a hidden icon is offered again";
    EXPECT_EQ(refusals, 1) << "told twice";
  }
  EXPECT_EQ(IconsShown(), 0);
  EXPECT_NO_THROW(icon.SetVisible(false)) << "hidden already: nothing to remove";

  // A shell that takes the icon again tells nothing.
  icon.SetVisible(true);
  ASSERT_TRUE(ShellForgets(icon));
  SendMessageW(icon.Handle(), taskbarCreated, 0, 0);
  EXPECT_TRUE(icon.Visible());
  EXPECT_TRUE(icon.InShell());
  EXPECT_EQ(IconsShown(), 1);
  EXPECT_EQ(refusals, 1);
}

TEST(TrayIcon, ClicksAreALeftPressAndTheNextLeftRelease) {
  struct Case {
    const char* what;
    std::vector<UINT> reports;
    int clicks;
  } cases[] = {
      {"left click", {WM_LBUTTONDOWN, WM_LBUTTONUP}, 1},
      {"double click", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, 1},
      {"right click", {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP}, 0},
      {"middle click", {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_MBUTTONUP}, 0},
      {"movement", {WM_MOUSEMOVE, WM_MOUSEMOVE}, 0},
      {"movement while pressed", {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}, 1},
      {"the shell's newer reports", {WM_LBUTTONDOWN, NIN_SELECT, WM_CONTEXTMENU, NIN_KEYSELECT}, 0},
  };
  for (const auto& c : cases) {
    TTrayIcon icon;
    int clicks = 0;
    icon.OnClick = [&](TObject* sender) {
      EXPECT_EQ(sender, &icon);
      ++clicks;
    };
    icon.SetVisible(true);
    for (UINT report : c.reports) SendMessageW(icon.Handle(), TTrayIcon::CallbackMessage, TTrayIcon::IconId, report);
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }
}

TEST(TrayIcon, AnIconShownAnewForgetsAPressOnTheOldOne) {
  TTrayIcon icon;
  int clicks = 0;
  icon.OnClick = [&](TObject*) { ++clicks; };
  icon.SetVisible(true);
  SendMessageW(icon.Handle(), TTrayIcon::CallbackMessage, TTrayIcon::IconId, WM_LBUTTONDOWN);
  icon.SetVisible(false);
  icon.SetVisible(true);
  SendMessageW(icon.Handle(), TTrayIcon::CallbackMessage, TTrayIcon::IconId, WM_LBUTTONUP);
  EXPECT_EQ(clicks, 0);
}

TEST(TrayIcon, TheEndOfTheSessionRemovesTheIconOnlyOnceItEnds) {
  TTrayIcon icon;
  icon.SetVisible(true);
  EXPECT_NE(SendMessageW(icon.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 0) << "does not object";
  EXPECT_EQ(IconsShown(), 1) << "the end may still be called off";
  SendMessageW(icon.Handle(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_EQ(IconsShown(), 1) << "called off";
  EXPECT_TRUE(icon.Visible());
  SendMessageW(icon.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_EQ(IconsShown(), 0);
  EXPECT_FALSE(icon.Visible());
}
