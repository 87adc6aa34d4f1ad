#include "Кадрилон2.h"

#include <exception>

#include "app/Capture.h"
#include "app/опр.h"
#include "capture/CaptureDelay.h"
#include "rtl/Exceptions.h"

using namespace vcl;

TForm2* Form2 = nullptr;

TForm2::TForm2() : TForm(u"TFORM2") {
  Field(u"Image2", Image2);
  Field(u"Image4", Image4);
  Field(u"Image1", Image1);
  Field(u"Label2", Label2);
  Field(u"Image3", Image3);
  Field(u"Label1", Label1);
  Field(u"Label4", Label4);
  Field(u"Image5", Image5);
  Field(u"Label3", Label3);
  Field(u"Label5", Label5);
  Field(u"Label6", Label6);
  Field(u"Edit1", Edit1);
  Field(u"TrayIcon1", TrayIcon1);
  Field(u"Timer1", Timer1);
  Field(u"Timer2", Timer2);
  Handler(u"FormCreate", TNotifyEvent([this](TObject* s) { FormCreate(s); }));
  Handler(u"FormKeyDown", TKeyEvent([this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); }));
  Handler(u"Edit1KeyDown", TKeyEvent([this](TObject* s, WORD& k, TShiftState sh) { Edit1KeyDown(s, k, sh); }));
  Handler(u"Label4Click", TNotifyEvent([this](TObject* s) { Label4Click(s); }));
  Handler(u"Label6Click", TNotifyEvent([this](TObject* s) { Label6Click(s); }));
  Handler(u"Image4Click", TNotifyEvent([this](TObject* s) { Image4Click(s); }));
  Handler(u"TrayIcon1Click", TNotifyEvent([this](TObject* s) { TrayIcon1Click(s); }));
  Handler(u"TrayIcon1ShellRefused", TNotifyEvent([this](TObject* s) { TrayIcon1ShellRefused(s); }));
  Handler(u"Image1Click", TNotifyEvent([this](TObject* s) { Image1Click(s); }));
  Handler(u"Timer1Timer", TNotifyEvent([this](TObject* s) { Timer1Timer(s); }));
  Handler(u"Timer2Timer", TNotifyEvent([this](TObject* s) { Timer2Timer(s); }));
}

void TForm2::FormCreate(TObject*) {
  Image2->Width = Screen->Width();
  Image2->Height = Screen->Height();
}

// F12 whatever Shift, Ctrl and Alt say; with Alt it comes as a system key to the same handler.
void TForm2::FormKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_F12) ImmediateCapture();
}

void TForm2::Edit1KeyDown(TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); }

void TForm2::Label4Click(TObject*) { ImmediateCapture(); }

// The timer runs before the window goes: its tick cannot come before this handler returns, and
// the delay then counts from the key press itself, not from the end of the hiding. Without a
// timer there is no capture, and the window stays.
void TForm2::ImmediateCapture() {
  Timer1->SetEnabled(true);
  if (!Timer1->Running()) throw rtl::EOutOfResources(rtl::messages::NoTimers);
  Application->MainForm->Hide();
  PrepareCapture(*Image2);
}

// The delay is checked before the window goes, so a delay that cannot give a capture never
// leaves the window hidden.
void TForm2::Label6Click(TObject*) {
  const int seconds = capture::CaptureDelaySeconds(Edit1->Text());
  Timer2->SetInterval(static_cast<unsigned>(seconds) * 1000u);
  Timer2->SetEnabled(true);
  if (!Timer2->Running()) throw rtl::EOutOfResources(rtl::messages::NoTimers);
  Application->MainForm->Hide();
  PrepareCapture(*Image2);
}

void TForm2::Image1Click(TObject*) { Form6->Show(); }

// The icon comes before the window goes. Without an icon there would be no way back to the
// window, so when the shell does not take it the window stays.
void TForm2::Image4Click(TObject*) {
  TrayIcon1->SetVisible(true);
  if (!TrayIcon1->InShell()) {
    TrayIcon1->SetVisible(false);
    throw rtl::EOutOfResources(TrayRefusedMessage);
  }
  Application->MainForm->Hide();
}

// The window comes back even when the icon cannot be removed: that icon may be gone already, and
// the window is then the only way left. The error is told once the window is there.
void TForm2::TrayIcon1Click(TObject*) {
  std::exception_ptr failure;
  try {
    TrayIcon1->SetVisible(false);
  } catch (...) {
    failure = std::current_exception();
  }
  ShowFromTray();
  if (failure) std::rethrow_exception(failure);
}

// A shell that started anew would not take the icon back: with neither the icon nor a taskbar
// button there would be no way back to the window, so it comes back and says why.
void TForm2::TrayIcon1ShellRefused(TObject*) {
  ShowFromTray();
  throw rtl::EOutOfResources(TrayRefusedMessage);
}

// The screen may have changed meanwhile: the capture image follows it, before the show, which
// may raise once the window is there.
void TForm2::ShowFromTray() {
  Image2->Width = Screen->Width();
  Image2->Height = Screen->Height();
  Application->MainForm->Show();
}

void TForm2::Timer1Timer(TObject*) { CaptureTick(*Timer1); }

void TForm2::Timer2Timer(TObject*) { CaptureTick(*Timer2); }

// One tick gives one capture: the timer stops first, so that a failing capture is not repeated by
// the next tick while its error box is open, and the window comes back either way.
void TForm2::CaptureTick(TTimer& timer) {
  // Under an error box the capture would show the box: a later tick takes it, once it is closed.
  if (Application->ErrorBoxOpen()) return;
  timer.SetEnabled(false);
  try {
    MakeSureHidden();
    dd();
  } catch (...) {
    Application->MainForm->Show();
    throw;
  }
}

// ShowWindow answers the window's earlier state, not whether the hide took: the window is looked
// at before the screen is read, a hide that did not take is asked for once more, and a window
// still there gives no capture.
void TForm2::MakeSureHidden() {
  TForm* main = Application->MainForm;
  if (!main->Visible()) return;
  main->Hide();
  if (main->Visible()) throw rtl::EInvalidOperation(WindowNotHiddenMessage);
}

void TForm2::dd() {
  CaptureScreenToFile(*Image2, [this](const std::u16string& name) { Label2->SetCaption(name); });
  Application->MainForm->Show();
}
