#pragma once

#include <windows.h>

#include <string>

#include "rtl/NotifyIcon.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/Handles.h"
#include "vcl/WindowBinding.h"

namespace vcl {

// A picture drawn at its own size from the control's top-left corner, clipped to the control.
class TImage : public TControl {
public:
  TPicture Picture;

  // The canvas of the picture's bitmap; a picture without one first gets a bitmap of the
  // image's size.
  TCanvas& Canvas();

  bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value,
                   TDescriptionLoader& loader) override;
  // A picture from the description is drawn at its size scaled to the dpi.
  void PrepareForDpi(int dpi) override;
  void ScaleTo(int dpi) override;
  void Paint(HDC dc) override;

private:
  std::u16string pictureName_;
  int pictureDpi_ = 96;
  std::shared_ptr<const TGraphic> prepared_;  // the picture for preparedDpi_, until the layout takes it
  int preparedDpi_ = 0;
};

// The application's icon in the notification area, with the application title as its tip. The
// shell reports the mouse on the icon to a hidden window of the component's own: a top-level one,
// since only those hear the shell's "TaskbarCreated" announcement and the end of the session. That
// window is made when it is first wanted, at the icon's first add: before, nothing is there to
// hear about.
class TTrayIcon : public TComponent {
public:
  TTrayIcon();
  TTrayIcon(const TTrayIcon&) = delete;
  TTrayIcon& operator=(const TTrayIcon&) = delete;
  // Removes the icon; the shell's answer is not looked at.
  ~TTrayIcon() override;

  // A left press on the icon and the next left release.
  TNotifyEvent OnClick;
  // The shell announced itself anew ("TaskbarCreated") while the icon was shown, and refused it
  // when it was added again: the component counts as hidden by then. Whatever the icon stood for
  // (a window put away behind it) needs another way back now.
  TNotifyEvent OnShellRefused;

  bool Visible() const noexcept { return visible_; }
  // True adds the icon; what the shell answers raises nothing, it is kept for InShell. False
  // removes it and raises EOutOfResources "Cannot remove shell notification icon" when the shell
  // refuses an icon it had taken; the component counts as hidden by then either way.
  void SetVisible(bool visible);
  // Whether the shell took the icon when it was last added; false while hidden, and false when
  // the system would not register "TaskbarCreated", since such an icon would be lost at the
  // shell's restart. A shown icon is added again whenever the shell announces itself.
  bool InShell() const noexcept { return inShell_; }
  // The window the shell reports to and the icon's number there: what names the icon to the shell,
  // which reports the mouse on it as CallbackMessage with the mouse message in lParam. Makes the
  // window when there is none yet, and raises EOutOfResources when the system cannot.
  HWND Handle();
  // The picture handed to the shell at the last add: the application icon at the notification
  // area's size for the primary monitor's dpi.
  HICON IconHandle() const noexcept { return icon_.Get(); }
  static constexpr UINT IconId = 1;
  static constexpr UINT CallbackMessage = WM_APP;

  bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value,
                   TDescriptionLoader& loader) override;
  void Loaded() override;

private:
  void HandleNeeded();
  void Add();
  bool Notify(DWORD message);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  friend struct TWindowBinding;
  template <typename>
  friend struct TBoundObjects;

  HWND handle_ = nullptr;
  UINT taskbarCreated_ = 0;
  std::u16string tip_;
  TIconHandle icon_;
  int iconSize_ = 0;
  bool visible_ = false;
  bool inShell_ = false;
  rtl::TClickRecognizer click_;
};

}  // namespace vcl
