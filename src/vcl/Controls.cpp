#include "Controls.h"

#include "rtl/Exceptions.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace vcl {

COLORREF ColorToRGB(TColor color) {
  if (color == clNone) return RGB(0, 0, 0);
  if (color & clSystemColor) return GetSysColor(static_cast<int>(color & 0xFF));
  return color;
}

HFONT TFont::Handle() {
  if (!handle_) {
    const int height = MulDiv(Height, Screen->PixelsPerInch(), 96);
    handle_ = TGdiObject<HFONT>(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                            DEFAULT_PITCH | FF_DONTCARE, W(Name)));
  }
  return handle_.Get();
}

void Guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    rtl::HandleCurrentException([](const rtl::Exception& e) { Application->HandleException(e); });
  }
}

bool TComponent::SetProperty(const std::u16string&, const rtl::TDescriptionValue&, TDescriptionLoader&) {
  return false;
}

bool TControl::SetProperty(const std::u16string& name, const rtl::TDescriptionValue& v, TDescriptionLoader& loader) {
  if (name == u"Left") Left = loader.Integer(v);
  else if (name == u"Top") Top = loader.Integer(v);
  else if (name == u"Width") Width = loader.Integer(v);
  else if (name == u"Height") Height = loader.Integer(v);
  else if (name == u"Visible") Visible = loader.Boolean(v);
  else if (name == u"Cursor") Cursor = loader.Cursor(v);
  else if (name == u"OnClick") OnClick = loader.NotifyEvent(v);
  else return TComponent::SetProperty(name, v, loader);
  return true;
}

void TControl::ScaleTo(int dpi) {
  Left = MulDiv(Left, dpi, 96);
  Top = MulDiv(Top, dpi, 96);
  Width = MulDiv(Width, dpi, 96);
  Height = MulDiv(Height, dpi, 96);
}

}  // namespace vcl
