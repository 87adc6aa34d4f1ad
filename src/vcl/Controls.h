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

struct TFont {
  TFont() = default;
  // A copy takes the description of the font; it makes its own handle when it needs one.
  TFont(const TFont& other) : Name(other.Name), Height(other.Height), Color(other.Color) {}
  TFont& operator=(const TFont& other) {
    Name = other.Name;
    Height = other.Height;
    Color = other.Color;
    handle_.Reset();
    return *this;
  }

  std::u16string Name = u"Tahoma";
  int Height = -11;  // negative: character height in pixels, as at 96 dpi until scaled
  TColor Color = clWindowText;
  // The font at the screen's dpi; made on first use.
  HFONT Handle();

private:
  TGdiObject<HFONT> handle_;
};

// Runs `body` so that no exception leaves it into a Win32 frame: whatever it raises goes to the
// application's error box, and the message loop goes on.
void Guarded(const std::function<void()>& body);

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

  TRect BoundsRect() const { return Rect(Left, Top, Left + Width, Top + Height); }
  bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value, TDescriptionLoader& loader) override;
  // Positions in descriptions are for 96 dpi.
  virtual void ScaleTo(int dpi);
  // Controls without a window of their own are drawn by their form, in description order.
  virtual bool Windowed() const { return false; }
  virtual void Paint(HDC) {}
  virtual void CreateHandle(HWND) {}
  virtual HWND Handle() const { return nullptr; }
};

}  // namespace vcl
