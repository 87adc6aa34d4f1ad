#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "rtl/Description.h"
#include "vcl/Graphics.h"

namespace vcl {

class TObject {
public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TShiftStateFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;

enum class TCursor { crDefault, crArrow, crHandPoint };

class TApplication;

// What a control is to assistive technology; arAutomatic tells it from its kind and its OnClick.
enum class TAccessibleRole { arAutomatic, arStaticText, arPushButton, arLink, arGraphic };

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
  // The application the component belongs to, through its form; null for one made on its own,
  // which then belongs to the program's (Application).
  virtual TApplication* OwnerApplication() const noexcept;
};

class TControl : public TComponent {
public:
  int Left = 0, Top = 0, Width = 0, Height = 0;
  TCursor Cursor = TCursor::crDefault;
  TNotifyEvent OnClick;
  // For assistive technology: a name where the control shows none in text (a picture that acts),
  // and what it is where its kind does not say.
  std::u16string AccessibleName;
  TAccessibleRole AccessibleRole = TAccessibleRole::arAutomatic;

  TRect BoundsRect() const { return Rect(Left, Top, Left + Width, Top + Height); }
  bool Visible() const noexcept { return visible_; }
  // Shows or hides the control: a drawn one is painted anew and assistive technology is told, a
  // windowed one is shown or hidden with its window, which the system tells of.
  void SetVisible(bool visible);
  bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value,
                   TDescriptionLoader& loader) override;
  // Takes the bounds as the description gives them, for 96 dpi: what every later layout starts from.
  void KeepDesign();
  // Takes what a layout for `dpi` needs and may fail to get (a picture drawn for it), before any
  // control of the window changes: a layout that fails then leaves the one the window had, whole.
  virtual void PrepareForDpi(int) {}
  // Lays the control out for `dpi` from its designed bounds, never from an earlier layout. A position
  // or size that the program has set itself since the last layout is in pixels already and stays.
  // After PrepareForDpi for the same dpi it cannot fail.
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
  bool visible_ = true;
  TRect design_;
  TRect laidOut_;
  bool ownPosition_ = false;
  bool ownSize_ = false;
};

}  // namespace vcl
