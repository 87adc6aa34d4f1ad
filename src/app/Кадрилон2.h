#pragma once

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/Timers.h"

// The main window: the two capture commands, the About and tray buttons, and the capture routine.
class TForm2 : public vcl::TForm {
public:
  TForm2();

  vcl::TImage* Image2 = nullptr;  // the capture image: its picture keeps the capture bitmap
  vcl::TImage* Image4 = nullptr;
  vcl::TImage* Image1 = nullptr;
  vcl::TLabel* Label2 = nullptr;  // the name of the latest capture
  vcl::TImage* Image3 = nullptr;
  vcl::TLabel* Label1 = nullptr;
  vcl::TLabel* Label4 = nullptr;
  vcl::TImage* Image5 = nullptr;
  vcl::TLabel* Label3 = nullptr;
  vcl::TLabel* Label5 = nullptr;
  vcl::TLabel* Label6 = nullptr;
  vcl::TEdit* Edit1 = nullptr;  // the delay box
  vcl::TTrayIcon* TrayIcon1 = nullptr;
  vcl::TTimer* Timer1 = nullptr;
  vcl::TTimer* Timer2 = nullptr;

  void FormCreate(vcl::TObject* Sender);
  void FormKeyDown(vcl::TObject* Sender, WORD& Key, vcl::TShiftState Shift);
  void Edit1KeyDown(vcl::TObject* Sender, WORD& Key, vcl::TShiftState Shift);
  void Label4Click(vcl::TObject* Sender);
  void Label6Click(vcl::TObject* Sender);
  void Image4Click(vcl::TObject* Sender);
  void TrayIcon1Click(vcl::TObject* Sender);
  void TrayIcon1ShellRefused(vcl::TObject* Sender);
  void Image1Click(vcl::TObject* Sender);
  void Timer1Timer(vcl::TObject* Sender);
  void Timer2Timer(vcl::TObject* Sender);

  // The capture routine: the screen into a new file, then the main window back in front.
  void dd();

private:
  void ImmediateCapture();
  void ShowFromTray();
  void CaptureTick(vcl::TTimer& timer);
  void MakeSureHidden();
};

extern TForm2* Form2;

// When the shell does not take the tray icon, and the window therefore stays or comes back.
inline constexpr char16_t TrayRefusedMessage[] = u"Не удалось поместить значок в область уведомлений.";
// The main window would not leave the screen: a capture would show it, so none is taken.
inline constexpr char16_t WindowNotHiddenMessage[] = u"Не удалось скрыть окно программы, поэтому снимок не сделан.";
