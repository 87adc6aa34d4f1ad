// The class library's own calls made to fail (the fault library patches this executable's import
// table): each failure leaves a state from which the next try works, and nothing that the user
// needs (a running timer, a shown window, a label to click, the shell) is lost to it.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <iterator>
#include <new>
#include <string>
#include <thread>

#include "FaultTest.h"
#include "WinTestSupport.h"
#include "app/Кадрилон2.h"
#include "rtl/Exceptions.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Pictures.h"
#include "vcl/Shell.h"
#include "vcl/StdCtrls.h"
#include "vcl/Timers.h"

using namespace vcl;

namespace {

class Failure : public TFaultTest {};

int Scaled(int value, int dpi) { return MulDiv(value, dpi, 96); }

// What the system suggests at a change to `dpi`: the window moved by (dx, dy), in the size it asks
// for at that dpi.
RECT Suggested(HWND window, int dpi, int dx = 0, int dy = 0) {
  RECT r;
  GetWindowRect(window, &r);
  SIZE size{};
  SendMessageW(window, WM_GETDPISCALEDSIZE, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&size));
  return RECT{r.left + dx, r.top + dy, r.left + dx + size.cx, r.top + dy + size.cy};
}

// The window laid out for `dpi` in every part: its dpi, a window that holds its client area (under
// Wine the frame stays at the system's dpi, so that it may hold more), a picture's place and the
// picture drawn for it.
void ExpectLaidOutWhole(TForm2& form, int dpi) {
  EXPECT_TRUE(form.LaidOut());
  EXPECT_EQ(form.Dpi(), dpi);
  EXPECT_EQ(form.ClientWidth, Scaled(345, dpi));
  RECT client;
  GetClientRect(form.Handle(), &client);
  EXPECT_GE(client.right, form.ClientWidth) << "the window does not hold its layout";
  EXPECT_GE(client.bottom, form.ClientHeight);
  EXPECT_EQ(form.Image3->Width, Scaled(150, dpi));
  EXPECT_EQ(form.Image1->Left, Scaled(304, dpi));
  ASSERT_NE(form.Image3->Picture.Graphic(), nullptr);
  EXPECT_EQ(form.Image3->Picture.Graphic()->Width(), form.Image3->Width) << "the picture is not drawn for its layout";
}

}  // namespace

// shell32 that cannot be loaded is looked up again at the next call, not kept as missing; a link
// that cannot open for want of it says so.
TEST_F(Failure, AShellThatDidNotLoadIsLoadedAtTheNextUse) {
  TTrayIcon window;  // only for a window the shell may report to
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window.Handle();
  data.uID = 7;
  faults::SetFault({"GetModuleHandleW", 0, 1}, faults::TMode::Lasting);
  faults::AddFault({"LoadLibraryW", 0, 1}, faults::TMode::Lasting);
  EXPECT_FALSE(ShellNotifyIcon(NIM_ADD, &data));
  EXPECT_THROW(ShellOpen(nullptr, u"https://example.invalid/"), rtl::EOutOfResources);
  EXPECT_GT(faults::Failures(), 0u);
  faults::ClearFault();
  EXPECT_TRUE(ShellNotifyIcon(NIM_ADD, &data)) << "the failed load was kept";
  EXPECT_TRUE(ShellNotifyIcon(NIM_DELETE, &data));
}

// The entry in the application's timer table is made after SetTimer: when it cannot be, the timer
// is not running and not enabled, so that the next start makes it anew and it ticks.
TEST_F(Failure, ATimerWhoseEntryCannotBeMadeIsStoppedAndTheNextStartTicks) {
  int ticks = 0;
  TTimer timer;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetInterval(20);
  timer.SetEnabled(false);
  timer.Loaded();
  // Once one timer has run, the thread's table exists: the next allocation is the entry's.
  timer.SetEnabled(true);
  timer.SetEnabled(false);
  faults::SetLandmark({"SetTimer", 0, 1});
  faults::SetFault({"malloc", 0, 1}, faults::TMode::Once);
  EXPECT_THROW(timer.SetEnabled(true), std::bad_alloc);
  ASSERT_EQ(faults::Failures(), 1u) << "the entry's allocation was not reached";
  EXPECT_FALSE(timer.Running());
  EXPECT_FALSE(timer.Enabled()) << "counted as enabled, the next start would do nothing";
  Pump(100);
  EXPECT_EQ(ticks, 0);
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.Running());
  EXPECT_TRUE(PumpUntil([&] { return ticks > 0; })) << "the timer started after the failure does not tick";
  timer.SetEnabled(false);
}

// Showing a window lays it out for its monitor's dpi first; when that fails the window is shown all
// the same (it may be the only way back, from the tray) with the layout it had, whole, the failure
// is raised after, and the next show lays it out.
TEST_F(Failure, AWindowWhoseLayoutFailsIsShownWholeAndLaidOutAtTheNextShow) {
  TForm2 form;
  form.Create();
  const int dpi = form.Dpi();
  // Laid out for another dpi while hidden: the show follows the monitor's again.
  RECT window = Suggested(form.Handle(), dpi * 2);
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi * 2, dpi * 2), reinterpret_cast<LPARAM>(&window));
  ASSERT_TRUE(form.LaidOut());
  ASSERT_EQ(form.Dpi(), dpi * 2);
  faults::SetFault({"malloc", 0, 1}, faults::TMode::Once);
  EXPECT_ANY_THROW(form.Show());
  ASSERT_EQ(faults::Failures(), 1u);
  EXPECT_TRUE(form.Visible()) << "a failed layout left the window hidden";
  ExpectLaidOutWhole(form, dpi * 2);
  form.Hide();
  form.Show();
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(form.Dpi(), dpi) << "the next show did not lay the window out";
  ExpectLaidOutWhole(form, dpi);
}

// WM_DPICHANGED whose layout fails: the window takes the suggested place, keeps the layout it had,
// whole, in a window of the size that holds it, and the next change lays it out.
TEST_F(Failure, ALayoutThatFailsAtADpiChangeKeepsTheOneItHadAndIsTriedAgainAtTheNext) {
  TForm2 form;
  form.Create();
  const int before = form.Dpi();
  const int dpi = before * 3 / 2;
  const RECT suggested = Suggested(form.Handle(), dpi, 10, 10);
  // The allocations of the change (the first ones each, then every ninth): one that the layout
  // needs leaves the whole layout as it was, told once; one that is done without leaves the new one
  // whole.
  unsigned told = 0;
  for (unsigned n = 1;; n += n < 8 ? 1 : 9) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const TBoxCloser closer;
    faults::Reset();
    faults::SetFault({"malloc", 0, n}, faults::TMode::Once);
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    if (faults::Failures() == 0) break;  // past the change's allocations
    if (closer.Boxes() == 0) {
      ExpectLaidOutWhole(form, dpi);
      faults::ClearFault();
      RECT back = Suggested(form.Handle(), before);
      SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(before, before), reinterpret_cast<LPARAM>(&back));
      ASSERT_EQ(form.Dpi(), before);
      continue;
    }
    ++told;
    EXPECT_EQ(closer.Boxes(), 1) << "the failure is told once";
    ExpectLaidOutWhole(form, before);
    RECT now;
    GetWindowRect(form.Handle(), &now);
    EXPECT_EQ(now.left, suggested.left);
    EXPECT_EQ(now.top, suggested.top);
  }
  EXPECT_GT(told, 0u) << "no allocation of the layout failed";
  faults::ClearFault();
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  ExpectLaidOutWhole(form, dpi);
  RECT now;
  GetWindowRect(form.Handle(), &now);
  EXPECT_EQ(now.right, suggested.right) << "a layout that worked takes the suggested size";
  EXPECT_EQ(now.bottom, suggested.bottom);
}

// The error box always comes and leaves every window enabled as it found it, whatever allocation
// of its making fails: with its text when that can be made, else with the text that needs no
// memory; a box the system refuses once is asked for again.
TEST_F(Failure, TheErrorBoxAlwaysComesAndEnablesTheWindowsAgain) {
  TForm2 form;
  form.Create();
  form.Show();
  const rtl::EInvalidOperation error(u"Не удалось записать снимок на диск, потому что он заполнен");
  const std::wstring told = L"Не удалось записать снимок на диск, потому что он заполнен.";
  bool fixedText = false;
  for (unsigned n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const TBoxCloser closer;
    faults::Reset();
    faults::SetFault({"malloc", 0, n}, faults::TMode::Once);
    Application->HandleException(error);
    const unsigned failures = faults::Failures();
    faults::ClearFault();
    EXPECT_EQ(closer.Boxes(), 1);
    EXPECT_TRUE(IsWindowEnabled(form.Handle())) << "the main window left disabled";
    const std::wstring text = closer.LastText();
    if (failures == 0) {
      EXPECT_EQ(text, told);
      break;
    }
    // An allocation of the box's own text, or one of something else that the box's loop ran.
    EXPECT_TRUE(text == told || text == ErrorTextUnavailable) << "a box that tells something else";
    fixedText = fixedText || text == ErrorTextUnavailable;
  }
  EXPECT_TRUE(fixedText) << "no allocation of the box's text failed";
  {
    const TBoxCloser closer;
    faults::Reset();
    faults::SetFault({"MessageBoxW", 0, 1}, faults::TMode::Once);
    Application->HandleException(error);
    EXPECT_EQ(faults::Failures(), 1u);
    EXPECT_EQ(closer.Boxes(), 1);
    EXPECT_EQ(closer.LastText(), told);
  }
  // A want of memory is told with memory of its own, made at start-up.
  {
    const TBoxCloser closer;
    faults::Reset();
    faults::SetFault({"malloc", 0, 1}, faults::TMode::Once);
    Guarded(Application, [] { throw std::bad_alloc(); });
    faults::ClearFault();
    EXPECT_EQ(closer.Boxes(), 1);
    EXPECT_EQ(closer.LastText(), L"Out of memory.");
  }
  EXPECT_TRUE(IsWindowEnabled(form.Handle()));
}

// A paint that gets no device context is not asked for again and again: the window's thread would
// spin at full speed.
TEST_F(Failure, APaintWithoutADeviceContextIsNotAskedForAgainAndAgain) {
  TForm2 form;
  form.Create();
  form.Show();
  Pump(200);
  faults::SetFault({"BeginPaint", 0, 1}, faults::TMode::Lasting);
  InvalidateRect(form.Handle(), nullptr, FALSE);
  Pump(500);
  const unsigned paints = faults::Failures();
  faults::ClearFault();
  EXPECT_GE(paints, 1u) << "no paint was asked for";
  EXPECT_LE(paints, 3u) << "the paint was asked for again and again";
}

// A label whose text cannot be measured keeps its designed size at the dpi: at 0 x 0 a
// "ВЫПОЛНИТЬ" could not be clicked.
TEST_F(Failure, ALabelThatCannotBeMeasuredKeepsAUsableSize) {
  const struct {
    const char* what;
    const char* function;
  } cases[] = {{"the text", "DrawTextW"}, {"the font's selection", "SelectObject"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    faults::Reset();
    faults::SetFault({c.function, 0, 1}, faults::TMode::Lasting);
    TForm2 form;
    form.Create();
    faults::ClearFault();
    const int dpi = form.Dpi();
    EXPECT_EQ(form.Label4->Width, Scaled(113, dpi));
    EXPECT_EQ(form.Label4->Height, Scaled(23, dpi));
    // Measured again at the next caption.
    form.Label4->SetCaption(u"ВЫПОЛНИТЬ");
    EXPECT_GT(form.Label4->Width, 0);
    EXPECT_NE(form.Label4->Width, Scaled(113, dpi)) << "not measured once the text could be";
  }
}

// Without "TaskbarCreated" the icon would not hear a shell's restart and would vanish with it: it
// counts as refused, and the next add asks again.
TEST_F(Failure, AnIconThatCannotHearTheShellsRestartCountsAsRefused) {
  TTrayIcon icon;
  faults::SetFault({"RegisterWindowMessageW", 0, 1}, faults::TMode::Lasting);
  icon.SetVisible(true);
  EXPECT_GT(faults::Failures(), 0u);
  EXPECT_FALSE(icon.InShell());
  icon.SetVisible(false);
  faults::ClearFault();
  icon.SetVisible(true);
  EXPECT_TRUE(icon.InShell()) << "the announcement was not asked for again";
  icon.SetVisible(false);
}

// A window that cannot be bound to its object would lose its messages, its close among them, to
// the default handling: it is not made, and says why.
TEST_F(Failure, AWindowThatCannotBeBoundToItsObjectIsNotMade) {
  faults::SetFault({"SetWindowLongPtrW", 0, 1}, faults::TMode::Once);
  {
    TForm2 form;
    EXPECT_THROW(form.Create(), rtl::EOutOfResources);
    EXPECT_EQ(form.Handle(), nullptr);
  }
  EXPECT_EQ(faults::Failures(), 1u) << "the binding was not asked for";
  faults::ClearFault();
  TForm2 form;
  form.Create();
  EXPECT_NE(form.Handle(), nullptr);
}

// Where a window's own slot cannot be read, its messages still reach its object: a close hides
// the window as the object says, and is not left to the default handling, which would destroy it.
TEST_F(Failure, AWindowWhoseSlotCannotBeReadStillReachesItsObject) {
  TForm2 form;
  form.Create();
  form.Show();
  faults::SetFault({"GetWindowLongPtrW", 0, 1}, faults::TMode::Lasting);
  SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
  const unsigned failures = faults::Failures();
  faults::ClearFault();
  EXPECT_GT(failures, 0u) << "the slot was not read";
  ASSERT_TRUE(IsWindow(form.Handle())) << "the close went to the default handling";
  EXPECT_FALSE(form.Visible()) << "the form's own close did not run";
}

// An edit box that cannot be subclassed would swallow F12 unheard: the window is not made, and
// says why (at start-up, the Application Error box).
TEST_F(Failure, AnEditBoxThatCannotHearItsKeysIsAWindowThatCannotBeMade) {
  faults::SetFault({"SetWindowSubclass", 0, 1}, faults::TMode::Once);
  {
    TForm2 form;
    EXPECT_THROW(form.Create(), rtl::EOutOfResources);
  }
  EXPECT_EQ(faults::Failures(), 1u) << "the subclass was not asked for";
  faults::ClearFault();
  TForm2 form;
  form.Create();
  EXPECT_NE(form.Edit1->Handle(), nullptr);
}
