#include "Application.h"

#include <iterator>

#include "rtl/Text.h"
#include "vcl/Forms.h"
#include "vcl/Shell.h"
#include "vcl/StartUp.h"
#include "vcl/SysUtils.h"

namespace vcl {

namespace {
TApplication application;
}  // namespace

TApplication* Application = &application;

// The program's application is a static object: nothing that can fail may leave its making, or
// the program would end before any box could tell why. A title it could not read is read again,
// raising, in Initialize, the first step of start-up.
TApplication::TApplication() noexcept {
  try {
    ReadTitle();
  } catch (...) {
    Title.clear();
  }
}

void TApplication::ReadTitle() {
  wchar_t path[MAX_PATH];
  const DWORD n = SystemCall([&] { return GetModuleFileNameW(nullptr, path, MAX_PATH); });
  Title = rtl::TitleFromExeName(std::u16string(reinterpret_cast<const char16_t*>(path), n), LowerCase);
}

TApplication::~TApplication() {
  while (!forms_.empty()) forms_.pop_back();
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

namespace {
void FollowUsersFormats() {
  SetThreadLocale(LOCALE_USER_DEFAULT);
  ReadFormatSettings();
}

}  // namespace

void TApplication::Initialize() {
  PrepareFirstException();
  if (Title.empty()) ReadTitle();
  // The timers tick through a callback (StartTimer), around which Windows would swallow whatever
  // escapes it; SetTimer's documentation asks to turn that off before the first timer. A system
  // that does not know the setting refuses it and keeps its way.
  BOOL swallow = FALSE;
  SetUserObjectInformationW(GetCurrentProcess(), UOI_TIMERPROC_EXCEPTION_SUPPRESSION, &swallow, sizeof swallow);
  taskbarCreated_ = TaskbarCreatedMessage();
  ReadFormatSettings();
}

void TApplication::HandleNeeded() {
  if (handle_) return;
  // The main window carries the taskbar button. WM_NCCREATE gives handle_ its value.
  CreateHiddenWindow(L"KdlApplication", &TWindowBinding::WindowProc<TApplication>,
                     LoadIconW(GetModuleHandleW(nullptr), L"MAINICON"), this);
  // Refused at Initialize, the announcement is asked for again; without it a shell's restart goes
  // unheard here, and WM_SETTINGCHANGE still brings a change of formats.
  if (!taskbarCreated_) taskbarCreated_ = TaskbarCreatedMessage();
  // The user may have changed the formats while there was no window to hear of it.
  if (UpdateFormatSettings) FollowUsersFormats();
}

HWND TApplication::Handle() {
  HandleNeeded();
  return handle_;
}

// Only the main window is made at once: the others, hidden until something shows them, follow
// once the main window is up (Run), so that it comes sooner.
void TApplication::AddForm(std::unique_ptr<TForm> form) {
  TForm* f = form.get();
  forms_.push_back(std::move(form));
  if (MainForm) {
    f->application_ = this;
    f->CreateWithoutHandle();
    return;
  }
  f->application_ = this;
  f->Create();
  MainForm = f;
}

void TApplication::HandleAllNeeded() {
  HandleNeeded();
  for (const auto& form : forms_) form->HandleNeeded();
}

int TApplication::Run() noexcept {
  if (!MainForm) return 0;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  const int asked = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWNORMAL;
  // The window is shown even when its layout for a new dpi fails (ShowWithCommand); the box then
  // tells, and the loop runs all the same.
  Guarded(this, [this, asked] {
    MainForm->ShowWithCommand(asked == SW_SHOWMAXIMIZED     ? SW_SHOWMAXIMIZED
                              : asked == SW_SHOWMINNOACTIVE ? SW_SHOWMINNOACTIVE
                                                            : SW_SHOWNORMAL);
  });
  // A timer's tick comes after every other message, the first paint included, and also when the
  // window starts minimised and is not painted. Without one the windows are made at once.
  if (!timers_.RunOnce(USER_TIMER_MINIMUM, &TApplication::HandleAllNeeded))
    Guarded(this, [this] { HandleAllNeeded(); });
  // The links of the About window go through ShellExecute, which may hand them to shell extensions
  // that are COM objects: the window thread is a single-threaded apartment for the whole loop, as
  // ShellExecute's documentation asks. Entered once the main window is up, since loading COM is a
  // good part of a start-up; nothing before the loop needs it.
  const TComApartment apartment(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const int exitCode = MessageLoop();
  // The windows go in the reverse order of their making.
  while (!forms_.empty()) forms_.pop_back();
  MainForm = nullptr;
  return exitCode;
}

// GetMessage answers -1 on an error; its documentation names a window handle or a message pointer
// that is not valid, neither of which this loop can pass, so the failure is the system's. A loop
// that took -1 for a message would spin at full processor load, and one that ended on it would
// close the program without a word: the first failure is told in a box (which runs a loop of its
// own, so the windows keep answering) and the loop goes on; a second one with no message between
// means the queue is lost, and the program ends with exit code 1.
int TApplication::MessageLoop() noexcept {
  MSG msg;
  bool failedLast = false;
  for (;;) {
    SetLastError(0);
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return 0;
    if (got == -1) {
      if (failedLast) return 1;
      failedLast = true;
      const DWORD code = GetLastError();
      Guarded(this,
              [code] { throw rtl::EOutOfResources(rtl::Format(MessageLoopFailedMessage, {SystemFailureText(code)})); });
      continue;
    }
    failedLast = false;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void TApplication::Terminate() { PostQuitMessage(0); }

namespace {

// The windows an error box disables, so as to be modal to all of them, enabled again when the box
// goes, whatever happens. A table of its own, as the box may come for want of memory; a window
// beyond it stays enabled.
class TDisabledWindows {
public:
  explicit TDisabledWindows(HWND keep) noexcept : keep_(keep) {
    EnumThreadWindows(GetCurrentThreadId(), &Disable, reinterpret_cast<LPARAM>(this));
  }
  TDisabledWindows(const TDisabledWindows&) = delete;
  TDisabledWindows& operator=(const TDisabledWindows&) = delete;
  ~TDisabledWindows() {
    for (std::size_t i = 0; i < count_; ++i) EnableWindow(windows_[i], TRUE);
  }

private:
  static BOOL CALLBACK Disable(HWND window, LPARAM param) noexcept {
    auto* self = reinterpret_cast<TDisabledWindows*>(param);
    if (self->count_ == std::size(self->windows_)) return FALSE;
    if (window != self->keep_ && IsWindowVisible(window) && IsWindowEnabled(window)) {
      self->windows_[self->count_++] = window;
      EnableWindow(window, FALSE);
    }
    return TRUE;
  }
  HWND keep_;
  HWND windows_[32] = {};
  std::size_t count_ = 0;
};

}  // namespace

void TApplication::HandleException(const rtl::Exception& e) noexcept {
  // Made before any window is disabled.
  std::u16string text;
  const wchar_t* shown = nullptr;
  try {
    text = rtl::ErrorBoxText(e);
    shown = W(text);
  } catch (...) {
    // No text: the box takes its fixed one.
  }
  ShowErrorBox(shown);
}

void TApplication::ShowErrorBox(const wchar_t* text) noexcept {
  HWND owner = GetActiveWindow();
  // The hidden window may not be there yet (an error at start-up): without an owner the box would
  // have a taskbar button of its own.
  if (!owner) {
    try {
      owner = Handle();
    } catch (...) {
      owner = nullptr;
    }
  }
  const TDisabledWindows disabled(owner);
  struct TOpen {
    int& boxes;
    explicit TOpen(int& b) noexcept : boxes(b) { ++boxes; }
    ~TOpen() { --boxes; }
  } open(errorBoxes_);
  // A box the system could not make at once is asked for once more.
  if (!text) text = ErrorTextUnavailable;
  if (!MessageBoxW(owner, text, W(Title), MB_OK | MB_ICONSTOP)) MessageBoxW(owner, text, W(Title), MB_OK | MB_ICONSTOP);
}

LRESULT TApplication::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == WM_SETTINGCHANGE || (taskbarCreated_ && message == taskbarCreated_)) && UpdateFormatSettings)
    Guarded(this, FollowUsersFormats);
  return DefWindowProcW(handle_, message, wParam, lParam);
}

}  // namespace vcl
