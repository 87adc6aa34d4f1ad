#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vcl {

class TControl;
class TForm;

// A form's controls as everything that shows them or reaches them sees them: the paint, the mouse,
// the keyboard focus and assistive technology all ask here, and nothing works any of it out again.
// The list is the description's order, which is the paint order (a later control is drawn over an
// earlier one), and it is fixed once the description is loaded. Each control has a child id for
// assistive technology for the life of the window, whatever is shown or hidden: from 1, first the
// controls offered when the description is loaded, in its order, then the others. While nothing
// is hidden, the offered controls are thus 1 to their number, as a client that counts children by
// position takes them (Wine's UI Automation proxy does, and Windows documents it for a server
// without IEnumVARIANT); the window's object enumerates them too, for the others.
class TFormControls {
public:
  explicit TFormControls(const TForm& form) noexcept : form_(form) {}
  TFormControls(const TFormControls&) = delete;
  TFormControls& operator=(const TFormControls&) = delete;

  // While the description is loaded.
  void Add(TControl& control) { all_.push_back(&control); }
  // Once it is: gives the child ids.
  void Number();
  const std::vector<TControl*>& All() const noexcept { return all_; }

  // --- What the window shows, and what acts.
  // Visible, and a control with a window of its own once the window is there.
  static bool Shown(const TControl& c) noexcept;
  // Shown and drawn by the form: a child window draws itself and takes its own clicks.
  static bool Drawn(const TControl& c) noexcept;
  // A click on it does something.
  static bool Acts(const TControl& c) noexcept;
  // The drawn control that the mouse at a point of the client area is on: the last drawn there.
  TControl* DrawnAt(POINT client) const noexcept;
  // Where the keyboard focus goes: the first shown control with a window; null for none.
  HWND FocusTarget() const noexcept;
  // Whether a click could reach `c` now: the window shown and enabled, the control shown.
  bool Reachable(const TControl& c) const noexcept;
  // Runs what a click on `c` does, if it acts and a click could reach it now.
  void Click(TControl& c) const;

  // --- What assistive technology is offered.
  // A picture with no name that does nothing only decorates: it is left out, as the system leaves
  // out a picture control marked as such.
  static bool Decorative(const TControl& c) noexcept;
  // Shown, and more than a decoration.
  static bool Offered(const TControl& c) noexcept;
  // The offered controls in order.
  std::vector<TControl*> OfferedControls() const;
  // 0 for a control that is not the form's.
  long ChildId(const TControl& c) const noexcept;
  // The control with that child id while it is offered; null otherwise.
  TControl* Child(long id) const noexcept;
  // The offered control at a point of the screen: a child window over everything the form draws, of
  // the drawn ones the last drawn. Null for the window itself: a point outside every control, or on
  // a decoration (a click there reaches nothing either).
  TControl* OfferedAt(POINT screen) const noexcept;
  // What it is (ROLE_SYSTEM_*), what it is called, its state (STATE_SYSTEM_*), and the part of it
  // that the window shows, in client coordinates.
  long Role(const TControl& c) const noexcept;
  std::u16string Name(const TControl& c) const;
  long State(const TControl& c) const noexcept;
  RECT ShownBounds(const TControl& c) const noexcept;
  // The system's own name for its default action, as its buttons and links have it in Russian; null
  // for a control that does not act.
  const char16_t* DefaultAction(const TControl& c) const noexcept;

  // Tells assistive technology that a drawn control changed (EVENT_OBJECT_*), as the system's own
  // controls tell it: a control with a window of its own has the system tell of its window, and a
  // decoration is nobody's concern. Nothing before the window exists.
  void Tell(DWORD event, const TControl& c) const noexcept;
  // The same for every offered drawn control (`acting`: that acts).
  void TellEach(DWORD event, bool acting = false) const noexcept;

private:
  std::u16string LabelsAround(const TControl& box) const;

  const TForm& form_;
  std::vector<TControl*> all_;
  std::vector<TControl*> byId_;  // from id 1
};

}  // namespace vcl
