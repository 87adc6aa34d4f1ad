#include "Forms.h"

#include "rtl/Text.h"
#include "vcl/Accessibility.h"
#include "vcl/ExtCtrls.h"
#include "vcl/HighContrast.h"
#include "vcl/Shell.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

namespace vcl {

namespace {
TScreen screen;
TApplication application;

std::u16string ResourceText(const std::u16string& name) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, W(name), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL data = info ? LoadResource(module, info) : nullptr;
  const void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes) throw rtl::EResNotFound(rtl::Format(u"Resource %s not found", {name}));
  return rtl::Utf8ToUtf16(std::string_view(static_cast<const char*>(bytes), SizeofResource(module, info)));
}

// The icons a window class was registered with, and the dpi of their sizes. A class lasts as long as
// the process, and so do they: never freed, so that no class is left holding a freed icon.
struct TClassIcons {
  int dpi = 0;
  TIconHandle smallIcon, bigIcon;
};
std::map<std::u16string, TClassIcons>& ClassIcons() {
  static auto* icons = new std::map<std::u16string, TClassIcons>;
  return *icons;
}
}  // namespace

TScreen* Screen = &screen;
TApplication* Application = &application;

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }
int TScreen::PixelsPerInch() const {
  TWindowDC dc(nullptr);
  return dc ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 96;
}

// --- descriptions -------------------------------------------------------------------------------

void TDescriptionLoader::Fail(int line, const std::u16string& what) const {
  throw rtl::EParserError(
      rtl::Format(u"Ошибка в описании окна %s, строка %s: %s", {source_, rtl::IntToStr(line), what}));
}

const rtl::TDescriptionValue& TDescriptionLoader::Expect(const rtl::TDescriptionValue& v,
                                                         rtl::TDescriptionValue::TKind kind, const char16_t* what) {
  if (v.Kind != kind) Fail(v.Line, std::u16string(u"ожидалось ") + what);
  return v;
}

int TDescriptionLoader::Integer(const rtl::TDescriptionValue& v) {
  return static_cast<int>(Expect(v, rtl::TDescriptionValue::TKind::Integer, u"число").Integer);
}

std::u16string TDescriptionLoader::Text(const rtl::TDescriptionValue& v) {
  return Expect(v, rtl::TDescriptionValue::TKind::Text, u"текст в кавычках").Text;
}

bool TDescriptionLoader::Boolean(const rtl::TDescriptionValue& v) {
  const std::u16string& name = Expect(v, rtl::TDescriptionValue::TKind::Name, u"True или False").Text;
  if (name == u"True") return true;
  if (name == u"False") return false;
  Fail(v.Line, u"ожидалось True или False");
}

TColor TDescriptionLoader::Color(const rtl::TDescriptionValue& v) {
  if (v.Kind == rtl::TDescriptionValue::TKind::Integer) return static_cast<TColor>(v.Integer);
  static const std::map<std::u16string, TColor> names = {
      {u"clWindowText", clWindowText}, {u"clHighlight", clHighlight}, {u"clBtnFace", clBtnFace},
      {u"clWindow", clWindow},         {u"clNone", clNone},           {u"clBlack", RGB(0, 0, 0)},
  };
  auto it = names.find(Expect(v, rtl::TDescriptionValue::TKind::Name, u"цвет").Text);
  if (it == names.end()) Fail(v.Line, u"неизвестный цвет " + v.Text);
  return it->second;
}

TCursor TDescriptionLoader::Cursor(const rtl::TDescriptionValue& v) {
  const std::u16string& name = Expect(v, rtl::TDescriptionValue::TKind::Name, u"курсор").Text;
  if (name == u"crDefault") return TCursor::crDefault;
  if (name == u"crArrow") return TCursor::crArrow;
  if (name == u"crHandPoint") return TCursor::crHandPoint;
  Fail(v.Line, u"неизвестный курсор " + name);
}

TAccessibleRole TDescriptionLoader::AccessibleRole(const rtl::TDescriptionValue& v) {
  static const std::map<std::u16string, TAccessibleRole> names = {
      {u"arAutomatic", TAccessibleRole::arAutomatic},   {u"arStaticText", TAccessibleRole::arStaticText},
      {u"arPushButton", TAccessibleRole::arPushButton}, {u"arLink", TAccessibleRole::arLink},
      {u"arGraphic", TAccessibleRole::arGraphic},
  };
  auto it = names.find(Expect(v, rtl::TDescriptionValue::TKind::Name, u"роль").Text);
  if (it == names.end()) Fail(v.Line, u"неизвестная роль " + v.Text);
  return it->second;
}

TNotifyEvent TDescriptionLoader::NotifyEvent(const rtl::TDescriptionValue& v) {
  auto it = form_.notifyHandlers_.find(Expect(v, rtl::TDescriptionValue::TKind::Name, u"имя обработчика").Text);
  if (it == form_.notifyHandlers_.end()) Fail(v.Line, u"нет обработчика " + v.Text);
  return it->second;
}

TKeyEvent TDescriptionLoader::KeyEvent(const rtl::TDescriptionValue& v) {
  auto it = form_.keyHandlers_.find(Expect(v, rtl::TDescriptionValue::TKind::Name, u"имя обработчика").Text);
  if (it == form_.keyHandlers_.end()) Fail(v.Line, u"нет обработчика клавиш " + v.Text);
  return it->second;
}

// --- forms --------------------------------------------------------------------------------------

TForm::TForm(std::u16string descriptionResource) : resource_(std::move(descriptionResource)) {}

TForm::~TForm() {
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
  const rtl::TDescription d = rtl::ParseDescription(ResourceText(resource_), resource_);
  TDescriptionLoader loader(*this, resource_);
  Name = d.Name;
  for (const auto& [name, value] : d.Properties)
    if (!SetProperty(name, value, loader)) loader.Fail(value.Line, u"у окна нет свойства " + name);
  for (const auto& child : d.Children) components_.push_back(MakeComponent(child, loader));
  if (!fields_.empty()) loader.Fail(d.Line, u"в описании нет " + fields_.begin()->first);

  for (auto& c : components_)
    if (auto* control = dynamic_cast<TControl*>(c.get())) control->KeepDesign();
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
}

void TForm::Layout(int dpi) {
  dpi_ = dpi;
  laidOut_ = true;
  ClientWidth = MulDiv(designClientWidth_, dpi, 96);
  ClientHeight = MulDiv(designClientHeight_, dpi, 96);
  for (auto& c : components_)
    if (auto* control = dynamic_cast<TControl*>(c.get())) control->ScaleTo(dpi);
}

DWORD TForm::Style() const { return WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN; }

DWORD TForm::ExStyle() const {
  const bool main = Application->MainForm == nullptr || Application->MainForm == this;
  return main && Application->MainFormOnTaskBar ? WS_EX_APPWINDOW : 0;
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

// Icons of the window's own, over its class's, for a dpi other than theirs.
void TForm::LoadIcons() {
  if (iconName_.empty() || !handle_) return;
  TIconHandle smallIcon, bigIcon;
  if (!LoadOwnIcons(smallIcon, bigIcon)) return;
  SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.Get()));
  SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon.Get()));
  // The window has let go of the old ones by now.
  smallIcon_ = std::move(smallIcon);
  bigIcon_ = std::move(bigIcon);
}

void TForm::Create() {
  CreateWithoutHandle();
  HandleNeeded();
}

void TForm::CreateWithoutHandle() {
  Load();
  if (OnCreate) Guarded([&] { OnCreate(this); });
}

void TForm::HandleNeeded() {
  if (!handle_) CreateHandle();
}

void TForm::CreateHandle() {
  const std::u16string className = u"Kdl" + Name;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &TForm::StaticProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A window with an icon of its own has it from its class, in both sizes, and so is made with it.
  // Given afterwards with WM_SETICON, it would replace the default icon the window was made with, one
  // size at a time (under Wine, both sizes taken in again for each). The others show the
  // application's.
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
  SetLastError(0);
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) RaiseOutOfResources();

  const bool main = Application->MainForm == nullptr;
  const SIZE size = WindowSize(dpi_);
  HWND owner = main ? nullptr : Application->MainForm->Handle();
  SetLastError(0);
  CreateWindowExW(ExStyle(), W(className), W(Caption), Style(), CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, owner,
                  nullptr, wc.hInstance, this);
  if (!handle_) RaiseOutOfResources();

  // The monitor the window was placed on may have a dpi other than the system's: the one in force
  // since sign-in, which the user may have changed since.
  const int dpi = WindowDpi(handle_);
  if (dpi != dpi_) {
    ScaleForDpi(dpi);
  } else {
    if (!laidOut_) Layout(dpi);
    if (!classIcons || classIcons->dpi != dpi_) LoadIcons();
  }
  // The controls' windows are made where the layout has put them.
  for (auto& c : components_)
    if (auto* control = dynamic_cast<TControl*>(c.get()); control && control->Windowed())
      control->CreateHandle(handle_);
}

bool TForm::Visible() const { return handle_ && IsWindowVisible(handle_); }

// A window that was hidden while its monitor's dpi changed may not have heard of it.
void TForm::FollowDpi() {
  if (const int dpi = WindowDpi(handle_); dpi != dpi_) ScaleForDpi(dpi);
}

void TForm::Show() {
  HandleNeeded();
  FollowDpi();
  ShowWindow(handle_, IsIconic(handle_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(handle_);
  BringWindowToTop(handle_);
}

void TForm::ShowWithCommand(int showCommand) {
  HandleNeeded();
  FollowDpi();
  ShowWindow(handle_, showCommand);
  if (showCommand != SW_SHOWMINNOACTIVE) SetForegroundWindow(handle_);
}

// A form without its window yet has nothing to hide or close.
void TForm::Hide() {
  if (handle_) ShowWindow(handle_, SW_HIDE);
}

void TForm::Close() {
  if (handle_) PostMessageW(handle_, WM_CLOSE, 0, 0);
}

TControl* TForm::ControlAt(int x, int y) const {
  for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
    auto* c = dynamic_cast<TControl*>(it->get());
    if (c && c->Visible && !c->Windowed() && x >= c->Left && x < c->Left + c->Width && y >= c->Top &&
        y < c->Top + c->Height)
      return c;
  }
  return nullptr;
}

HWND TForm::FocusTarget() const {
  for (const auto& c : components_)
    if (auto* control = dynamic_cast<TControl*>(c.get()); control && control->Windowed() && control->Visible)
      return control->Handle();
  return nullptr;
}

void TForm::PaintWindow() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle_, &ps);
  RECT client;
  GetClientRect(handle_, &client);
  {
    // Drawn off screen first, so that the controls' layers never flicker.
    TMemoryDC buffer(CreateCompatibleDC(dc));
    TGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(dc, client.right, client.bottom));
    if (buffer && bitmap) {
      TSelection selected(buffer.Get(), bitmap.Get());
      TGdiObject<HBRUSH> background(CreateSolidBrush(BackgroundColor(Color)));
      FillRect(buffer.Get(), &client, background.Get());
      for (const auto& c : components_) {
        auto* control = dynamic_cast<TControl*>(c.get());
        if (!control || !control->Visible || control->Windowed()) continue;
        const int saved = SaveDC(buffer.Get());
        IntersectClipRect(buffer.Get(), control->Left, control->Top, control->Left + control->Width,
                          control->Top + control->Height);
        control->Paint(buffer.Get());
        RestoreDC(buffer.Get(), saved);
      }
      BitBlt(dc, 0, 0, client.right, client.bottom, buffer.Get(), 0, 0, SRCCOPY);
    }
  }
  EndPaint(handle_, &ps);
}

LRESULT CALLBACK TForm::StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ObjectWindowProc<TForm>(window, message, wParam, lParam);
}

// Sent to per-monitor aware windows; older headers do not have them.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_GETDPISCALEDSIZE
#define WM_GETDPISCALEDSIZE 0x02E4
#endif

LRESULT TForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDPISCALEDSIZE: {
      // The window's size for the new dpi is the designed client area at that dpi with its frame,
      // so that the rectangle WM_DPICHANGED then suggests holds exactly that.
      const SIZE size = WindowSize(LOWORD(wParam));
      *reinterpret_cast<SIZE*>(lParam) = size;
      return TRUE;
    }
    case WM_DPICHANGED: {
      Layout(HIWORD(wParam));
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(handle_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      LoadIcons();
      InvalidateRect(handle_, nullptr, FALSE);
      return 0;
    }
    case WM_PAINT:
      PaintWindow();
      return 0;
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      if (ColoursChanged(message, wParam))
        RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      break;
    case WM_GETOBJECT:
      if (const LRESULT answer = AnswerGetObject(*this, wParam, lParam)) return answer;
      break;
    case AccessibleActionMessage:
      RunAccessibleAction(*this, wParam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CLOSE:
      if (Application->MainForm == this) Application->Terminate();
      else Hide();
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (OnKeyDown) {
        WORD key = static_cast<WORD>(wParam);
        OnKeyDown(this, key, KeyboardShiftState());
        if (key == 0) return 0;
        wParam = key;
      }
      break;
    case WM_LBUTTONDOWN:
      pressed_ = ControlAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      if (pressed_) SetCapture(handle_);
      return 0;
    case WM_LBUTTONUP: {
      TControl* pressed = pressed_;
      pressed_ = nullptr;
      if (GetCapture() == handle_) ReleaseCapture();
      if (pressed && pressed->OnClick &&
          ControlAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))) == pressed)
        pressed->OnClick(pressed);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != handle_) pressed_ = nullptr;
      break;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == handle_ && LOWORD(lParam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(handle_, &p);
        const TControl* c = ControlAt(p.x, p.y);
        SetCursor(LoadCursorW(nullptr, c && c->Cursor == TCursor::crHandPoint ? IDC_HAND : IDC_ARROW));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        if (HWND focus = FocusTarget()) {
          SetFocus(focus);
          return 0;
        }
      }
      break;
    case WM_SETFOCUS:
      if (HWND focus = FocusTarget()) {
        SetFocus(focus);
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
      for (const auto& c : components_)
        if (auto* edit = dynamic_cast<TEdit*>(c.get()); edit && edit->Handle() == reinterpret_cast<HWND>(lParam)) {
          HDC dc = reinterpret_cast<HDC>(wParam);
          // A box without a colour of its own takes the window's, with the text in its font colour.
          const COLORREF back = BackgroundColor(edit->Color == clNone ? Color : edit->Color);
          SetTextColor(dc, TextColor(edit->Font.Color, false));
          SetBkColor(dc, back);
          editBrush_ = TGdiObject<HBRUSH>(CreateSolidBrush(back));
          return reinterpret_cast<LRESULT>(editBrush_.Get());
        }
      break;
    default:
      break;
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}

// --- the application ----------------------------------------------------------------------------

TApplication::TApplication() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  Title = rtl::TitleFromExeName(std::u16string(reinterpret_cast<const char16_t*>(path), n), LowerCase);
}

TApplication::~TApplication() {
  while (!forms_.empty()) forms_.pop_back();
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

namespace {
void FollowUsersFormats() {
  SetThreadLocale(LOCALE_USER_DEFAULT);
  ReadFormatSettings();
}
}  // namespace

void TApplication::Initialize() {
  // The timers tick through a callback (StartTimer), around which Windows would swallow whatever
  // escapes it; SetTimer's documentation asks to turn that off before the first timer. A system
  // that does not know the setting refuses it and keeps its way.
  BOOL swallow = FALSE;
  SetUserObjectInformationW(GetCurrentProcess(), UOI_TIMERPROC_EXCEPTION_SUPPRESSION, &swallow, sizeof swallow);
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  ReadFormatSettings();
}

void TApplication::HandleNeeded() {
  if (handle_) return;
  // The main window carries the taskbar button.
  handle_ = CreateHiddenWindow(L"KdlApplication", &TApplication::StaticProc,
                               LoadIconW(GetModuleHandleW(nullptr), L"MAINICON"), nullptr);
  // The user may have changed the formats while there was no window to hear of it.
  if (UpdateFormatSettings) FollowUsersFormats();
}

HWND TApplication::Handle() {
  HandleNeeded();
  return handle_;
}

// Only the main window is made at once: the others, hidden until something shows them, follow
// once the main window is up (Run), so that it comes sooner.
void TApplication::AddForm(std::unique_ptr<TForm> form) {
  TForm* f = form.get();
  forms_.push_back(std::move(form));
  if (MainForm) {
    f->CreateWithoutHandle();
    return;
  }
  f->Create();
  MainForm = f;
}

void TApplication::HandleAllNeeded() {
  HandleNeeded();
  for (const auto& form : forms_) form->HandleNeeded();
}

void CALLBACK TApplication::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  TApplication* self = Application;
  if (id == self->handlesTimer_) {
    KillTimer(nullptr, id);
    self->handlesTimer_ = 0;
    Guarded([self] { self->HandleAllNeeded(); });
    return;
  }
  auto it = self->timers_.find(id);
  if (it == self->timers_.end()) return;
  TTimer* timer = it->second;
  Guarded([&] { timer->Tick(); });
}

void TApplication::Run() {
  if (!MainForm) return;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  const int asked = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWNORMAL;
  MainForm->ShowWithCommand(asked == SW_SHOWMAXIMIZED     ? SW_SHOWMAXIMIZED
                            : asked == SW_SHOWMINNOACTIVE ? SW_SHOWMINNOACTIVE
                                                          : SW_SHOWNORMAL);
  // A timer's tick comes after every other message, the first paint included, and also when the
  // window starts minimised and is not painted.
  handlesTimer_ = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &TApplication::TimerProc);
  if (!handlesTimer_) Guarded([this] { HandleAllNeeded(); });
  // The links of the About window go through ShellExecute, which may hand them to shell extensions
  // that are COM objects: the window thread is a single-threaded apartment for the whole loop, as
  // ShellExecute's documentation asks. Entered once the main window is up, since loading COM is a
  // good part of a start-up; nothing before the loop needs it.
  const TComApartment apartment(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The windows go in the reverse order of their making.
  while (!forms_.empty()) forms_.pop_back();
  MainForm = nullptr;
}

void TApplication::Terminate() { PostQuitMessage(0); }

namespace {
struct TDisabled {
  HWND keep;
  std::vector<HWND> windows;
};
BOOL CALLBACK DisableWindow(HWND window, LPARAM param) {
  auto* d = reinterpret_cast<TDisabled*>(param);
  if (window != d->keep && IsWindowVisible(window) && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    d->windows.push_back(window);
  }
  return TRUE;
}
}  // namespace

void TApplication::HandleException(const rtl::Exception& e) {
  HWND owner = GetActiveWindow();
  // The hidden window may not be there yet (an error at start-up): without an owner the box would
  // have a taskbar button of its own.
  if (!owner) {
    try {
      owner = Handle();
    } catch (...) {
      owner = nullptr;
    }
  }
  // Modal to every window of the program, not only to its owner.
  TDisabled disabled{owner, {}};
  EnumThreadWindows(GetCurrentThreadId(), &DisableWindow, reinterpret_cast<LPARAM>(&disabled));
  MessageBoxW(owner, W(rtl::ErrorBoxText(e)), W(Title), MB_OK | MB_ICONSTOP);
  for (HWND w : disabled.windows) EnableWindow(w, TRUE);
}

UINT_PTR TApplication::StartTimer(unsigned interval, TTimer* timer) {
  const UINT_PTR id = SetTimer(nullptr, 0, interval, &TApplication::TimerProc);
  if (id) timers_[id] = timer;
  return id;
}

void TApplication::StopTimer(UINT_PTR id) {
  KillTimer(nullptr, id);
  timers_.erase(id);
}

LRESULT CALLBACK TApplication::StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TApplication* self = Application;
  if ((message == WM_SETTINGCHANGE || (self->taskbarCreated_ && message == self->taskbarCreated_)) &&
      self->UpdateFormatSettings) {
    Guarded(FollowUsersFormats);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void ShowApplicationError(const rtl::Exception& e, const void* address) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::u16string module(reinterpret_cast<const char16_t*>(path), n);
  module = module.substr(module.find_last_of(u"\\/") + 1);
  wchar_t where[32];
  wsprintfW(where, L"%p", address);
  // Unlike the error box, this box ends the message with "." unless it has one already.
  std::u16string message = e.Message();
  if (message.empty() || message.back() != u'.') message += u'.';
  const std::u16string text = rtl::Format(u"Exception %s in module %s at %s.\n%s",
                                          {rtl::Utf8ToUtf16(e.ClassName()), module, U(where), message});
  MessageBoxW(nullptr, W(text), L"Application Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

int RunStartUp(std::initializer_list<TStartUpStep> steps) {
  for (TStartUpStep step : steps) {
    try {
      step();
    } catch (...) {
      try {
        rtl::HandleCurrentException(
            [step](const rtl::Exception& e) { ShowApplicationError(e, reinterpret_cast<const void*>(step)); });
      } catch (...) {
        // No memory even for the box: the exit code still tells.
      }
      return 1;
    }
  }
  return 0;
}

}  // namespace vcl
