#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Description.h"
#include "rtl/Exceptions.h"
#include "vcl/Controls.h"

namespace vcl {

// The primary monitor, in physical pixels.
class TScreen {
public:
  int Width() const;
  int Height() const;
  // The system's dpi: window descriptions are laid out for 96.
  int PixelsPerInch() const;
};

extern TScreen* Screen;

class TForm;

// Turns the values of a window description into what the properties take.
class TDescriptionLoader {
public:
  TDescriptionLoader(TForm& form, std::u16string source) : form_(form), source_(std::move(source)) {}
  int Integer(const rtl::TDescriptionValue& v);
  std::u16string Text(const rtl::TDescriptionValue& v);
  bool Boolean(const rtl::TDescriptionValue& v);
  TColor Color(const rtl::TDescriptionValue& v);
  TCursor Cursor(const rtl::TDescriptionValue& v);
  TAccessibleRole AccessibleRole(const rtl::TDescriptionValue& v);
  TNotifyEvent NotifyEvent(const rtl::TDescriptionValue& v);
  TKeyEvent KeyEvent(const rtl::TDescriptionValue& v);
  [[noreturn]] void Fail(int line, const std::u16string& what) const;

private:
  const rtl::TDescriptionValue& Expect(const rtl::TDescriptionValue& v, rtl::TDescriptionValue::TKind kind,
                                       const char16_t* what);
  TForm& form_;
  std::u16string source_;
};

// A top-level window built from its description, an embedded resource named after its class.
class TForm : public TComponent {
public:
  explicit TForm(std::u16string descriptionResource);
  ~TForm() override;

  std::u16string Caption;
  int ClientWidth = 0, ClientHeight = 0;
  TColor Color = clBtnFace;
  TFont Font;
  TNotifyEvent OnCreate;
  TKeyEvent OnKeyDown;

  HWND Handle() const noexcept { return handle_; }
  // The dpi the window is laid out for: its monitor's.
  int Dpi() const noexcept { return dpi_; }
  // Whether the controls are laid out for Dpi(): from the making of the window on.
  bool LaidOut() const noexcept { return laidOut_; }
  // Lays the window and its controls out for `dpi` from their designed values, at 96 dpi exactly as
  // designed. The window itself keeps its place and takes the client size for that dpi.
  void ScaleForDpi(int dpi);
  bool Visible() const;
  // Makes the window visible, activates it and brings it to the front.
  void Show();
  void Hide();
  void Close();
  void ShowWithCommand(int showCommand);

  // Loads the description, runs OnCreate, then creates the window, still hidden.
  void Create();
  // The same but for the window itself, which HandleNeeded makes when it is first wanted.
  void CreateWithoutHandle();
  // Makes the window, still hidden, unless it exists already.
  void HandleNeeded();
  bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value,
                   TDescriptionLoader& loader) override;

  const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }

protected:
  // Named in the description: the class's handlers and its fields for components.
  void Handler(const std::u16string& name, TNotifyEvent handler);
  void Handler(const std::u16string& name, TKeyEvent handler);
  template <typename T>
  void Field(const std::u16string& name, T*& field) {
    fields_[name] = [&field](TComponent* c) {
      field = dynamic_cast<T*>(c);
      return field != nullptr;
    };
  }

private:
  friend class TDescriptionLoader;
  friend class TApplication;
  template <typename T>
  friend LRESULT ObjectWindowProc(HWND, UINT, WPARAM, LPARAM);
  void Load();
  std::unique_ptr<TComponent> MakeComponent(const rtl::TDescription& d, TDescriptionLoader& loader);
  void CreateHandle();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  TControl* ControlAt(int x, int y) const;
  void PaintWindow();
  HWND FocusTarget() const;
  void Layout(int dpi);
  void FollowDpi();
  bool LoadOwnIcons(TIconHandle& smallIcon, TIconHandle& bigIcon) const;
  void LoadIcons();
  SIZE WindowSize(int dpi) const;
  DWORD Style() const;
  DWORD ExStyle() const;

  std::u16string resource_;
  HWND handle_ = nullptr;
  int designClientWidth_ = 0, designClientHeight_ = 0;
  int dpi_ = 96;
  bool laidOut_ = false;  // for dpi_; the window's making lays it out first
  std::u16string iconName_;
  TIconHandle smallIcon_, bigIcon_;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::map<std::u16string, TNotifyEvent> notifyHandlers_;
  std::map<std::u16string, TKeyEvent> keyHandlers_;
  std::map<std::u16string, std::function<bool(TComponent*)>> fields_;
  TControl* pressed_ = nullptr;
  TGdiObject<HBRUSH> editBrush_;
};

class TApplication {
public:
  TApplication();
  ~TApplication();

  void Initialize();
  bool MainFormOnTaskBar = false;
  bool UpdateFormatSettings = true;
  TForm* MainForm = nullptr;
  std::u16string Title;
  // The application's hidden window: made after the main window's first paint (Run), or here when
  // it is needed before that, since a second top-level window costs a start-up some milliseconds.
  HWND Handle();

  template <typename T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    reference = form.get();
    AddForm(std::move(form));
  }
  // Shows the main window as the program was started and handles messages until it is closed.
  // The other windows, the application's hidden one among them, are made once the main window has
  // had its first paint.
  void Run();
  // Makes the application's hidden window, then the windows of the forms that do not have one yet,
  // in the order of their creation.
  void HandleAllNeeded();
  void Terminate();
  // The error box: the exception's text, the title as caption, a stop icon and one OK button,
  // modal to all the program's windows.
  void HandleException(const rtl::Exception& e);

  // The thread's own timers, which need no window: a timer runs as soon as it is asked for, also
  // before the application's hidden window is made. Answers the system's id, 0 when it has none.
  UINT_PTR StartTimer(unsigned interval, class TTimer* timer);
  void StopTimer(UINT_PTR id);

private:
  void AddForm(std::unique_ptr<TForm> form);
  // Makes the hidden window if there is none yet.
  void HandleNeeded();
  static LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);
  HWND handle_ = nullptr;
  UINT taskbarCreated_ = 0;
  UINT_PTR handlesTimer_ = 0;
  std::vector<std::unique_ptr<TForm>> forms_;
  std::map<UINT_PTR, class TTimer*> timers_;
};

extern TApplication* Application;

// What the run-time library shows when an error escapes before the message loop runs.
void ShowApplicationError(const rtl::Exception& e, const void* address);

// One step of start-up, before the message loop.
using TStartUpStep = void (*)();
// Runs the steps in turn and answers 0. An exception of any kind that escapes a step ends start-up
// there: the last-chance box tells it (rtl::HandleCurrentException names it), at the step's
// address, and the answer is 1, the program's exit code.
int RunStartUp(std::initializer_list<TStartUpStep> steps);

}  // namespace vcl
