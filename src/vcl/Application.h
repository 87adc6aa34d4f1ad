#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl/Exceptions.h"
#include "vcl/Timers.h"
#include "vcl/WindowBinding.h"

namespace vcl {

class TForm;

class TApplication {
public:
  TApplication() noexcept;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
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
  // had its first paint. Nothing leaves it: what fails is told in the error box. Answers the
  // program's exit code: 0, or 1 when the system's message queue failed for good.
  int Run() noexcept;
  // Makes the application's hidden window, then the windows of the forms that do not have one yet,
  // in the order of their creation.
  void HandleAllNeeded();
  void Terminate();
  // The error box: the exception's text, the title as caption, a stop icon and one OK button,
  // modal to all the program's windows, which are enabled again when it goes. It always comes:
  // when its text cannot be made (no memory), with ErrorTextUnavailable.
  void HandleException(const rtl::Exception& e) noexcept;
  // The error box with `text` (null: ErrorTextUnavailable).
  void ShowErrorBox(const wchar_t* text) noexcept;
  // Whether an error box is open: the timers tick under it, and what they would show of the screen
  // would show the box.
  bool ErrorBoxOpen() const noexcept { return errorBoxes_ > 0; }

  // A thread timer of the application's own that ticks `timer` (TThreadTimers). Answers the
  // system's id, 0 when it has none.
  UINT_PTR StartTimer(unsigned interval, TTimer* timer) { return timers_.Start(interval, timer); }
  void StopTimer(UINT_PTR id) noexcept { timers_.Stop(id); }

private:
  friend struct TWindowBinding;
  template <typename>
  friend struct TBoundObjects;
  void AddForm(std::unique_ptr<TForm> form);
  // Makes the hidden window if there is none yet.
  void HandleNeeded();
  // The title from the program file's name.
  void ReadTitle();
  int MessageLoop() noexcept;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  TApplication* OwnerApplication() const noexcept { return const_cast<TApplication*>(this); }

  HWND handle_ = nullptr;
  UINT taskbarCreated_ = 0;
  int errorBoxes_ = 0;
  // Before the forms, whose timers stop into it.
  TThreadTimers timers_{*this};
  std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* Application;

// The error box's text when the text of the error itself could not be made: it needs no memory.
inline constexpr wchar_t ErrorTextUnavailable[] =
    L"Произошла ошибка, но её описание не удалось составить: недостаточно памяти.";

// The error box's text when the system's message queue fails (GetMessage answering -1); %s is the
// system's reason.
inline constexpr char16_t MessageLoopFailedMessage[] = u"Не удалось получить сообщение от системы: %s";

}  // namespace vcl
