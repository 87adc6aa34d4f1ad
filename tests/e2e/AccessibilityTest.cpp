// The real program as a screen reader or voice control meets it: from another process in the same
// session, through the system's accessibility interfaces only. Both windows' trees against their
// descriptions at the session's dpi, hit testing, navigation and the focus; and every default
// action with its effect, the call having returned before the effect.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ProgramProcess.h"
#include "support/ComRef.h"

namespace {

using e2e::EnvironmentPath;
using e2e::Poll;
using e2e::TFolder;

// Converts in two passes: the first call only reports the byte count, the second fills a string of
// that size. The length is passed explicitly, so no terminator is counted. The empty string leaves
// early because WideCharToMultiByte treats a source length of 0 as an error. The tests convert
// both sides of a text comparison, so that a failure prints readable text.
std::string Utf8(const std::wstring& s) {
  if (s.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The program, started in a folder of its own; closed when the test is over.
class TProgram {
public:
  TProgram() : program_(EnvironmentPath("KDL_PROGRAM"), folder_.path) {}
  bool Started() const { return program_.Started(); }
  const TFolder& Folder() const { return folder_; }
  HWND Find(const std::wstring& caption, const wchar_t* className = nullptr, bool visibleOnly = true) const {
    return program_.Find(caption, className, visibleOnly);
  }
  HWND WaitFor(const std::wstring& caption, const wchar_t* className = nullptr) const {
    return program_.WaitFor(caption, className);
  }
  // "#32770" is the window class of the system's own dialogs, message boxes among them. MessageBox
  // is also a macro of windows.h; declaration and calls all come after that header, so they are
  // renamed alike.
  HWND MessageBox() const { return Find(L"", L"#32770"); }

  static inline const std::wstring MainCaption = e2e::MainCaption;
  static inline const std::wstring AboutCaption = L"О программе";

private:
  // Declared before program_ because members are built in declaration order and the constructor
  // passes folder_.path to program_. Destruction runs the other way, so the folder outlives the
  // program object that was started in it.
  TFolder folder_{L"kdl-a11y-"};
  e2e::TProgram program_;
};

// Takes ownership of the BSTR: copies it by its stored length, then frees it. A null BSTR gives an
// empty string, and SysFreeString accepts null.
std::wstring Take(BSTR s) {
  std::wstring out = s ? std::wstring(s, SysStringLen(s)) : std::wstring();
  SysFreeString(s);
  return out;
}

// One element as a client sees it: an object, and a child number in it (0 for the object itself).
struct TElement {
  long Id = 0;  // its child id; 0 for an object of its own
  std::wstring Name;
  long Role = 0;
  long State = 0;
  RECT Location{};
  std::wstring DefaultAction;
};

TElement Read(IAccessible* object, long child) {
  TElement e;
  e.Id = child;
  BSTR s = nullptr;
  if (object->get_accName(Id(child), &s) == S_OK) e.Name = Take(s);
  VARIANT v;
  VariantInit(&v);
  if (SUCCEEDED(object->get_accRole(Id(child), &v)) && v.vt == VT_I4) e.Role = v.lVal;
  VariantClear(&v);
  if (SUCCEEDED(object->get_accState(Id(child), &v)) && v.vt == VT_I4) e.State = v.lVal;
  VariantClear(&v);
  long l = 0, t = 0, w = 0, h = 0;
  if (SUCCEEDED(object->accLocation(&l, &t, &w, &h, Id(child)))) e.Location = RECT{l, t, l + w, t + h};
  s = nullptr;
  if (object->get_accDefaultAction(Id(child), &s) == S_OK) e.DefaultAction = Take(s);
  return e;
}

// The element a VARIANT from the tree stands for: a child number of `parent`, or an object of its own.
TElement Read(IAccessible* parent, const VARIANT& v) {
  // A plain number belongs to the parent, so the parent is asked about it. An object is asked
  // about itself instead, through a reference that lasts just for the reading. The variant stays
  // the caller's to clear.
  if (v.vt == VT_I4) return Read(parent, v.lVal);
  if (v.vt == VT_DISPATCH && v.pdispVal) {
    TRef<IAccessible> own;
    if (SUCCEEDED(v.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(own.Out()))))
      return Read(own.Get(), CHILDID_SELF);
  }
  return TElement{};
}

// Fetches the children in one call and reads them in the order given, so element i is child number
// i + 1. The checks are EXPECT because a fatal ASSERT needs a function that returns void.
std::vector<TElement> Children(IAccessible* object) {
  long count = 0;
  EXPECT_EQ(object->get_accChildCount(&count), S_OK);
  std::vector<VARIANT> children(static_cast<std::size_t>(count));
  long got = 0;
  if (count > 0) {
    EXPECT_EQ(AccessibleChildren(object, 0, count, children.data(), &got), S_OK);
  }
  EXPECT_EQ(got, count);
  std::vector<TElement> elements;
  for (long i = 0; i < got; ++i) {
    elements.push_back(Read(object, children[static_cast<std::size_t>(i)]));
    // A child that is an object holds a reference inside its variant; clearing it here, after the
    // reading, gives that reference back.
    VariantClear(&children[static_cast<std::size_t>(i)]);
  }
  return elements;
}

// The object passed in must still be empty, since its pointer is written through Out().
bool ClientObject(HWND window, TRef<IAccessible>& object) {
  return SUCCEEDED(
      AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(object.Out())));
}

int Dpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// MulDiv rounds to the nearest integer, negative values too: at 120 dpi a height of 33 (41.25)
// becomes 41 and a left edge of -73 (-91.25) becomes -91. The edges are compared exactly, so
// another rounding would fail at some scales.
int Scaled(int v) { return MulDiv(v, Dpi(), 96); }

// A label's size as the program lays it out: its text in Tahoma of that height at the dpi.
SIZE TextSize(const std::wstring& text, int fontHeight) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A negative height asks for the character height without internal leading. At 120 dpi -11
  // scales to -13.75 and is rounded to -14.
  HFONT font =
      CreateFontW(Scaled(fontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT only measures and writes the size into r; nothing is drawn. DT_NOPREFIX counts an
  // ampersand as an ordinary character.
  DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  // A font must not be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return SIZE{r.right, r.bottom};
}

// What a window's description says each shown control is, at 96 dpi, in the order it is drawn. Its
// child id is its place among the controls offered when the window is made (from 1, in the
// description's order), then among the others; a picture that only decorates (no name, no action)
// is not offered.
struct TDesigned {
  long Id;
  const wchar_t* Name;
  long Role;
  long State;
  int Left, Top, Width, Height;
  int FontHeight;  // a label's: its size follows its text
  const wchar_t* Action;
  bool Offered = true;  // false for a picture that only decorates: not offered, but drawn where it is
};

const long Static = ROLE_SYSTEM_STATICTEXT, Button = ROLE_SYSTEM_PUSHBUTTON, Link = ROLE_SYSTEM_LINK,
           Graphic = ROLE_SYSTEM_GRAPHIC, Text_ = ROLE_SYSTEM_TEXT;
const long ReadOnly = STATE_SYSTEM_READONLY, Linked = STATE_SYSTEM_LINKED, Focusable = STATE_SYSTEM_FOCUSABLE;

// Left out: 10 and 11, hidden (the picture of the screen, the name of the last file).
const TDesigned MainWindow[] = {
    {1, L"Свернуть в трей", Button, 0, 260, 8, 38, 33, 0, L"Нажать"},
    {2, L"О программе", Button, 0, 304, 8, 41, 33, 0, L"Нажать"},
    {3, L"Кадрилон", Graphic, ReadOnly, -2, -1, 150, 65, 0, L""},
    {4, L"Сделать просто скриншот", Static, ReadOnly, 8, 80, 0, 0, -11, L""},
    {5, L"ВЫПОЛНИТЬ", Button, 0, 158, 72, 0, 0, -19, L"Нажать"},
    {12, L"", Graphic, ReadOnly, -73, 99, 458, 94, 0, L"", false},  // the strip
    {6, L"Скриншот спустя", Static, ReadOnly, 8, 120, 0, 0, -11, L""},
    {7, L"секунды", Static, ReadOnly, 133, 120, 0, 0, -11, L""},
    {8, L"ВЫПОЛНИТЬ", Button, 0, 190, 115, 0, 0, -19, L"Нажать"},
    {9, L"Скриншот спустя … секунды", Text_, Focusable, 102, 117, 25, 21, 0, L""},
};
const TDesigned AboutWindow[] = {
    {1, L"Кадрилон 2.0", Static, ReadOnly, 120, 16, 0, 0, -13, L""},
    {2, L"2012", Static, ReadOnly, 152, 38, 0, 0, -13, L""},
    {3, L"Страница разработчика", Link, Linked, 71, 208, 185, 161, 0, L"Перейти"},
    {4, L"По заказу", Static, ReadOnly, 135, 399, 0, 0, -13, L""},
    {5, L"firm.example", Link, Linked, 103, 456, 0, 0, -25, L"Перейти"},
    {11, L"", Graphic, ReadOnly, -35, 399, 113, 105, 0, L"", false},  // the pictures beside it
    {12, L"", Graphic, ReadOnly, 255, 417, 105, 105, 0, L"", false},
    {6, L"Чтобы сделать скриншот, нажмите F12", Static, ReadOnly, 8, 68, 0, 0, -13, L""},
    {7, L"Не волнуйтесь, окно KDL на скриншоте не отобразиться.", Static, ReadOnly, 8, 90, 0, 0, -13, L""},
    {8, L"Если не используете программу, то можете свернуть ", Static, ReadOnly, 8, 112, 0, 0, -13, L""},
    {9, L"в трею по нажатию этой кнопки:", Static, ReadOnly, 8, 134, 0, 0, -13, L""},
    {10, L"Свернуть в трей", Graphic, ReadOnly, 210, 134, 46, 41, 0, L""},
};
constexpr long MainTray = 1, MainAbout = 2, MainImmediate = 5, MainDelayed = 8, MainEdit = 9;
constexpr long AboutLogo = 3, AboutCustomer = 5;

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Where a designed child is on the screen: scaled, and cut to the client area it is shown in.
RECT Expected(HWND window, const TDesigned& d) {
  // These are client coordinates of the window; the screen coordinates that accessibility reports
  // are made just before returning.
  RECT r{Scaled(d.Left), Scaled(d.Top), 0, 0};
  if (d.FontHeight) {
    const SIZE size = TextSize(d.Name, d.FontHeight);
    r.right = r.left + size.cx;
    r.bottom = r.top + size.cy;
  } else {
    r.right = r.left + Scaled(d.Width);
    r.bottom = r.top + Scaled(d.Height);
  }
  RECT client, shown;
  if (d.Role == Text_) {
    // A child window where its design puts it; its object is its client area, inside its border.
    HWND edit = FindWindowExW(window, nullptr, L"Edit", nullptr);
    // GetWindowRect answers in screen coordinates, so the frame is mapped back into the parent's
    // client area before it is compared with the design. That checks the outer frame; what is
    // returned below is the inner client rectangle on the screen.
    RECT placed;
    GetWindowRect(edit, &placed);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_TRUE(EqualRect(&placed, &r)) << "the edit box at " << Describe(placed) << ", designed " << Describe(r);
    GetClientRect(edit, &shown);
    MapWindowPoints(edit, nullptr, reinterpret_cast<POINT*>(&shown), 2);
    return shown;
  }
  GetClientRect(window, &client);
  // At 96 dpi the picture at left -35 with width 113 spans -35 to 78, of which 0 to 78 remains.
  // The cut comes before the mapping because both rectangles are still in client coordinates here.
  IntersectRect(&shown, &r, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&shown), 2);
  return shown;
}

template <std::size_t N>
std::vector<TDesigned> OfferedOf(const TDesigned (&design)[N]) {
  std::vector<TDesigned> offered;
  for (const TDesigned& d : design)
    if (d.Offered) offered.push_back(d);
  return offered;
}

template <std::size_t N>
void ExpectTree(HWND window, const std::wstring& caption, const TDesigned (&design)[N]) {
  SCOPED_TRACE(Utf8(caption) + " at " + std::to_string(Dpi()) + " dpi");
  TRef<IAccessible> object;
  ASSERT_TRUE(ClientObject(window, object));
  const TElement self = Read(object.Get(), CHILDID_SELF);
  EXPECT_EQ(Utf8(self.Name), Utf8(caption));
  EXPECT_EQ(self.Role, ROLE_SYSTEM_CLIENT);
  const auto children = Children(object.Get());
  const auto offered = OfferedOf(design);
  ASSERT_EQ(children.size(), offered.size());
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const TDesigned& d = offered[i];
    const TElement& e = children[i];
    SCOPED_TRACE("child " + std::to_string(d.Id) + " \"" + Utf8(d.Name) + "\"");
    // A drawn control comes as its child id, the edit box as an object of its own; the box's id
    // names it too.
    EXPECT_EQ(e.Id, d.Role == Text_ ? 0 : d.Id);
    EXPECT_EQ(Utf8(Read(object.Get(), d.Id).Name), Utf8(d.Name));
    EXPECT_EQ(Utf8(e.Name), Utf8(d.Name));
    EXPECT_EQ(e.Role, d.Role);
    // The edit box has the focus whenever its window is active: that bit is the system's to say.
    EXPECT_EQ(e.State & ~STATE_SYSTEM_FOCUSED, d.State);
    const RECT want = Expected(window, d);
    EXPECT_TRUE(EqualRect(&e.Location, &want)) << Describe(e.Location) << ", expected " << Describe(want);
    EXPECT_EQ(Utf8(e.DefaultAction), Utf8(d.Action));
  }
  for (const TDesigned& d : design) {
    if (d.Offered) continue;
    BSTR name = nullptr;
    EXPECT_EQ(object->get_accName(Id(d.Id), &name), E_INVALIDARG) << "the decoration " << d.Id << " is offered";
    SysFreeString(name);
  }
}

// The topmost designed control at a point, as an index into the design from 1: a child window over
// everything, else the last drawn.
template <std::size_t N>
int TopmostAt(HWND window, const TDesigned (&design)[N], POINT p) {
  // Two passes, since a child window covers whatever its parent draws, wherever it stands in the
  // table. The second pass runs from the last row to the first, so the first match is the one
  // drawn last. The result is a child number counted from 1, with 0 for a point that no child
  // covers.
  for (std::size_t i = 0; i < N; ++i) {
    const RECT r = Expected(window, design[i]);
    if (design[i].Role == Text_ && PtInRect(&r, p)) return static_cast<int>(i + 1);
  }
  for (std::size_t i = N; i-- > 0;) {
    const RECT r = Expected(window, design[i]);
    if (design[i].Role != Text_ && PtInRect(&r, p)) return static_cast<int>(i + 1);
  }
  return 0;
}

// At the middle of every control the topmost one is hit; where that is a decoration, the window
// itself, as a click there reaches nothing either.
template <std::size_t N>
void ExpectHitTests(HWND window, const std::wstring& caption, const TDesigned (&design)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    const RECT r = Expected(window, design[i]);
    const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const int topmost = TopmostAt(window, design, p);
    SCOPED_TRACE("at the middle of child " + std::to_string(design[i].Id) + ", " + std::to_string(p.x) + "," +
                 std::to_string(p.y) + ", topmost " + std::to_string(topmost));
    ASSERT_GT(topmost, 0);
    TRef<IAccessible> hit;
    VARIANT child;
    VariantInit(&child);
    ASSERT_EQ(AccessibleObjectFromPoint(p, hit.Out(), &child), S_OK);
    const TElement e = Read(hit.Get(), child);
    VariantClear(&child);
    const TDesigned& d = design[topmost - 1];
    if (!d.Offered) {
      EXPECT_EQ(Utf8(e.Name), Utf8(caption));
      EXPECT_EQ(e.Role, ROLE_SYSTEM_CLIENT);
      continue;
    }
    EXPECT_EQ(Utf8(e.Name), Utf8(d.Name));
    EXPECT_EQ(e.Role, d.Role);
    const RECT want = Expected(window, d);
    EXPECT_TRUE(EqualRect(&e.Location, &want)) << Describe(e.Location);
  }
}

// Every acting control's middle is itself, over every decoration too: a user points at what they
// see.
template <std::size_t N>
void ExpectActingControlsOnTop(HWND window, const TDesigned (&design)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    // An empty action marks a child that does nothing when clicked; such a child may be covered.
    if (!*design[i].Action) continue;
    const RECT r = Expected(window, design[i]);
    EXPECT_EQ(TopmostAt(window, design, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}),
              static_cast<int>(i + 1));
  }
}

// --- UI Automation, as Narrator and Voice Access read a program without a provider of its own:
// through Windows' proxy of its MSAA objects. The client's interfaces, declared here up to the
// methods used (mingw-w64's headers do not have them); the slots before them keep their places.
}  // namespace

// Outside the unnamed namespace: there the compiler would know every class derived from them, see
// that none has the methods, and take a call of one for one that never happens.
// COM interfaces have no destructor: their objects free themselves in Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
enum TTreeScope { TreeScope_Descendants = 4 };
constexpr long ButtonControlType = 50000, EditControlType = 50004, HyperlinkControlType = 50005,
               ImageControlType = 50006, TextControlType = 50020, WindowControlType = 50032, PaneControlType = 50033;

struct IUIAutomationCondition : IUnknown {};
struct IUIAutomationElement;
struct IUIAutomationElementArray : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationElement** element) = 0;
};
struct IUIAutomationElement : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirst(TTreeScope, IUIAutomationCondition*, IUIAutomationElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAll(TTreeScope scope, IUIAutomationCondition* condition,
                                            IUIAutomationElementArray** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(void*, void*, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(void*, void*, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(long property, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused11() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused12() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused13() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused14() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused15() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused16() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused17() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused18() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused19() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentProcessId(int* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType(int* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentLocalizedControlType(BSTR* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAcceleratorKey(BSTR*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAccessKey(BSTR*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentHasKeyboardFocus(BOOL* focused) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused27() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused28() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused29() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused30() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused31() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused32() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused33() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused34() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused35() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused36() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused37() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused38() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused39() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused40() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused41() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unused42() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentBoundingRectangle(RECT* bounds) = 0;
};
struct IUIAutomation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CompareElements(void*, void*, BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(void*, void*, BOOL*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElement(IUIAutomationElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND window, IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT, IUIAutomationElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement**) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache(void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache(void*, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache(POINT, void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache(void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker(void*, void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContentViewWalker(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RawViewWalker(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewCondition(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContentViewCondition(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest(void*) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition(IUIAutomationCondition** condition) = 0;
};
#pragma GCC diagnostic pop

namespace {
constexpr CLSID CLSID_CUIAutomation{0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
constexpr IID IID_IUIAutomation{0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};

// One element as UI Automation gives it.
struct TUiaElement {
  long ControlType = 0;
  std::wstring Name;
  RECT Bounds{};
};

TUiaElement ReadUia(IUIAutomationElement* e) {
  TUiaElement out;
  int type = 0;
  if (SUCCEEDED(e->get_CurrentControlType(&type))) out.ControlType = type;
  BSTR name = nullptr;
  if (SUCCEEDED(e->get_CurrentName(&name)) && name) out.Name.assign(name, SysStringLen(name));
  SysFreeString(name);
  RECT bounds{};
  if (SUCCEEDED(e->get_CurrentBoundingRectangle(&bounds))) out.Bounds = bounds;
  return out;
}

long ControlTypeOf(const TDesigned& d) {
  switch (d.Role) {
    case ROLE_SYSTEM_PUSHBUTTON:
      return ButtonControlType;
    case ROLE_SYSTEM_LINK:
      return HyperlinkControlType;
    case ROLE_SYSTEM_GRAPHIC:
      return ImageControlType;
    case ROLE_SYSTEM_TEXT:
      return EditControlType;
    default:
      return TextControlType;
  }
}

// Every element under the window, in the order of the tree, which is the order it is read in: the
// window's offered controls, each as its design says, nothing that acts or shows a picture without
// a name, and no decoration; where the window is active, the box is the focused element.
template <std::size_t N>
void ExpectUiaTree(HWND window, const std::wstring& caption, const TDesigned (&design)[N], bool focused) {
  SCOPED_TRACE(Utf8(caption) + " through UI Automation at " + std::to_string(Dpi()) + " dpi");
  TRef<IUIAutomation> automation;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                                            reinterpret_cast<void**>(automation.Out())));
  TRef<IUIAutomationElement> root;
  ASSERT_HRESULT_SUCCEEDED(automation->ElementFromHandle(window, root.Out()));
  ASSERT_NE(root.Get(), nullptr);
  TRef<IUIAutomationCondition> all;
  ASSERT_HRESULT_SUCCEEDED(automation->CreateTrueCondition(all.Out()));
  TRef<IUIAutomationElementArray> found;
  ASSERT_HRESULT_SUCCEEDED(root->FindAll(TreeScope_Descendants, all.Get(), found.Out()));
  int length = 0;
  ASSERT_HRESULT_SUCCEEDED(found->get_Length(&length));
  std::vector<TUiaElement> elements;
  std::string seen;
  for (int i = 0; i < length; ++i) {
    TRef<IUIAutomationElement> e;
    ASSERT_HRESULT_SUCCEEDED(found->GetElement(i, e.Out()));
    const TUiaElement element = ReadUia(e.Get());
    seen += std::to_string(element.ControlType) + " \"" + Utf8(element.Name) + "\"; ";
    // The client area's own element, if a proxy gives it one, holds the controls.
    if (element.ControlType == WindowControlType || element.ControlType == PaneControlType) continue;
    elements.push_back(element);
  }
  SCOPED_TRACE("seen: " + seen);
  const auto offered = OfferedOf(design);
  const char* runtime = std::getenv("KDL_WINE_RUNTIME");
  if (focused && runtime && std::string(runtime) == "10") {
    // Wine 10's UI Automation does not follow the focus into another process: its focused element
    // is the desktop, and no element has the keyboard focus. On Windows it is the box's element,
    // through the box's MSAA object, whose focus the caller has seen; asked here, so that the day
    // Wine follows it the test says so.
    TRef<IUIAutomationElement> focus;
    ASSERT_HRESULT_SUCCEEDED(automation->GetFocusedElement(focus.Out()));
    ASSERT_NE(focus.Get(), nullptr);
    EXPECT_NE(ReadUia(focus.Get()).ControlType, EditControlType) << "Wine 10 follows the focus now: expect it";
  } else if (focused) {
    // The element with the keyboard focus, as the client asks for it: the box.
    TRef<IUIAutomationElement> focus;
    ASSERT_HRESULT_SUCCEEDED(automation->GetFocusedElement(focus.Out()));
    ASSERT_NE(focus.Get(), nullptr);
    const TUiaElement e = ReadUia(focus.Get());
    EXPECT_EQ(e.ControlType, EditControlType);
    EXPECT_EQ(Utf8(e.Name), Utf8(offered.back().Name));
  }
  ASSERT_EQ(elements.size(), offered.size());
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const TDesigned& d = offered[i];
    const TUiaElement& e = elements[i];
    SCOPED_TRACE("element " + std::to_string(i + 1) + " \"" + Utf8(d.Name) + "\"");
    EXPECT_EQ(e.ControlType, ControlTypeOf(d));
    EXPECT_EQ(Utf8(e.Name), Utf8(d.Name));
    const RECT want = Expected(window, d);
    EXPECT_TRUE(EqualRect(&e.Bounds, &want)) << Describe(e.Bounds) << ", expected " << Describe(want);
    if (e.ControlType == ButtonControlType || e.ControlType == HyperlinkControlType ||
        e.ControlType == ImageControlType) {
      EXPECT_FALSE(e.Name.empty()) << "an element that acts or shows a picture has no name";
    }
  }
}

class Accessibility : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // The client works in physical pixels, as screen readers do.
    SetProcessDPIAware();
  }
  void SetUp() override {
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ASSERT_FALSE(EnvironmentPath("KDL_PROGRAM").empty()) << "KDL_PROGRAM is not set";
    ASSERT_TRUE(program.Started());
    main = program.WaitFor(TProgram::MainCaption);
    ASSERT_NE(main, nullptr);
    // The About window is made, hidden, once the main window is up.
    ASSERT_TRUE(Poll(20000, [&] { return program.Find(TProgram::AboutCaption, nullptr, false) != nullptr; }));
    ASSERT_TRUE(ClientObject(main, mainObject));
  }
  void TearDown() override { CoUninitialize(); }

  // The default action of the main window's child, as a client calls it.
  HRESULT Do(IAccessible* object, long child) { return object->accDoDefaultAction(Id(child)); }
  // The system carries the text of WM_SETTEXT over to the other process. The timeout keeps the
  // test from hanging if the program does not answer.
  void SetDelay(const wchar_t* text) {
    HWND edit = FindWindowExW(main, nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    DWORD_PTR result = 0;
    ASSERT_TRUE(
        SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &result));
  }
  // The call's success says only that the click was accepted, so the window is waited for. Callers
  // check the returned handle for null.
  HWND ShowAbout() {
    EXPECT_EQ(Do(mainObject.Get(), MainAbout), S_OK);
    return program.WaitFor(TProgram::AboutCaption);
  }

  TProgram program;
  HWND main = nullptr;
  TRef<IAccessible> mainObject;
};

TEST_F(Accessibility, MainWindowTreeIsItsDescription) {
  ExpectTree(main, TProgram::MainCaption, MainWindow);
  ExpectActingControlsOnTop(main, MainWindow);
  ExpectHitTests(main, TProgram::MainCaption, MainWindow);
}

TEST_F(Accessibility, AboutWindowTreeIsItsDescription) {
  HWND about = ShowAbout();
  ASSERT_NE(about, nullptr);
  ExpectTree(about, TProgram::AboutCaption, AboutWindow);
  ExpectActingControlsOnTop(about, AboutWindow);
  ExpectHitTests(about, TProgram::AboutCaption, AboutWindow);
}

// Under Wine 8 there is no UI Automation client to ask (its CUIAutomation is not registered): these
// run under the second runtime only (tests/e2e/CMakeLists.txt).
TEST_F(Accessibility, UiAutomationReadsTheMainWindowAsItsDescription) {
  // Once the box has the focus, as MSAA tells it.
  VARIANT focus;
  VariantInit(&focus);
  ASSERT_TRUE(Poll(10000, [&] {
    VariantClear(&focus);
    return mainObject->get_accFocus(&focus) == S_OK && focus.vt == VT_DISPATCH;
  }));
  VariantClear(&focus);
  ExpectUiaTree(main, TProgram::MainCaption, MainWindow, true);
}

TEST_F(Accessibility, UiAutomationReadsTheAboutWindowAsItsDescription) {
  HWND about = ShowAbout();
  ASSERT_NE(about, nullptr);
  ExpectUiaTree(about, TProgram::AboutCaption, AboutWindow, false);
}

TEST_F(Accessibility, NavigationGoesThroughTheChildrenInOrderAndBySide) {
  VARIANT to;
  VariantInit(&to);
  ASSERT_EQ(mainObject->accNavigate(NAVDIR_FIRSTCHILD, Id(CHILDID_SELF), &to), S_OK);
  EXPECT_EQ(Utf8(Read(mainObject.Get(), to).Name), Utf8(MainWindow[0].Name));
  VariantClear(&to);
  ASSERT_EQ(mainObject->accNavigate(NAVDIR_LASTCHILD, Id(CHILDID_SELF), &to), S_OK);
  EXPECT_EQ(Read(mainObject.Get(), to).Role, Text_) << "the edit box comes last, as an object of its own";
  VariantClear(&to);
  // Along the offered controls by their ids, which skip the hidden ones and the strip.
  const auto offered = OfferedOf(MainWindow);
  for (std::size_t i = 0; i + 1 < offered.size(); ++i) {
    ASSERT_EQ(mainObject->accNavigate(NAVDIR_NEXT, Id(offered[i].Id), &to), S_OK) << offered[i].Id;
    EXPECT_EQ(Utf8(Read(mainObject.Get(), to).Name), Utf8(offered[i + 1].Name)) << "after " << offered[i].Id;
    VariantClear(&to);
    ASSERT_EQ(mainObject->accNavigate(NAVDIR_PREVIOUS, Id(offered[i + 1].Id), &to), S_OK) << offered[i + 1].Id;
    EXPECT_EQ(to.vt, VT_I4);
    if (to.vt == VT_I4) {
      EXPECT_EQ(to.lVal, offered[i].Id);
    }
    VariantClear(&to);
  }
  EXPECT_EQ(mainObject->accNavigate(NAVDIR_NEXT, Id(offered.back().Id), &to), S_FALSE);
  EXPECT_EQ(to.vt, VT_EMPTY);
  EXPECT_EQ(mainObject->accNavigate(NAVDIR_PREVIOUS, Id(offered.front().Id), &to), S_FALSE);
  EXPECT_EQ(mainObject->accNavigate(NAVDIR_FIRSTCHILD, Id(offered.front().Id), &to), S_FALSE)
      << "a control has no children";
  for (long none : {10L, 11L, 12L, 13L}) {  // hidden, hidden, the strip, no control
    EXPECT_EQ(mainObject->accNavigate(NAVDIR_NEXT, Id(none), &to), E_INVALIDARG) << none;
    EXPECT_EQ(to.vt, VT_EMPTY);
  }
  // By side, along the rows as the window shows them.
  const struct {
    long from, direction;
    const wchar_t* to;
  } sides[] = {
      {6, NAVDIR_RIGHT, L"Скриншот спустя … секунды"},  // Скриншот спустя → the box
      {7, NAVDIR_RIGHT, L"ВЫПОЛНИТЬ"},                  // секунды → the second ВЫПОЛНИТЬ
      {7, NAVDIR_LEFT, L"Скриншот спустя … секунды"},
      {4, NAVDIR_RIGHT, L"ВЫПОЛНИТЬ"},
      {1, NAVDIR_RIGHT, L"О программе"},
      {2, NAVDIR_LEFT, L"Свернуть в трей"},
  };
  for (const auto& s : sides) {
    ASSERT_EQ(mainObject->accNavigate(s.direction, Id(s.from), &to), S_OK) << s.from << " " << s.direction;
    EXPECT_EQ(Utf8(Read(mainObject.Get(), to).Name), Utf8(s.to)) << s.from << " " << s.direction;
    VariantClear(&to);
  }
}

TEST_F(Accessibility, TheFocusIsTheEditBoxAndNothingElseTakesIt) {
  VARIANT focus;
  VariantInit(&focus);
  ASSERT_TRUE(Poll(10000,
                   [&] {
                     VariantClear(&focus);
                     return mainObject->get_accFocus(&focus) == S_OK && focus.vt == VT_DISPATCH;
                   }))
      << "the focus as a client sees it: vt " << focus.vt;
  const TElement e = Read(mainObject.Get(), focus);
  VariantClear(&focus);
  const auto offered = OfferedOf(MainWindow);
  EXPECT_EQ(Utf8(e.Name), Utf8(Read(mainObject.Get(), MainEdit).Name));
  EXPECT_EQ(Utf8(e.Name), Utf8(offered.back().Name));
  EXPECT_TRUE(e.State & STATE_SYSTEM_FOCUSED);
  for (const TDesigned& d : offered) {
    if (d.Id == MainEdit) continue;
    EXPECT_EQ(Read(mainObject.Get(), d.Id).State & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED), 0) << d.Id;
  }
  // Its parent is the window's object.
  HWND edit = FindWindowExW(main, nullptr, L"Edit", nullptr);
  TRef<IAccessible> box;
  ASSERT_TRUE(ClientObject(edit, box));
  TRef<IDispatch> parent;
  ASSERT_EQ(box->get_accParent(parent.Out()), S_OK);
  TRef<IAccessible> parentObject;
  ASSERT_HRESULT_SUCCEEDED(parent->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(parentObject.Out())));
  long count = 0;
  EXPECT_EQ(parentObject->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, static_cast<long>(offered.size()));
}

TEST_F(Accessibility, ControlsThatDoNotActHaveNoDefaultAction) {
  for (long child : {3L, 4L, 6L, 7L}) {
    EXPECT_EQ(Do(mainObject.Get(), child), DISP_E_MEMBERNOTFOUND) << child;
  }
  for (long none : {10L, 11L, 12L}) {  // hidden, and the strip
    EXPECT_EQ(Do(mainObject.Get(), none), E_INVALIDARG) << none;
  }
  EXPECT_TRUE(program.Folder().Files().empty());
  EXPECT_TRUE(IsWindowVisible(main));
}

TEST_F(Accessibility, TheFirstExecuteTakesAPicture) {
  // S_OK comes back before the picture is taken, so both the file and the window's return are
  // polled for.
  ASSERT_EQ(Do(mainObject.Get(), MainImmediate), S_OK);
  EXPECT_TRUE(Poll(20000, [&] { return program.Folder().Files().size() == 1; })) << "no capture file";
  EXPECT_TRUE(Poll(10000, [&] { return IsWindowVisible(main) != FALSE; })) << "the window did not come back";
}

TEST_F(Accessibility, TheSecondExecuteTakesAPictureAfterTheDelay) {
  SetDelay(L"1");
  // Taken before the call, so that the measured time includes the whole delay. The limit is 900 ms
  // for a delay of 1 second because GetTickCount64 advances in steps of some 10 to 16 ms.
  const ULONGLONG start = GetTickCount64();
  ASSERT_EQ(Do(mainObject.Get(), MainDelayed), S_OK);
  EXPECT_TRUE(Poll(20000, [&] { return program.Folder().Files().size() == 1; })) << "no capture file";
  EXPECT_GE(GetTickCount64() - start, 900u) << "the picture came before its delay";
  EXPECT_TRUE(Poll(10000, [&] { return IsWindowVisible(main) != FALSE; })) << "the window did not come back";
}

// A screen reader calls from its own thread and must never wait on the box a handler opens.
TEST_F(Accessibility, AnInvalidDelayGivesTheErrorBoxAfterTheCallHasReturned) {
  SetDelay(L"x");
  // Shared with the thread by address while it lives on this test's stack. The initial values are
  // failing ones: E_PENDING and true remain if the thread never gets its object, and the checks
  // below then fail.
  struct TCall {
    HWND main;
    const TProgram* program;
    HRESULT result = E_PENDING;
    bool boxAtReturn = true;
  } call{main, &program};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* c = static_cast<TCall*>(p);
        // COM is initialised per thread, so the new thread needs its own call and gets its own
        // object from the window handle; the fixture's pointer belongs to the test's thread.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
          // The inner block releases the object before CoUninitialize runs on this thread.
          TRef<IAccessible> object;
          if (ClientObject(c->main, object)) {
            c->result = object->accDoDefaultAction(Id(MainDelayed));
            // Looked up at once after the call returns; any later, a box that opened properly
            // afterwards would be taken for one that was already there.
            c->boxAtReturn = c->program->MessageBox() != nullptr;
          }
        }
        CoUninitialize();
        return 0;
      },
      &call, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  const DWORD waited = WaitForSingleObject(thread, 20000);
  // A thread still blocked in the call would go on using the struct on this stack after the test
  // has ended, so it is stopped before the failure is reported.
  if (waited != WAIT_OBJECT_0) TerminateThread(thread, 1);
  CloseHandle(thread);
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the call waited on the handler";
  EXPECT_EQ(call.result, S_OK);
  EXPECT_FALSE(call.boxAtReturn) << "the box was there before the call returned";
  HWND box = nullptr;
  ASSERT_TRUE(Poll(20000, [&] { return (box = program.MessageBox()) != nullptr; })) << "no error box";
  // A message box's icon can be a Static control as well, without text, so the search goes on to
  // the first one that has some.
  HWND text = FindWindowExW(box, nullptr, L"Static", nullptr);
  while (text && GetWindowTextLengthW(text) == 0) text = FindWindowExW(box, text, L"Static", nullptr);
  ASSERT_NE(text, nullptr);
  wchar_t buffer[256];
  DWORD_PTR n = 0;
  SendMessageTimeoutW(text, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000, &n);
  // For WM_GETTEXT the result is the number of characters copied, without the terminator, and so
  // gives the string its length.
  EXPECT_EQ(Utf8(std::wstring(buffer, n)), "''x'' is not a valid integer value.");
  // While the box is open the window takes no click, and a client is told so.
  EXPECT_TRUE(Read(mainObject.Get(), MainImmediate).State & STATE_SYSTEM_UNAVAILABLE);
  EXPECT_EQ(Do(mainObject.Get(), MainImmediate), E_FAIL);
  // The command that the OK button sends. It is posted, so the test does not wait while the box
  // closes.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(Poll(10000, [&] { return program.MessageBox() == nullptr; }));
  EXPECT_TRUE(IsWindowVisible(main)) << "a refused delay leaves the window";
  EXPECT_TRUE(program.Folder().Files().empty());
}

TEST_F(Accessibility, TheTrayButtonPutsTheWindowAwayAndTheIconBringsItBack) {
  ASSERT_EQ(Do(mainObject.Get(), MainTray), S_OK);
  ASSERT_TRUE(Poll(10000, [&] { return !IsWindowVisible(main); })) << "the window is still there";
  EXPECT_TRUE(Read(mainObject.Get(), MainTray).State & STATE_SYSTEM_INVISIBLE);
  EXPECT_EQ(Do(mainObject.Get(), MainTray), E_FAIL) << "a hidden window takes no click";
  // The icon's own way back: a click on it, as the shell reports it to the icon's window.
  HWND icon = program.Find(L"", L"KdlTrayIcon", false);
  ASSERT_NE(icon, nullptr);
  // In the shell's classic callback form wParam is the icon's number and lParam the mouse message.
  // Press and release are both posted, in the order of a real click.
  PostMessageW(icon, WM_APP, 1, WM_LBUTTONDOWN);
  PostMessageW(icon, WM_APP, 1, WM_LBUTTONUP);
  EXPECT_TRUE(Poll(10000, [&] { return IsWindowVisible(main) != FALSE; }));
}

TEST_F(Accessibility, TheAboutButtonShowsTheAboutWindowAndItsLinksOpenTheirPagesOnce) {
  HWND about = ShowAbout();
  ASSERT_NE(about, nullptr) << "no About window";
  TRef<IAccessible> aboutObject;
  ASSERT_TRUE(ClientObject(about, aboutObject));
  const std::wstring opened = EnvironmentPath("KDL_OPENED");
  ASSERT_FALSE(opened.empty()) << "KDL_OPENED is not set";
  // Reads the file again from the start on each call. A file that does not exist yet counts as no
  // lines, and sharing for writing lets the other side keep it open meanwhile.
  auto lines = [&] {
    std::vector<std::string> read;
    std::string bytes;
    HANDLE h = CreateFileW(opened.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return read;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    CloseHandle(h);
    // Only text closed by a newline counts: "a\nb" gives one line, so a line still being written
    // is not compared half finished.
    for (std::size_t at = 0, end; (end = bytes.find('\n', at)) != std::string::npos; at = end + 1)
      read.push_back(bytes.substr(at, end - at));
    return read;
  };
  ASSERT_EQ(Do(aboutObject.Get(), AboutLogo), S_OK);
  ASSERT_TRUE(Poll(20000, [&] { return lines().size() == 1; })) << "the browser was not asked";
  EXPECT_EQ(lines()[0], "https://social.example/studio.mayak");
  ASSERT_EQ(Do(aboutObject.Get(), AboutCustomer), S_OK);
  // Waits for at least two lines, not exactly two, so that a page opened twice reaches the full
  // comparison below and is shown there, instead of appearing as a timeout.
  ASSERT_TRUE(Poll(20000, [&] { return lines().size() >= 2; })) << "the browser was not asked";
  EXPECT_EQ(lines(), (std::vector<std::string>{"https://social.example/studio.mayak", "https://firm.example/"}));
  EXPECT_TRUE(IsWindowVisible(about));
}

}  // namespace
