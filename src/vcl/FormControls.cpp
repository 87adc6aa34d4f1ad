#include "FormControls.h"

#include <oleacc.h>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace vcl {

namespace {

bool Contains(const TControl& c, POINT p) {
  return p.x >= c.Left && p.x < c.Left + c.Width && p.y >= c.Top && p.y < c.Top + c.Height;
}

bool Overlap(int top1, int height1, int top2, int height2) { return top1 < top2 + height2 && top2 < top1 + height1; }

}  // namespace

bool TFormControls::Shown(const TControl& c) noexcept { return c.Visible() && (!c.Windowed() || c.Handle()); }

bool TFormControls::Drawn(const TControl& c) noexcept { return c.Visible() && !c.Windowed(); }

bool TFormControls::Acts(const TControl& c) noexcept { return static_cast<bool>(c.OnClick); }

TControl* TFormControls::DrawnAt(POINT client) const noexcept {
  for (auto it = all_.rbegin(); it != all_.rend(); ++it)
    if (Drawn(**it) && Contains(**it, client)) return *it;
  return nullptr;
}

HWND TFormControls::FocusTarget() const noexcept {
  for (TControl* c : all_)
    if (c->Windowed() && Shown(*c)) return c->Handle();
  return nullptr;
}

bool TFormControls::Reachable(const TControl& c) const noexcept {
  return Shown(c) && form_.Visible() && IsWindowEnabled(form_.Handle());
}

void TFormControls::Click(TControl& c) const {
  if (Acts(c) && Reachable(c)) c.OnClick(&c);
}

bool TFormControls::Decorative(const TControl& c) noexcept {
  return dynamic_cast<const TImage*>(&c) && c.AccessibleName.empty() && !Acts(c) &&
         (c.AccessibleRole == TAccessibleRole::arAutomatic || c.AccessibleRole == TAccessibleRole::arGraphic);
}

bool TFormControls::Offered(const TControl& c) noexcept { return Shown(c) && !Decorative(c); }

std::vector<TControl*> TFormControls::OfferedControls() const {
  std::vector<TControl*> offered;
  for (TControl* c : all_)
    if (Offered(*c)) offered.push_back(c);
  return offered;
}

void TFormControls::Number() {
  byId_.clear();
  for (TControl* c : all_)
    if (c->Visible() && !Decorative(*c)) byId_.push_back(c);
  for (TControl* c : all_)
    if (!c->Visible() || Decorative(*c)) byId_.push_back(c);
}

long TFormControls::ChildId(const TControl& c) const noexcept {
  for (std::size_t i = 0; i < byId_.size(); ++i)
    if (byId_[i] == &c) return static_cast<long>(i + 1);
  return 0;
}

TControl* TFormControls::Child(long id) const noexcept {
  if (id < 1 || id > static_cast<long>(byId_.size())) return nullptr;
  TControl* c = byId_[static_cast<std::size_t>(id - 1)];
  return Offered(*c) ? c : nullptr;
}

TControl* TFormControls::OfferedAt(POINT screen) const noexcept {
  POINT p = screen;
  ScreenToClient(form_.Handle(), &p);
  RECT client;
  GetClientRect(form_.Handle(), &client);
  if (!PtInRect(&client, p)) return nullptr;
  for (TControl* c : all_) {
    RECT r;
    if (c->Windowed() && Offered(*c) && GetWindowRect(c->Handle(), &r) && PtInRect(&r, screen)) return c;
  }
  TControl* drawn = DrawnAt(p);
  return drawn && Offered(*drawn) ? drawn : nullptr;
}

long TFormControls::Role(const TControl& c) const noexcept {
  switch (c.AccessibleRole) {
    case TAccessibleRole::arStaticText:
      return ROLE_SYSTEM_STATICTEXT;
    case TAccessibleRole::arPushButton:
      return ROLE_SYSTEM_PUSHBUTTON;
    case TAccessibleRole::arLink:
      return ROLE_SYSTEM_LINK;
    case TAccessibleRole::arGraphic:
      return ROLE_SYSTEM_GRAPHIC;
    case TAccessibleRole::arAutomatic:
      break;
  }
  if (Acts(c)) return ROLE_SYSTEM_PUSHBUTTON;
  return dynamic_cast<const TLabel*>(&c) ? ROLE_SYSTEM_STATICTEXT : ROLE_SYSTEM_GRAPHIC;
}

// A box without a text of its own is named by the labels of its row that say what it holds, the
// one before it and the one after it, with "…" where the box stands between them: read aloud, the
// name sounds as the row reads, with a pause where the number goes.
std::u16string TFormControls::LabelsAround(const TControl& box) const {
  const TLabel* before = nullptr;
  const TLabel* after = nullptr;
  for (TControl* c : all_) {
    auto* label = dynamic_cast<const TLabel*>(c);
    if (!label || !Offered(*label) || Acts(*label) || label->Caption().empty() ||
        !Overlap(label->Top, label->Height, box.Top, box.Height))
      continue;
    // By where they start: at a larger scale a text may run a little under the box.
    if (label->Left < box.Left && (!before || label->Left > before->Left)) before = label;
    if (label->Left >= box.Left + box.Width && (!after || label->Left < after->Left)) after = label;
  }
  if (before && after) return before->Caption() + u" … " + after->Caption();
  if (before) return before->Caption();
  return after ? after->Caption() : std::u16string();
}

std::u16string TFormControls::Name(const TControl& c) const {
  if (!c.AccessibleName.empty()) return c.AccessibleName;
  if (auto* label = dynamic_cast<const TLabel*>(&c)) return label->Caption();
  return c.Windowed() ? LabelsAround(c) : std::u16string();
}

RECT TFormControls::ShownBounds(const TControl& c) const noexcept {
  RECT client{}, bounds{c.Left, c.Top, c.Left + c.Width, c.Top + c.Height}, shown{};
  GetClientRect(form_.Handle(), &client);
  IntersectRect(&shown, &bounds, &client);
  return shown;
}

long TFormControls::State(const TControl& c) const noexcept {
  long state = 0;
  switch (Role(c)) {
    case ROLE_SYSTEM_STATICTEXT:
    case ROLE_SYSTEM_GRAPHIC:
      state |= STATE_SYSTEM_READONLY;
      break;
    case ROLE_SYSTEM_LINK:
      state |= STATE_SYSTEM_LINKED;
      break;
    default:
      break;
  }
  if (!form_.Visible()) state |= STATE_SYSTEM_INVISIBLE;
  else if (const RECT shown = ShownBounds(c); IsRectEmpty(&shown)) state |= STATE_SYSTEM_OFFSCREEN;
  // While a box is open the window takes no click.
  if (Acts(c) && !IsWindowEnabled(form_.Handle())) state |= STATE_SYSTEM_UNAVAILABLE;
  return state;
}

const char16_t* TFormControls::DefaultAction(const TControl& c) const noexcept {
  if (!Acts(c)) return nullptr;
  return Role(c) == ROLE_SYSTEM_LINK ? u"Перейти" : u"Нажать";
}

void TFormControls::Tell(DWORD event, const TControl& c) const noexcept {
  if (!form_.Handle() || c.Windowed() || Decorative(c)) return;
  if (const long id = ChildId(c)) NotifyWinEvent(event, form_.Handle(), OBJID_CLIENT, id);
}

void TFormControls::TellEach(DWORD event, bool acting) const noexcept {
  for (TControl* c : all_)
    if (Offered(*c) && (!acting || Acts(*c))) Tell(event, *c);
}

}  // namespace vcl
