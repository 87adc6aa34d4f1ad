#include "ExtCtrls.h"

#include <shellapi.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "rtl/Exceptions.h"
#include "vcl/Forms.h"
#include "vcl/Pictures.h"
#include "vcl/Shell.h"

namespace vcl {

TCanvas& TImage::Canvas() {
  if (!Picture.Bitmap()) Picture.SetBitmap(std::make_unique<TBitmap>(Width, Height));
  return Picture.Bitmap()->Canvas();
}

bool TImage::SetProperty(const std::u16string& name, const rtl::TDescriptionValue& v, TDescriptionLoader& loader) {
  if (name == u"Picture") {
    pictureName_ = loader.Text(v);
    Picture.SetGraphic(LoadPictureResource(pictureName_, 96));
    pictureDpi_ = 96;
  } else {
    return TControl::SetProperty(name, v, loader);
  }
  return true;
}

void TImage::PrepareForDpi(int dpi) {
  prepared_.reset();
  preparedDpi_ = 0;
  if (pictureName_.empty() || dpi == pictureDpi_) return;
  prepared_ = LoadPictureResource(pictureName_, dpi);
  preparedDpi_ = dpi;
}

void TImage::ScaleTo(int dpi) {
  if (!pictureName_.empty() && dpi != pictureDpi_ && preparedDpi_ != dpi) PrepareForDpi(dpi);
  TControl::ScaleTo(dpi);
  if (preparedDpi_ == dpi) {
    Picture.SetGraphic(std::move(prepared_));
    pictureDpi_ = dpi;
  }
  prepared_.reset();
  preparedDpi_ = 0;
}

void TImage::Paint(HDC dc) {
  if (const TGraphic* graphic = Picture.Graphic()) {
    const RECT clip{Left, Top, Left + Width, Top + Height};
    graphic->Draw(dc, Left, Top, clip);
  }
}

// --- the notification icon ----------------------------------------------------------------------

namespace {

std::optional<rtl::TNotifyMouse> NotifyMouse(UINT message) {
  using enum rtl::TNotifyMouse;
  switch (message) {
    case WM_MOUSEMOVE:
      return Move;
    case WM_LBUTTONDOWN:
      return LeftDown;
    case WM_LBUTTONUP:
      return LeftUp;
    case WM_LBUTTONDBLCLK:
      return LeftDouble;
    case WM_RBUTTONDOWN:
      return RightDown;
    case WM_RBUTTONUP:
      return RightUp;
    case WM_RBUTTONDBLCLK:
      return RightDouble;
    case WM_MBUTTONDOWN:
      return MiddleDown;
    case WM_MBUTTONUP:
      return MiddleUp;
    case WM_MBUTTONDBLCLK:
      return MiddleDouble;
    default:
      return std::nullopt;
  }
}

}  // namespace

TTrayIcon::TTrayIcon() : tip_(rtl::NotifyIconTip(Application->Title)) {}

HWND TTrayIcon::Handle() {
  HandleNeeded();
  return handle_;
}

void TTrayIcon::HandleNeeded() {
  if (handle_) return;
  // WM_NCCREATE gives handle_ its value.
  CreateHiddenWindow(L"KdlTrayIcon", &TWindowBinding::WindowProc<TTrayIcon>, nullptr, this);
}

TTrayIcon::~TTrayIcon() {
  if (visible_ || inShell_) Notify(NIM_DELETE);
  if (handle_) DestroyWindow(handle_);
}

void TTrayIcon::SetVisible(bool visible) {
  if (visible == visible_) return;
  if (visible) {
    HandleNeeded();  // without its window the icon stays hidden
    visible_ = true;
    try {
      Add();
    } catch (...) {
      // Counted as hidden, so that the next try adds it anew instead of finding it shown.
      visible_ = inShell_ = false;
      throw;
    }
    return;
  }
  visible_ = false;
  // An icon the shell never took is not there to remove: nothing has failed then.
  const bool held = std::exchange(inShell_, false);
  if (!Notify(NIM_DELETE) && held) throw rtl::EOutOfResources(rtl::messages::CannotRemoveNotifyIcon);
}

void TTrayIcon::Add() {
  // The notification area's icons have the small icon size of the primary monitor's dpi, where the
  // component's hidden window is; a change of dpi comes with "TaskbarCreated", and so with a new add.
  const int size = SystemMetricForDpi(SM_CXSMICON, WindowDpi(Handle()));
  if (!icon_ || size != iconSize_) {
    icon_ = TIconHandle(static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
    iconSize_ = size;
  }
  click_.Reset();
  // An icon that would not hear the shell's restart would vanish with it, and with it the way back
  // to what it stands for: without the announcement the icon counts as refused. Asked again at
  // each add, as the system may have refused it only for a while.
  if (!taskbarCreated_) taskbarCreated_ = TaskbarCreatedMessage();
  inShell_ = taskbarCreated_ != 0 && Notify(NIM_ADD);
}

bool TTrayIcon::Notify(DWORD message) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = handle_;
  data.uID = IconId;
  if (message == NIM_ADD) {
    data.uFlags = NIF_MESSAGE | NIF_ICON;
    data.uCallbackMessage = CallbackMessage;
    data.hIcon = icon_.Get();
    if (!tip_.empty()) {
      data.uFlags |= NIF_TIP;
      std::copy(tip_.begin(), tip_.end(), data.szTip);  // NotifyIconTip left room for the zero
    }
  }
  return ShellNotifyIcon(message, &data) != FALSE;
}

LRESULT TTrayIcon::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CallbackMessage) {
    const auto mouse = NotifyMouse(static_cast<UINT>(lParam));
    if (mouse && click_.Feed(*mouse) && OnClick) OnClick(this);
    return 0;
  }
  if (taskbarCreated_ && message == taskbarCreated_) {
    // A new shell knows no icon. The announcement also comes without a restart (a change of dpi),
    // so whatever the shell still holds goes first: the answer to the add is then the truth.
    if (visible_) {
      Notify(NIM_DELETE);
      Add();
      if (!inShell_) {
        visible_ = false;
        if (OnShellRefused) OnShellRefused(this);
      }
    }
    return 0;
  }
  if (message == WM_ENDSESSION) {
    // Only once the session really ends, not at the question before: another program may still
    // refuse the end, and an icon gone by then would leave a hidden window with no way back. The
    // question gets the default answer, which does not object.
    if (wParam) {
      if (visible_ || inShell_) Notify(NIM_DELETE);
      visible_ = inShell_ = false;
    }
    return 0;
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}

bool TTrayIcon::SetProperty(const std::u16string& name, const rtl::TDescriptionValue& v, TDescriptionLoader& loader) {
  // Shown only once the whole description is there, with its handler.
  if (name == u"Visible") visible_ = loader.Boolean(v);
  else if (name == u"OnClick") OnClick = loader.NotifyEvent(v);
  else if (name == u"OnShellRefused") OnShellRefused = loader.NotifyEvent(v);
  else return TComponent::SetProperty(name, v, loader);
  return true;
}

void TTrayIcon::Loaded() {
  if (visible_) Add();
}

}  // namespace vcl
