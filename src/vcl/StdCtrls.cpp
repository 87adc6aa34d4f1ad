#include "StdCtrls.h"

#include <vector>

#include "vcl/Accessibility.h"
#include "vcl/Forms.h"
#include "vcl/HighContrast.h"
#include "vcl/SysUtils.h"

namespace vcl {

namespace {

bool SetFontProperty(TFont& font, bool& parentFont, const std::u16string& name, const rtl::TDescriptionValue& v,
                     TDescriptionLoader& loader) {
  if (name == u"Font.Name") font.Name = loader.Text(v);
  else if (name == u"Font.Height") font.Height = loader.Integer(v);
  else if (name == u"Font.Color") font.Color = loader.Color(v);
  else if (name == u"ParentFont") {
    parentFont = loader.Boolean(v);
    return true;
  } else return false;
  parentFont = false;
  return true;
}

}  // namespace

TShiftState KeyboardShiftState() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

bool TLabel::SetProperty(const std::u16string& name, const rtl::TDescriptionValue& v, TDescriptionLoader& loader) {
  if (name == u"Caption") caption_ = loader.Text(v);
  else if (SetFontProperty(Font, ParentFont, name, v, loader)) {
  } else return TControl::SetProperty(name, v, loader);
  return true;
}

// The size follows once the window is laid out (ScaleTo), in the font at its dpi.
void TLabel::Loaded() {
  if (ParentFont) Font = Owner->Font;
}

// Assistive technology hears of the new name, and of the new size the text gives it.
void TLabel::SetCaption(const std::u16string& caption) {
  const TRect before = BoundsRect();
  caption_ = caption;
  AutoSize();
  if (!Owner->Handle()) return;
  InvalidateRect(Owner->Handle(), nullptr, FALSE);
  Owner->Controls().Tell(EVENT_OBJECT_NAMECHANGE, *this);
  if (BoundsRect() != before) Owner->Controls().Tell(EVENT_OBJECT_LOCATIONCHANGE, *this);
}

void TLabel::AutoSize() {
  // A window not laid out yet measures its labels when it is, in the font at its dpi.
  if (!Owner->LaidOut()) return;
  // One device context like the screen's measures every label, kept for the program's run: taking
  // the screen's own for each label cost more than the measuring.
  static TMemoryDC dc;
  if (!dc) dc = TMemoryDC(CreateCompatibleDC(nullptr));
  // A text that cannot be measured keeps the size the label has, at first its designed one at the
  // dpi: measured as 0 x 0 it could be neither read nor clicked. The next caption or dpi measures
  // again.
  if (!dc) return;
  TSelection font(dc.Get(), Font.Handle(Owner->Dpi()));
  if (!font) return;
  RECT r{0, 0, 0, 0};
  if (!DrawTextW(dc.Get(), caption_.empty() ? L" " : W(caption_), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX))
    return;
  Width = caption_.empty() ? 0 : r.right;
  Height = r.bottom;
  KeepLaidOut();
}

// The place follows the design; the size follows the text in the font at that dpi.
void TLabel::ScaleTo(int dpi) {
  TControl::ScaleTo(dpi);
  AutoSize();
}

void TLabel::Paint(HDC dc) {
  RECT r{Left, Top, Left + Width, Top + Height};
  TGdiObject<HBRUSH> background(CreateSolidBrush(BackgroundColor(Owner->Color)));
  FillRect(dc, &r, background.Get());
  TSelection font(dc, Font.Handle(Owner->Dpi()));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, TextColor(Font.Color, static_cast<bool>(OnClick)));
  DrawTextW(dc, W(caption_), -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

TWinControl::~TWinControl() {
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

bool TWinControl::SetProperty(const std::u16string& name, const rtl::TDescriptionValue& v, TDescriptionLoader& loader) {
  if (SetFontProperty(Font, ParentFont, name, v, loader)) return true;
  if (name == u"TabOrder") TabOrder = loader.Integer(v);
  else if (name == u"Color") Color = loader.Color(v);
  else return TControl::SetProperty(name, v, loader);
  return true;
}

void TWinControl::CreateChild(HWND parent, const wchar_t* className, DWORD style, DWORD exStyle,
                              const std::u16string& text) {
  if (ParentFont) Font = Owner->Font;
  handle_ = SystemCall([&] {
    return CreateWindowExW(exStyle, className, W(text), style | WS_CHILD | (Visible() ? WS_VISIBLE : 0), Left, Top,
                           Width, Height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  });
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle(Owner->Dpi())), FALSE);
}

void TWinControl::ScaleTo(int dpi) {
  TControl::ScaleTo(dpi);
  if (!handle_) return;
  // The new font first, so that the control measures itself with it when it is moved.
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle(dpi)), FALSE);
  SetWindowPos(handle_, nullptr, Left, Top, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(handle_, nullptr, TRUE);
}

bool TEdit::SetProperty(const std::u16string& name, const rtl::TDescriptionValue& v, TDescriptionLoader& loader) {
  if (name == u"Text") text_ = loader.Text(v);
  else if (name == u"OnKeyDown") OnKeyDown = loader.KeyEvent(v);
  else return TWinControl::SetProperty(name, v, loader);
  return true;
}

void TEdit::CreateHandle(HWND parent) {
  CreateChild(parent, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, text_);
  SendMessageW(handle_, EM_SETLIMITTEXT, 0, 0);  // no limit of our own on what may be typed
  // A box that cannot hear its keys would take F12 for itself: a window that cannot be made.
  SetLastError(0);
  subclass_ = Subclass(handle_, this);
  if (!subclass_) RaiseOutOfResources();
}

std::u16string TEdit::Text() const {
  if (!handle_) return text_;
  std::vector<wchar_t> buffer(static_cast<std::size_t>(GetWindowTextLengthW(handle_)) + 1);
  const int n = GetWindowTextW(handle_, buffer.data(), static_cast<int>(buffer.size()));
  return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), static_cast<std::size_t>(n));
}

void TEdit::SetText(const std::u16string& text) {
  text_ = text;
  if (handle_) SetWindowTextW(handle_, W(text));
}

// A key the handler fails on still reaches the box, as the handler left it.
LRESULT TEdit::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETOBJECT) {
    if (const LRESULT answer = AnswerEditGetObject(*this, wParam, lParam)) return answer;
  }
  if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && OnKeyDown) {
    WORD key = static_cast<WORD>(wParam);
    Guarded(OwnerApplication(), [&] { OnKeyDown(this, key, KeyboardShiftState()); });
    if (key == 0) return 0;
    wParam = key;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

bool TButton::SetProperty(const std::u16string& name, const rtl::TDescriptionValue& v, TDescriptionLoader& loader) {
  if (name == u"Caption") Caption = loader.Text(v);
  else return TWinControl::SetProperty(name, v, loader);
  return true;
}

void TButton::CreateHandle(HWND parent) { CreateChild(parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, Caption); }

}  // namespace vcl
