#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtl/Description.h"
#include "vcl/Application.h"
#include "vcl/Controls.h"
#include "vcl/DescriptionLoader.h"
#include "vcl/DisplayScale.h"
#include "vcl/FormControls.h"
#include "vcl/Graphics.h"
#include "vcl/Handles.h"
#include "vcl/Screen.h"
#include "vcl/WindowBinding.h"

namespace vcl {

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
  // The dpi the window is laid out for: its monitor's, unless the layout for that failed.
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
  // The controls among them, as the paint, the mouse, the focus and assistive technology see them.
  const TFormControls& Controls() const noexcept { return controls_; }
  // The application that made the form (CreateForm); null for one made on its own, which then
  // belongs to the program's.
  TApplication* OwnerApplication() const noexcept override;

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
  friend struct TWindowBinding;
  template <typename>
  friend struct TBoundObjects;
  struct TClassIcons {
    int dpi = 0;
    TIconHandle smallIcon, bigIcon;
  };
  static std::map<std::u16string, TClassIcons>& ClassIcons();

  TApplication& App() const noexcept;
  void Load();
  std::unique_ptr<TComponent> MakeComponent(const rtl::TDescription& d, TDescriptionLoader& loader);
  // The making of the window, in its steps.
  void CreateHandle();
  const TClassIcons* RegisterFormClass(const std::u16string& className);
  void MakeWindow(const std::u16string& className);
  void FitToMonitor(const TClassIcons* classIcons);
  void CreateControls();

  // The messages, one function a group; each answers nothing for the window's default handling.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> DpiMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> PaintMessage(UINT message);
  std::optional<LRESULT> CloseMessage();
  std::optional<LRESULT> KeyMessage(WPARAM& wParam);
  std::optional<LRESULT> MouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> FocusMessage(UINT message, WPARAM wParam);
  std::optional<LRESULT> ColorMessage(WPARAM wParam, LPARAM lParam);
  void ThemeMessage(UINT message, WPARAM wParam);
  std::optional<LRESULT> AccessibilityMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void PaintWindow();
  void Layout(int dpi);
  std::exception_ptr FollowDpi() noexcept;
  bool LoadOwnIcons(TIconHandle& smallIcon, TIconHandle& bigIcon) const;
  void LoadIcons();
  SIZE WindowSize(int dpi) const;
  DWORD Style() const;
  DWORD ExStyle() const;

  std::u16string resource_;
  TApplication* application_ = nullptr;
  HWND handle_ = nullptr;
  int designClientWidth_ = 0, designClientHeight_ = 0;
  int dpi_ = 96;
  bool laidOut_ = false;  // for dpi_; the window's making lays it out first
  std::u16string iconName_;
  // The window's own icons for each dpi it has been at, kept for its life: a change of scale there
  // and back loads none anew (a storm of such changes would otherwise load and destroy two icons
  // each time, and a system may keep something of every icon it loads). A few dpis at most.
  struct TOwnIcons {
    int dpi = 0;
    TIconHandle smallIcon, bigIcon;
  };
  std::vector<TOwnIcons> ownIcons_;
  int iconsDpi_ = 0;  // of the own icons the window shows; 0 while it shows its class's
  std::vector<std::unique_ptr<TComponent>> components_;
  TFormControls controls_{*this};
  std::map<std::u16string, TNotifyEvent> notifyHandlers_;
  std::map<std::u16string, TKeyEvent> keyHandlers_;
  std::map<std::u16string, std::function<bool(TComponent*)>> fields_;
  TControl* pressed_ = nullptr;
  bool destroying_ = false;  // from the destructor on
  TGdiObject<HBRUSH> editBrush_;
};

}  // namespace vcl
