#include "Controls.h"

#include "vcl/DescriptionLoader.h"
#include "vcl/Forms.h"

namespace vcl {

bool TComponent::SetProperty(const std::u16string&, const rtl::TDescriptionValue&, TDescriptionLoader&) {
  return false;
}

TApplication* TComponent::OwnerApplication() const noexcept { return Owner ? Owner->OwnerApplication() : nullptr; }

bool TControl::SetProperty(const std::u16string& name, const rtl::TDescriptionValue& v, TDescriptionLoader& loader) {
  if (name == u"Left") Left = loader.Integer(v);
  else if (name == u"Top") Top = loader.Integer(v);
  else if (name == u"Width") Width = loader.Integer(v);
  else if (name == u"Height") Height = loader.Integer(v);
  else if (name == u"Visible") visible_ = loader.Boolean(v);
  else if (name == u"Cursor") Cursor = loader.Cursor(v);
  else if (name == u"OnClick") OnClick = loader.NotifyEvent(v);
  else if (name == u"AccessibleName") AccessibleName = loader.Text(v);
  else if (name == u"AccessibleRole") AccessibleRole = loader.AccessibleRole(v);
  else return TComponent::SetProperty(name, v, loader);
  return true;
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (Windowed()) {
    if (Handle()) ShowWindow(Handle(), visible ? SW_SHOWNA : SW_HIDE);
    return;
  }
  if (!Owner || !Owner->Handle()) return;
  const RECT bounds{Left, Top, Left + Width, Top + Height};
  InvalidateRect(Owner->Handle(), &bounds, FALSE);
  Owner->Controls().Tell(visible ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, *this);
}

void TControl::KeepDesign() {
  design_ = BoundsRect();
  laidOut_ = design_;
}

void TControl::ScaleTo(int dpi) {
  if (Left != laidOut_.Left || Top != laidOut_.Top) ownPosition_ = true;
  if (Width != laidOut_.Width() || Height != laidOut_.Height()) ownSize_ = true;
  if (!ownPosition_) {
    Left = MulDiv(design_.Left, dpi, 96);
    Top = MulDiv(design_.Top, dpi, 96);
  }
  if (!ownSize_) {
    Width = MulDiv(design_.Width(), dpi, 96);
    Height = MulDiv(design_.Height(), dpi, 96);
  }
  KeepLaidOut();
}

}  // namespace vcl
