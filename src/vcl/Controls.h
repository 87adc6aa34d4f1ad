#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "rtl/Description.h"
#include "vcl/Graphics.h"
#include "vcl/Handles.h"

namespace vcl {

class TObject {
public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TShiftStateFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;

// A colour: an RGB value, or a system colour (its COLOR_ index with the high bit set), or clNone.
using TColor = std::uint32_t;
inline constexpr TColor clSystemColor = 0x80000000u;
inline constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
inline constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
inline constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
inline constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
inline constexpr TColor clNone = 0x1FFFFFFFu;
COLORREF ColorToRGB(TColor color);

enum class TCursor { crDefault, crArrow, crHandPoint };

// What a control is to assistive technology; arAutomatic tells it from its kind and its OnClick.
enum class TAccessibleRole { arAutomatic, arStaticText, arPushButton, arLink, arGraphic };

struct TFont {
  TFont() = default;
  // A copy takes the description of the font; it makes its own handle when it needs one.
  TFont(const TFont& other) : Name(other.Name), Height(other.Height), Color(other.Color) {}
  TFont& operator=(const TFont& other) {
    Name = other.Name;
    Height = other.Height;
    Color = other.Color;
    handle_.Reset();
    handleDpi_ = 0;
    return *this;
  }

  std::u16string Name = u"Tahoma";
  int Height = -11;  // negative: character height in pixels at 96 dpi
  TColor Color = clWindowText;
  // The font at `dpi`; made on first use, and again when the dpi changes.
  HFONT Handle(int dpi);

private:
  TGdiObject<HFONT> handle_;
  int handleDpi_ = 0;
};

// Runs `body` so that no exception leaves it into a Win32 frame: whatever it raises goes to the
// application's error box, and the message loop goes on.
void Guarded(const std::function<void()>& body);

// A hidden top-level window of its own class (registered at the first call) that takes no taskbar
// button: a tool window with an empty title and no size. `param` reaches WM_NCCREATE. Raises
// EOutOfResources with the system's own reason when the class or the window is refused.
HWND CreateHiddenWindow(const wchar_t* className, WNDPROC proc, HICON icon, void* param);

// The window procedure behind each of our window objects (forms, the tray icon's window): the object
// goes into GWLP_USERDATA at WM_NCCREATE and out at WM_NCDESTROY, so that no message is lost and none
// reaches a dead object, and every message enters T::WindowProc through the exception guard. T
// declares it a friend, for its handle_ and WindowProc.
template <typename T>
LRESULT ObjectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* object = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    object->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  }
  auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->handle_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  LRESULT result = 0;
  bool done = false;
  Guarded([&] {
    result = self->WindowProc(message, wParam, lParam);
    done = true;
  });
  return done ? result : 0;
}

class TForm;
class TDescriptionLoader;

// A control or component of a window, made from its description.
class TComponent : public TObject {
public:
  std::u16string Name;
  TForm* Owner = nullptr;
  // Takes one property of the description; false for a property this class does not know.
  virtual bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value, TDescriptionLoader& loader);
  // Called once the whole window description is loaded.
  virtual void Loaded() {}
};

class TControl : public TComponent {
public:
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  TCursor Cursor = TCursor::crDefault;
  TNotifyEvent OnClick;
  // For assistive technology: a name where the control shows none in text (a picture that acts),
  // and what it is where its kind does not say.
  std::u16string AccessibleName;
  TAccessibleRole AccessibleRole = TAccessibleRole::arAutomatic;

  TRect BoundsRect() const { return Rect(Left, Top, Left + Width, Top + Height); }
  bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value,
                   TDescriptionLoader& loader) override;
  // Takes the bounds as the description gives them, for 96 dpi: what every later layout starts from.
  void KeepDesign();
  // Lays the control out for `dpi` from its designed bounds, never from an earlier layout. A position
  // or size that the program has set itself since the last layout is in pixels already and stays.
  virtual void ScaleTo(int dpi);
  // Controls without a window of their own are drawn by their form, in description order.
  virtual bool Windowed() const { return false; }
  virtual void Paint(HDC) {}
  virtual void CreateHandle(HWND) {}
  virtual HWND Handle() const { return nullptr; }

protected:
  // What the layout set, so that a later change by the program can be told from it.
  void KeepLaidOut() { laidOut_ = BoundsRect(); }

private:
  TRect design_;
  TRect laidOut_;
  bool ownPosition_ = false;
  bool ownSize_ = false;
};

// Windows report their dpi to each window (per-monitor awareness); on systems that have one dpi
// for all (Windows 7, 8), every window has the system's.
int WindowDpi(HWND window);
// A system metric (an icon size, a border) at `dpi`.
int SystemMetricForDpi(int index, int dpi);
// The window rectangle around a client rectangle, with the frame of a window at `dpi`.
RECT WindowRectForDpi(const RECT& client, DWORD style, DWORD exStyle, int dpi);

}  // namespace vcl
