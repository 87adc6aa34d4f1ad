#include "Forms.h"

#include "rtl/Text.h"
#include "vcl/Accessibility.h"
#include "vcl/ExtCtrls.h"
#include "vcl/HighContrast.h"
#include "vcl/Resources.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "vcl/Timers.h"

namespace vcl {

namespace {

std::u16string DescriptionText(const std::u16string& name) {
  const auto [data, size] = ResourceData(GetModuleHandleW(nullptr), name);
  if (!data) throw rtl::EResNotFound(rtl::Format(u"Resource %s not found", {name}));
  return rtl::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace

// The icons a window class was registered with, and the dpi of their sizes. A class lasts as long as
// the process, and so do they: never freed, so that no class is left holding a freed icon.
std::map<std::u16string, TForm::TClassIcons>& TForm::ClassIcons() {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never freed, as said above
  static auto* icons = new std::map<std::u16string, TClassIcons>;
  return *icons;
}

TForm::TForm(std::u16string descriptionResource) : resource_(std::move(descriptionResource)) {}

TApplication* TForm::OwnerApplication() const noexcept { return application_; }

TApplication& TForm::App() const noexcept { return application_ ? *application_ : *Application; }

TForm::~TForm() {
  // The window's messages meanwhile (the focus leaving the edit box as it goes) find no controls
  // to ask: they are the default handling's.
  destroying_ = true;
  components_.clear();  // child windows go before their parent
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

void TForm::Handler(const std::u16string& name, TNotifyEvent handler) { notifyHandlers_[name] = std::move(handler); }
void TForm::Handler(const std::u16string& name, TKeyEvent handler) { keyHandlers_[name] = std::move(handler); }

bool TForm::SetProperty(const std::u16string& name, const rtl::TDescriptionValue& v, TDescriptionLoader& loader) {
  if (name == u"Caption") Caption = loader.Text(v);
  else if (name == u"ClientWidth") ClientWidth = loader.Integer(v);
  else if (name == u"ClientHeight") ClientHeight = loader.Integer(v);
  else if (name == u"Color") Color = loader.Color(v);
  else if (name == u"Font.Name") Font.Name = loader.Text(v);
  else if (name == u"Font.Height") Font.Height = loader.Integer(v);
  else if (name == u"Font.Color") Font.Color = loader.Color(v);
  else if (name == u"Icon") iconName_ = loader.Text(v);
  else if (name == u"OnCreate") OnCreate = loader.NotifyEvent(v);
  else if (name == u"OnKeyDown") OnKeyDown = loader.KeyEvent(v);
  else return false;
  return true;
}

std::unique_ptr<TComponent> TForm::MakeComponent(const rtl::TDescription& d, TDescriptionLoader& loader) {
  std::unique_ptr<TComponent> c;
  if (d.ClassName == u"TImage") c = std::make_unique<TImage>();
  else if (d.ClassName == u"TLabel") c = std::make_unique<TLabel>();
  else if (d.ClassName == u"TEdit") c = std::make_unique<TEdit>();
  else if (d.ClassName == u"TButton") c = std::make_unique<TButton>();
  else if (d.ClassName == u"TTimer") c = std::make_unique<TTimer>();
  else if (d.ClassName == u"TTrayIcon") c = std::make_unique<TTrayIcon>();
  else loader.Fail(d.Line, u"неизвестный класс " + d.ClassName);
  if (!d.Children.empty()) loader.Fail(d.Children.front().Line, d.ClassName + u" не содержит других объектов");
  c->Name = d.Name;
  c->Owner = this;
  for (const auto& [name, value] : d.Properties)
    if (!c->SetProperty(name, value, loader)) loader.Fail(value.Line, u"у " + d.ClassName + u" нет свойства " + name);
  auto field = fields_.find(d.Name);
  if (field != fields_.end()) {
    if (!field->second(c.get())) loader.Fail(d.Line, d.Name + u" не может быть " + d.ClassName);
    fields_.erase(field);
  }
  return c;
}

void TForm::Load() {
  const rtl::TDescription d = rtl::ParseDescription(DescriptionText(resource_), resource_);
  TDescriptionLoader loader(*this, resource_);
  Name = d.Name;
  for (const auto& [name, value] : d.Properties)
    if (!SetProperty(name, value, loader)) loader.Fail(value.Line, u"у окна нет свойства " + name);
  for (const auto& child : d.Children) components_.push_back(MakeComponent(child, loader));
  if (!fields_.empty()) loader.Fail(d.Line, u"в описании нет " + fields_.begin()->first);

  for (auto& c : components_)
    if (auto* control = dynamic_cast<TControl*>(c.get())) {
      control->KeepDesign();
      controls_.Add(*control);
    }
  designClientWidth_ = ClientWidth;
  designClientHeight_ = ClientHeight;
  // The system's dpi until the window exists and can tell its own. The layout waits for the window:
  // one made later (hidden until something shows it) costs nothing at start-up, and one on a
  // monitor of another dpi is laid out once, for that dpi.
  dpi_ = Screen->PixelsPerInch();
  for (auto& c : components_) c->Loaded();
  // The form's own turn comes last, so that a class can finish what its description cannot say
  // (a text held in a constant) on fully loaded controls, before OnCreate and before its window.
  Loaded();
  controls_.Number();
}

// The controls read the window's dpi while they scale. All or nothing: what can fail (a picture
// that cannot be loaded at the new size) is taken first, so that a failure leaves the layout the
// window had, whole, for its own dpi; the next dpi change or show tries again.
void TForm::Layout(int dpi) {
  for (TControl* control : controls_.All()) control->PrepareForDpi(dpi);
  dpi_ = dpi;
  laidOut_ = true;
  ClientWidth = MulDiv(designClientWidth_, dpi, 96);
  ClientHeight = MulDiv(designClientHeight_, dpi, 96);
  for (TControl* control : controls_.All()) control->ScaleTo(dpi);
  controls_.TellEach(EVENT_OBJECT_LOCATIONCHANGE);
}

DWORD TForm::Style() const { return WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN; }

DWORD TForm::ExStyle() const {
  const TApplication& application = App();
  const bool main = application.MainForm == nullptr || application.MainForm == this;
  return main && application.MainFormOnTaskBar ? WS_EX_APPWINDOW : 0;
}

SIZE TForm::WindowSize(int dpi) const {
  const RECT r = WindowRectForDpi(RECT{0, 0, MulDiv(designClientWidth_, dpi, 96), MulDiv(designClientHeight_, dpi, 96)},
                                  Style(), ExStyle(), dpi);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void TForm::ScaleForDpi(int dpi) {
  if (dpi <= 0) return;
  Layout(dpi);
  if (!handle_) return;
  const SIZE size = WindowSize(dpi);
  SetWindowPos(handle_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  LoadIcons();
  InvalidateRect(handle_, nullptr, FALSE);
}

// The window's own icon in the sizes its dpi asks for: the caption's and the taskbar's. False when
// the program file lacks them.
bool TForm::LoadOwnIcons(TIconHandle& smallIcon, TIconHandle& bigIcon) const {
  HINSTANCE module = GetModuleHandleW(nullptr);
  auto load = [&](int metric) {
    const int size = SystemMetricForDpi(metric, dpi_);
    return TIconHandle(static_cast<HICON>(LoadImageW(module, W(iconName_), IMAGE_ICON, size, size, 0)));
  };
  smallIcon = load(SM_CXSMICON);
  bigIcon = load(SM_CXICON);
  return smallIcon && bigIcon;
}

// Icons of the window's own, over its class's, for a dpi other than theirs: loaded once a dpi.
void TForm::LoadIcons() {
  if (iconName_.empty() || !handle_ || iconsDpi_ == dpi_) return;
  const TOwnIcons* icons = nullptr;
  for (const TOwnIcons& own : ownIcons_)
    if (own.dpi == dpi_) icons = &own;
  if (!icons) {
    TOwnIcons loaded{dpi_, {}, {}};
    if (!LoadOwnIcons(loaded.smallIcon, loaded.bigIcon)) return;
    ownIcons_.push_back(std::move(loaded));
    icons = &ownIcons_.back();
  }
  SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons->smallIcon.Get()));
  SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons->bigIcon.Get()));
  iconsDpi_ = dpi_;
}

void TForm::Create() {
  CreateWithoutHandle();
  HandleNeeded();
}

void TForm::CreateWithoutHandle() {
  Load();
  if (OnCreate) Guarded(application_, [this] { OnCreate(this); });
}

void TForm::HandleNeeded() {
  if (!handle_) CreateHandle();
}

// A window with an icon of its own has it from its class, in both sizes, and so is made with it.
// Given afterwards with WM_SETICON, it would replace the default icon the window was made with, one
// size at a time (under Wine, both sizes taken in again for each). The others show the
// application's. Answers the class's own icons, null for a window without.
const TForm::TClassIcons* TForm::RegisterFormClass(const std::u16string& className) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &TWindowBinding::WindowProc<TForm>;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  const TClassIcons* classIcons = nullptr;
  if (iconName_.empty()) {
    wc.hIcon = LoadIconW(wc.hInstance, L"MAINICON");
  } else {
    auto [it, added] = ClassIcons().try_emplace(className);
    if (added) {
      it->second.dpi = dpi_;
      if (!LoadOwnIcons(it->second.smallIcon, it->second.bigIcon)) it->second = TClassIcons{};
    }
    if (it->second.bigIcon) {
      classIcons = &it->second;
      wc.hIcon = classIcons->bigIcon.Get();
      wc.hIconSm = classIcons->smallIcon.Get();
    }
  }
  wc.lpszClassName = W(className);
  RegisterWindowClass(wc);
  return classIcons;
}

// Hidden, at the size for the system's dpi; owned by the main window unless it is that. WM_NCCREATE
// gives handle_ its value.
void TForm::MakeWindow(const std::u16string& className) {
  const TApplication& application = App();
  const SIZE size = WindowSize(dpi_);
  HWND owner = application.MainForm == nullptr ? nullptr : application.MainForm->Handle();
  SystemCall([&] {
    CreateWindowExW(ExStyle(), W(className), W(Caption), Style(), CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, owner,
                    nullptr, GetModuleHandleW(nullptr), this);
    return handle_ != nullptr;
  });
}

// The monitor the window was placed on may have a dpi other than the system's: the one in force
// since sign-in, which the user may have changed since.
void TForm::FitToMonitor(const TClassIcons* classIcons) {
  const int dpi = WindowDpi(handle_);
  if (dpi != dpi_) {
    ScaleForDpi(dpi);
  } else {
    if (!laidOut_) Layout(dpi);
    if (!classIcons || classIcons->dpi != dpi_) LoadIcons();
  }
}

// The controls' windows are made where the layout has put them.
void TForm::CreateControls() {
  for (TControl* control : controls_.All())
    if (control->Windowed()) control->CreateHandle(handle_);
}

void TForm::CreateHandle() {
  const std::u16string className = u"Kdl" + Name;
  const TClassIcons* classIcons = RegisterFormClass(className);
  MakeWindow(className);
  FitToMonitor(classIcons);
  CreateControls();
}

bool TForm::Visible() const { return handle_ && IsWindowVisible(handle_); }

// A window that was hidden while its monitor's dpi changed may not have heard of it; one whose
// last layout failed tries again. Answers what the layout raised, for the caller to raise once the
// window is shown: a window left hidden over a picture that could not be scaled may be the only
// way back (leaving the tray, after the shell refused the icon).
std::exception_ptr TForm::FollowDpi() noexcept {
  try {
    if (const int dpi = WindowDpi(handle_); dpi != dpi_ || !laidOut_) ScaleForDpi(dpi);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

void TForm::Show() {
  HandleNeeded();
  const std::exception_ptr failure = FollowDpi();
  ShowWindow(handle_, IsIconic(handle_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(handle_);
  BringWindowToTop(handle_);
  if (failure) std::rethrow_exception(failure);
}

void TForm::ShowWithCommand(int showCommand) {
  HandleNeeded();
  const std::exception_ptr failure = FollowDpi();
  ShowWindow(handle_, showCommand);
  if (showCommand != SW_SHOWMINNOACTIVE) SetForegroundWindow(handle_);
  if (failure) std::rethrow_exception(failure);
}

// A form without its window yet has nothing to hide or close.
void TForm::Hide() {
  if (handle_) ShowWindow(handle_, SW_HIDE);
}

void TForm::Close() {
  if (handle_) PostMessageW(handle_, WM_CLOSE, 0, 0);
}

void TForm::PaintWindow() {
  const TPaint paint(handle_);
  HDC dc = paint.Get();
  // Without a device context the region stays to be painted, and the system would ask again at
  // once, for ever: it counts as painted, and the next change paints it.
  if (!dc) {
    ValidateRect(handle_, nullptr);
    return;
  }
  RECT client;
  GetClientRect(handle_, &client);
  // Drawn off screen first, so that the controls' layers never flicker.
  TMemoryDC buffer(CreateCompatibleDC(dc));
  TGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(dc, client.right, client.bottom));
  if (!buffer || !bitmap) return;
  TSelection selected(buffer.Get(), bitmap.Get());
  TGdiObject<HBRUSH> background(CreateSolidBrush(BackgroundColor(Color)));
  FillRect(buffer.Get(), &client, background.Get());
  for (TControl* control : controls_.All()) {
    if (!TFormControls::Drawn(*control)) continue;
    const TSavedDC saved(buffer.Get());
    IntersectClipRect(buffer.Get(), control->Left, control->Top, control->Left + control->Width,
                      control->Top + control->Height);
    control->Paint(buffer.Get());
  }
  BitBlt(dc, 0, 0, client.right, client.bottom, buffer.Get(), 0, 0, SRCCOPY);
}

LRESULT TForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (destroying_) return DefWindowProcW(handle_, message, wParam, lParam);
  std::optional<LRESULT> answer;
  switch (message) {
    case WM_GETDPISCALEDSIZE:
    case WM_DPICHANGED:
      answer = DpiMessage(message, wParam, lParam);
      break;
    case WM_PAINT:
    case WM_ERASEBKGND:
      answer = PaintMessage(message);
      break;
    case WM_CLOSE:
      answer = CloseMessage();
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      answer = KeyMessage(wParam);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_SETCURSOR:
      answer = MouseMessage(message, wParam, lParam);
      break;
    case WM_ACTIVATE:
    case WM_SETFOCUS:
      answer = FocusMessage(message, wParam);
      break;
    case WM_ENABLE:
      // While a box is open the window takes no click: what acts is unavailable until it goes.
      controls_.TellEach(EVENT_OBJECT_STATECHANGE, true);
      break;
    case WM_CTLCOLOREDIT:
      answer = ColorMessage(wParam, lParam);
      break;
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      ThemeMessage(message, wParam);
      break;
    case WM_GETOBJECT:
    case AccessibleActionMessage:
      answer = AccessibilityMessage(message, wParam, lParam);
      break;
    default:
      break;
  }
  return answer ? *answer : DefWindowProcW(handle_, message, wParam, lParam);
}

std::optional<LRESULT> TForm::DpiMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDPISCALEDSIZE) {
    // The window's size for the new dpi is the designed client area at that dpi with its frame,
    // so that the rectangle WM_DPICHANGED then suggests holds exactly that.
    *reinterpret_cast<SIZE*>(lParam) = WindowSize(LOWORD(wParam));
    return TRUE;
  }
  // The window takes the place the system suggests. When the layout fails it keeps the one it had,
  // whole, and the size that holds it, in the frame of the new dpi; the next change or show tries
  // again (its dpi is not the monitor's). The failure is told after.
  const int dpi = HIWORD(wParam);
  std::exception_ptr failure;
  try {
    Layout(dpi);
  } catch (...) {
    failure = std::current_exception();
  }
  const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
  SIZE size{suggested->right - suggested->left, suggested->bottom - suggested->top};
  if (failure) {
    const RECT r = WindowRectForDpi(RECT{0, 0, ClientWidth, ClientHeight}, Style(), ExStyle(), dpi);
    size = {r.right - r.left, r.bottom - r.top};
  }
  SetWindowPos(handle_, nullptr, suggested->left, suggested->top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(handle_, nullptr, FALSE);
  if (failure) std::rethrow_exception(failure);
  LoadIcons();
  return 0;
}

std::optional<LRESULT> TForm::PaintMessage(UINT message) {
  if (message == WM_ERASEBKGND) return 1;  // the paint covers all
  PaintWindow();
  return 0;
}

std::optional<LRESULT> TForm::CloseMessage() {
  TApplication& application = App();
  if (application.MainForm == this) application.Terminate();
  else Hide();
  return 0;
}

// The handler may change the key, or take it (0), before the window's default handling.
std::optional<LRESULT> TForm::KeyMessage(WPARAM& wParam) {
  if (!OnKeyDown) return std::nullopt;
  WORD key = static_cast<WORD>(wParam);
  OnKeyDown(this, key, KeyboardShiftState());
  if (key == 0) return 0;
  wParam = key;
  return std::nullopt;
}

std::optional<LRESULT> TForm::MouseMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const auto x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  switch (message) {
    case WM_LBUTTONDOWN:
      pressed_ = controls_.DrawnAt(POINT{x, y});
      if (pressed_) SetCapture(handle_);
      return 0;
    case WM_LBUTTONUP: {
      TControl* pressed = pressed_;
      pressed_ = nullptr;
      if (GetCapture() == handle_) ReleaseCapture();
      if (pressed && controls_.DrawnAt(POINT{x, y}) == pressed) controls_.Click(*pressed);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != handle_) pressed_ = nullptr;
      return std::nullopt;
    default:  // WM_SETCURSOR
      if (reinterpret_cast<HWND>(wParam) != handle_ || LOWORD(lParam) != HTCLIENT) return std::nullopt;
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(handle_, &p);
      const TControl* c = controls_.DrawnAt(p);
      SetCursor(LoadCursorW(nullptr, c && c->Cursor == TCursor::crHandPoint ? IDC_HAND : IDC_ARROW));
      return TRUE;
  }
}

// The first windowed control takes the focus whenever the window is activated or given it.
std::optional<LRESULT> TForm::FocusMessage(UINT message, WPARAM wParam) {
  if (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) return std::nullopt;
  HWND focus = controls_.FocusTarget();
  if (!focus) return std::nullopt;
  SetFocus(focus);
  return 0;
}

// A box without a colour of its own takes the window's, with the text in its font colour.
std::optional<LRESULT> TForm::ColorMessage(WPARAM wParam, LPARAM lParam) {
  for (const auto& c : components_)
    if (auto* edit = dynamic_cast<TEdit*>(c.get()); edit && edit->Handle() == reinterpret_cast<HWND>(lParam)) {
      HDC dc = reinterpret_cast<HDC>(wParam);
      const COLORREF back = BackgroundColor(edit->Color == clNone ? Color : edit->Color);
      SetTextColor(dc, TextColor(edit->Font.Color, false));
      SetBkColor(dc, back);
      editBrush_ = TGdiObject<HBRUSH>(CreateSolidBrush(back));
      return reinterpret_cast<LRESULT>(editBrush_.Get());
    }
  return std::nullopt;
}

// A switch of High Contrast or of the system's colours repaints at once, the edit box too.
void TForm::ThemeMessage(UINT message, WPARAM wParam) {
  if (ColoursChanged(message, wParam))
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

std::optional<LRESULT> TForm::AccessibilityMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == AccessibleActionMessage) {
    RunAccessibleAction(*this, static_cast<long>(wParam));
    return 0;
  }
  if (const LRESULT answer = AnswerGetObject(*this, wParam, lParam)) return answer;
  return std::nullopt;
}

}  // namespace vcl
