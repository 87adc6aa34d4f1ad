// The windows' accessible objects and the one model of their controls behind them, on the
// program's own windows: what a control shown or hidden at run time does to the paint, the mouse
// and the tree; the child ids, which stay; the events a screen reader hears, heard from another
// process; what every method of an object answers once its window is gone; and the objects' answers
// when their library or memory fails (the fault library patches this executable's imports).
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FaultTest.h"
#include "WinTestSupport.h"
#include "support/ComRef.h"
#include "app/Кадрилон2.h"
#include "app/опр.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/HighContrast.h"
#include "vcl/Shell.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

bool ClientObject(HWND window, TRef<IAccessible>& object) {
  return AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                    reinterpret_cast<void**>(object.Out())) == S_OK;
}

std::wstring NameOf(IAccessible* object, long child) {
  BSTR name = nullptr;
  std::wstring text;
  if (object->get_accName(Id(child), &name) == S_OK && name) text.assign(name, SysStringLen(name));
  SysFreeString(name);
  return text;
}

// What a client is offered, as the system's AccessibleChildren lists it: each child's id (0 for an
// object of its own) and name.
struct TChild {
  long id = 0;
  std::wstring name;
};
std::vector<TChild> Children(IAccessible* object) {
  long count = 0;
  EXPECT_EQ(object->get_accChildCount(&count), S_OK);
  std::vector<VARIANT> got(static_cast<std::size_t>(count) + 2);
  long n = 0;
  EXPECT_HRESULT_SUCCEEDED(AccessibleChildren(object, 0, count + 2, got.data(), &n));
  EXPECT_EQ(n, count) << "the children listed are not as many as the object says";
  std::vector<TChild> children;
  for (long i = 0; i < n; ++i) {
    VARIANT& v = got[static_cast<std::size_t>(i)];
    TChild child;
    if (v.vt == VT_I4) {
      child = TChild{v.lVal, NameOf(object, v.lVal)};
    } else if (v.vt == VT_DISPATCH && v.pdispVal) {
      TRef<IAccessible> own;
      if (SUCCEEDED(v.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(own.Out()))))
        child = TChild{0, NameOf(own.Get(), CHILDID_SELF)};
    }
    children.push_back(child);
    VariantClear(&v);
  }
  return children;
}

std::string Describe(const std::vector<TChild>& children) {
  std::string s;
  for (const TChild& c : children) s += std::to_string(c.id) + " " + Utf8(c.name) + "; ";
  return s;
}

POINT Middle(const TControl& c) { return POINT{c.Left + c.Width / 2, c.Top + c.Height / 2}; }

LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }

// The pixels of a control's place, as the screen shows them, that are not the window's background.
int InkedPixels(const TForm& form, const TControl& c) {
  RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  POINT origin{c.Left, c.Top};
  ClientToScreen(form.Handle(), &origin);
  HDC screen = GetDC(nullptr);
  const COLORREF background = BackgroundColor(form.Color);
  int inked = 0;
  for (int y = 0; y < c.Height; ++y)
    for (int x = 0; x < c.Width; ++x) inked += GetPixel(screen, origin.x + x, origin.y + y) != background;
  ReleaseDC(nullptr, screen);
  return inked;
}

class Accessibility : public TFaultTest {
protected:
  const TComApartment apartment{COINIT_APARTMENTTHREADED};
};

// The accessibility library that could not be loaded at a screen reader's first question is loaded
// at the next: until then the window answers with the system's own object. (First here, before any
// other test has the library found, which is kept.)
TEST_F(Accessibility, ALibraryThatDidNotLoadIsLoadedAtTheNextQuestion) {
  TForm2 form;
  form.Create();
  form.Show();
  const auto children = [&] {
    TRef<IAccessible> object;
    long count = -1;
    if (ClientObject(form.Handle(), object)) object->get_accChildCount(&count);
    return count;
  };
  faults::SetFault({"GetModuleHandleW", 0, 1}, faults::TMode::Lasting);
  faults::AddFault({"LoadLibraryW", 0, 1}, faults::TMode::Lasting);
  const long withoutLibrary = children();
  const unsigned failures = faults::Failures();
  faults::ClearFault();
  EXPECT_GT(failures, 0u);
  EXPECT_EQ(withoutLibrary, 1) << "not the system's object, whose one child is the edit box";
  EXPECT_EQ(children(), static_cast<long>(form.Controls().OfferedControls().size())) << "the failed load was kept";
}

// A control hidden while the window is up is gone for everyone at once: not drawn, not clicked, not
// offered, its id naming nothing, every other id still naming its own control. Shown again, it is
// all of these again under its old id.
TEST_F(Accessibility, AControlHiddenAtRunTimeIsNeitherDrawnNorClickedNorOfferedAndTheOtherIdsStay) {
  TForm2 form;
  form.Create();
  form.Show();
  ASSERT_TRUE(PumpUntil([&] { return form.Visible(); }));
  int clicks = 0;
  form.Label4->OnClick = [&](TObject*) { ++clicks; };  // the first ВЫПОЛНИТЬ, taking no picture here
  TRef<IAccessible> object;
  ASSERT_TRUE(ClientObject(form.Handle(), object));
  const long id = form.Controls().ChildId(*form.Label4);
  ASSERT_GT(id, 0);
  const auto before = Children(object.Get());
  const POINT middle = Middle(*form.Label4);
  auto click = [&] {
    SendMessageW(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(middle));
    SendMessageW(form.Handle(), WM_LBUTTONUP, 0, At(middle));
  };
  auto hit = [&] {
    POINT screen = middle;
    ClientToScreen(form.Handle(), &screen);
    VARIANT v;
    VariantInit(&v);
    const HRESULT result = object->accHitTest(screen.x, screen.y, &v);
    const long child = result == S_OK && v.vt == VT_I4 ? v.lVal : -1;
    VariantClear(&v);
    return child;
  };
  // Shown: drawn, clicked, offered under its id.
  EXPECT_GT(InkedPixels(form, *form.Label4), 10);
  click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Utf8(NameOf(object.Get(), id)), "ВЫПОЛНИТЬ");
  EXPECT_EQ(hit(), id);

  form.Label4->SetVisible(false);
  EXPECT_EQ(InkedPixels(form, *form.Label4), 0) << "a hidden control is still drawn";
  click();
  EXPECT_EQ(clicks, 1) << "a hidden control was clicked";
  const auto hidden = Children(object.Get());
  std::vector<TChild> expected;
  for (const TChild& c : before)
    if (c.id != id) expected.push_back(c);
  EXPECT_EQ(Describe(hidden), Describe(expected)) << "the others' ids or names changed";
  BSTR name = nullptr;
  EXPECT_EQ(object->get_accName(Id(id), &name), E_INVALIDARG);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(object->accDoDefaultAction(Id(id)), E_INVALIDARG);
  EXPECT_EQ(hit(), CHILDID_SELF) << "a hidden control is hit";
  Pump(100);
  EXPECT_EQ(clicks, 1) << "a hidden control's default action ran";

  form.Label4->SetVisible(true);
  EXPECT_GT(InkedPixels(form, *form.Label4), 10);
  EXPECT_EQ(Describe(Children(object.Get())), Describe(before));
  EXPECT_EQ(object->accDoDefaultAction(Id(id)), S_OK);
  EXPECT_TRUE(PumpUntil([&] { return clicks == 2; })) << "the default action did not run";
}

// A window going with the focus in its edit box: as the box goes, the focus comes to the window,
// whose messages then must not ask its controls, half of them gone, where the focus should go.
// (Both Wines swallow an access violation in a window procedure; Windows may end the program.)
std::atomic<int> accessViolations{0};
LONG CALLBACK CountAccessViolation(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) ++accessViolations;
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST_F(Accessibility, AWindowThatGoesWithTheFocusInItsBoxAsksNothingOfItsControls) {
  auto form = std::make_unique<TForm2>();
  form->Create();
  form->Show();
  SetFocus(form->Edit1->Handle());
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == form->Edit1->Handle(); })) << "the box has no focus";
  accessViolations = 0;
  void* handler = AddVectoredExceptionHandler(1, &CountAccessViolation);
  ASSERT_NE(handler, nullptr);
  form.reset();
  PumpMessages();
  RemoveVectoredExceptionHandler(handler);
  EXPECT_EQ(accessViolations.load(), 0);
}

// A picture that only decorates (no name, nothing it does) is left out of what is offered, in both
// windows; the pictures that stand for something keep their names.
TEST_F(Accessibility, APictureThatOnlyDecoratesIsNotOffered) {
  TForm2 main;
  main.Create();
  main.Show();
  TForm6 about;
  about.Create();
  about.Show();
  struct TCase {
    TForm* form;
    std::vector<const TImage*> decorations;
    std::vector<std::string> pictures;  // the names of the pictures offered as such
  } cases[] = {
      {&main, {main.Image5}, {"Кадрилон"}},                         // the other pictures act: buttons
      {&about, {about.Image2, about.Image3}, {"Свернуть в трей"}},  // the logo is a link
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.form->Caption));
    TRef<IAccessible> object;
    ASSERT_TRUE(ClientObject(c.form->Handle(), object));
    const auto children = Children(object.Get());
    std::vector<std::string> pictures;
    for (const TChild& child : children) {
      EXPECT_FALSE(child.name.empty()) << "an unnamed child is offered as " << child.id;
      VARIANT role;
      VariantInit(&role);
      if (child.id && object->get_accRole(Id(child.id), &role) == S_OK && role.lVal == ROLE_SYSTEM_GRAPHIC) {
        pictures.push_back(Utf8(child.name));
      }
    }
    EXPECT_EQ(pictures, c.pictures);
    for (const TImage* decoration : c.decorations) {
      ASSERT_TRUE(decoration->Visible());
      const long id = c.form->Controls().ChildId(*decoration);
      BSTR name = nullptr;
      EXPECT_EQ(object->get_accName(Id(id), &name), E_INVALIDARG) << id;
      SysFreeString(name);
    }
  }
}

// A listener in a process of its own, as a screen reader is; ended with the test.
class TListener {
public:
  TListener() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring program(path, n);
    program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"winevent-listener.exe";
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    file_ = std::wstring(temp) + L"kdl-winevents-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    DeleteFileW(file_.c_str());
    std::wstring command = L"\"" + program + L"\" " + std::to_wstring(GetCurrentProcessId()) + L" \"" + file_ + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
      ADD_FAILURE() << "the listener " << Utf8(program) << " did not start: " << GetLastError();
      return;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    ready_ = PumpUntil([&] { return Lines().size() > 0 && Lines()[0] == "ready"; }, 20000);
    // Under Wine a hook set in another process hears this thread only some time after it is set
    // (this thread learns of it at a later message call): an event of a window of no test's is
    // told until it is heard.
    const HWND probe = Application->Handle();
    ready_ = ready_ && PumpUntil(
                           [&] {
                             NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, probe, OBJID_CLIENT, CHILDID_SELF);
                             Pump(20);
                             return Heard(EVENT_OBJECT_NAMECHANGE, probe, CHILDID_SELF, 0);
                           },
                           20000);
  }
  TListener(const TListener&) = delete;
  TListener& operator=(const TListener&) = delete;
  ~TListener() {
    if (process_) {
      TerminateProcess(process_, 0);
      WaitForSingleObject(process_, 10000);
      CloseHandle(process_);
    }
    DeleteFileW(file_.c_str());
  }
  bool Ready() const { return ready_; }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::string bytes;
    // Shared for writing: the listener has it open.
    HANDLE h = CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    CloseHandle(h);
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static std::string Event(DWORD event, HWND window, long child) {
    char line[96];
    std::snprintf(line, sizeof line, "%lx %llx %ld %ld", static_cast<unsigned long>(event),
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)), static_cast<long>(OBJID_CLIENT),
                  child);
    return line;
  }
  // Whether the event was heard within `ms`, handling this thread's messages meanwhile.
  bool Heard(DWORD event, HWND window, long child, DWORD ms = 10000) const {
    const std::string want = Event(event, window, child);
    return PumpUntil(
        [&] {
          for (const std::string& line : Lines())
            if (line == want) return true;
          return false;
        },
        ms);
  }
  // Every event heard for a child of `window` with the client object.
  std::set<std::pair<DWORD, long>> HeardOf(HWND window) const {
    std::set<std::pair<DWORD, long>> heard;
    for (const std::string& line : Lines()) {
      unsigned long event = 0;
      unsigned long long w = 0;
      long object = 0, child = 0;
      if (std::sscanf(line.c_str(), "%lx %llx %ld %ld", &event, &w, &object, &child) == 4 &&
          w == reinterpret_cast<UINT_PTR>(window) && object == OBJID_CLIENT && child != CHILDID_SELF)
        heard.emplace(static_cast<DWORD>(event), child);
    }
    return heard;
  }

private:
  std::wstring file_;
  HANDLE process_ = nullptr;
  bool ready_ = false;
};

// What the system's own controls tell, the drawn ones tell too, for the window's client object and
// the control's child id: a new caption (and the size it gives the label), a control shown or
// hidden, what acts becoming unavailable while the window is disabled and available again, every
// place after a layout at a new dpi. A decoration tells nothing.
TEST_F(Accessibility, EveryChangeAScreenReaderMustHearOfIsTold) {
  TForm2 form;
  form.Create();
  form.ShowWithCommand(SW_SHOWNORMAL);
  const TListener listener;
  ASSERT_TRUE(listener.Ready()) << "the listener did not start";
  const HWND window = form.Handle();
  const TFormControls& controls = form.Controls();

  // Told after the rest: a decoration hidden and shown again.
  form.Image5->SetVisible(false);
  form.Image5->SetVisible(true);

  form.Label1->SetCaption(u"Сделать скриншот сразу же");
  EXPECT_TRUE(listener.Heard(EVENT_OBJECT_NAMECHANGE, window, controls.ChildId(*form.Label1)));
  EXPECT_TRUE(listener.Heard(EVENT_OBJECT_LOCATIONCHANGE, window, controls.ChildId(*form.Label1)))
      << "a label of another size";

  form.Label6->SetVisible(false);
  EXPECT_TRUE(listener.Heard(EVENT_OBJECT_HIDE, window, controls.ChildId(*form.Label6)));
  form.Label6->SetVisible(true);
  EXPECT_TRUE(listener.Heard(EVENT_OBJECT_SHOW, window, controls.ChildId(*form.Label6)));

  EnableWindow(window, FALSE);
  for (const TControl* acting : {static_cast<TControl*>(form.Image4), static_cast<TControl*>(form.Image1),
                                 static_cast<TControl*>(form.Label4), static_cast<TControl*>(form.Label6)})
    EXPECT_TRUE(listener.Heard(EVENT_OBJECT_STATECHANGE, window, controls.ChildId(*acting))) << Utf8(acting->Name);
  EXPECT_TRUE(controls.State(*form.Label4) & STATE_SYSTEM_UNAVAILABLE);
  EnableWindow(window, TRUE);
  EXPECT_FALSE(controls.State(*form.Label4) & STATE_SYSTEM_UNAVAILABLE);

  RECT r;
  GetWindowRect(window, &r);
  RECT suggested{r.left, r.top, r.left + MulDiv(345, 144, 96) + 16, r.top + MulDiv(176, 144, 96) + 40};
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  for (const TControl* c : controls.OfferedControls())
    if (!c->Windowed()) {
      EXPECT_TRUE(listener.Heard(EVENT_OBJECT_LOCATIONCHANGE, window, controls.ChildId(*c))) << Utf8(c->Name);
    }

  const auto heard = listener.HeardOf(window);
  const long strip = controls.ChildId(*form.Image5);
  for (const auto& [event, child] : heard) EXPECT_NE(child, strip) << "the strip told " << std::hex << event;
  for (const auto& [event, child] : heard) {
    EXPECT_NE(child, controls.ChildId(*form.Edit1)) << "the edit box's own window tells of it, not the form";
  }
}

// The objects follow the layout: after WM_DPICHANGED each is where the new layout has put it.
TEST_F(Accessibility, LocationsFollowAChangeOfDpi) {
  TForm2 form;
  form.Create();
  form.ShowWithCommand(SW_SHOWNORMAL);
  for (int dpi : {144, 96}) {
    SCOPED_TRACE(dpi);
    RECT window;
    GetWindowRect(form.Handle(), &window);
    RECT suggested{window.left, window.top, window.left + MulDiv(345, dpi, 96) + 16,
                   window.top + MulDiv(176, dpi, 96) + 40};
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    TRef<IAccessible> object;
    ASSERT_TRUE(ClientObject(form.Handle(), object));
    POINT origin{0, 0};
    ClientToScreen(form.Handle(), &origin);
    long l = 0, t = 0, w = 0, h = 0;
    ASSERT_EQ(object->accLocation(&l, &t, &w, &h, Id(form.Controls().ChildId(*form.Image4))), S_OK);
    EXPECT_EQ(l, origin.x + MulDiv(260, dpi, 96));
    EXPECT_EQ(t, origin.y + MulDiv(8, dpi, 96));
    EXPECT_EQ(w, MulDiv(38, dpi, 96));
    EXPECT_EQ(h, MulDiv(33, dpi, 96));
  }
}

// Whether an interface pointer is an object of this program's own, not a proxy of the system's:
// its table of methods lies in this executable.
bool OwnObject(IUnknown* object) {
  const auto* image = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
  const auto* headers =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew);
  const auto* table = *reinterpret_cast<const BYTE* const*>(object);
  return table >= image && table < image + headers->OptionalHeader.SizeOfImage;
}

// The outputs a method may hand out, each filled with something that is not a cleared value first.
struct TOutputs {
  BSTR text = reinterpret_cast<BSTR>(0x1234);
  BSTR file = reinterpret_cast<BSTR>(0x1234);
  IDispatch* dispatch = reinterpret_cast<IDispatch*>(0x1234);
  IEnumVARIANT* enumerator = reinterpret_cast<IEnumVARIANT*>(0x1234);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(0x1234);
  VARIANT variant{};
  VARIANT variants[2]{};
  long number[4] = {77, 77, 77, 77};
  ULONG fetched = 77;
  UINT count = 77;
  TOutputs() {
    variant.vt = VT_I4;
    variant.lVal = 77;
    for (VARIANT& v : variants) v = variant;
  }
  // What is not cleared of the outputs.
  std::string Left() const {
    std::string left;
    if (text) left += "text ";
    if (file) left += "file ";
    if (dispatch) left += "dispatch ";
    if (enumerator) left += "enumerator ";
    if (info) left += "info ";
    if (variant.vt != VT_EMPTY) left += "variant ";
    for (const VARIANT& v : variants)
      if (v.vt != VT_EMPTY) left += "variants ";
    for (long n : number)
      if (n) left += "number ";
    if (fetched) left += "fetched ";
    if (count) left += "count ";
    return left;
  }
};

struct TMethod {
  const char* name;
  std::function<HRESULT(IAccessible*, IEnumVARIANT*, TOutputs&)> call;
  bool enumerates;                               // a method of IEnumVARIANT, which only the window's object has
  std::function<bool(const TOutputs&)> cleared;  // whether its outputs are; null for one without
};

const TMethod Methods[] = {
    {"get_accParent", [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accParent(&o.dispatch); }, false,
     [](const TOutputs& o) { return !o.dispatch; }},
    {"get_accChildCount", [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accChildCount(o.number); },
     false, [](const TOutputs& o) { return o.number[0] == 0; }},
    {"get_accChild", [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accChild(Id(2), &o.dispatch); },
     false, [](const TOutputs& o) { return !o.dispatch; }},
    {"get_accName", [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accName(Id(0), &o.text); }, false,
     [](const TOutputs& o) { return !o.text; }},
    {"get_accName of a child",
     [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accName(Id(2), &o.text); }, false,
     [](const TOutputs& o) { return !o.text; }},
    {"get_accValue", [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accValue(Id(0), &o.text); }, false,
     [](const TOutputs& o) { return !o.text; }},
    {"get_accDescription",
     [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accDescription(Id(0), &o.text); }, false,
     [](const TOutputs& o) { return !o.text; }},
    {"get_accRole", [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accRole(Id(0), &o.variant); }, false,
     [](const TOutputs& o) { return o.variant.vt == VT_EMPTY; }},
    {"get_accRole of a child",
     [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accRole(Id(2), &o.variant); }, false,
     [](const TOutputs& o) { return o.variant.vt == VT_EMPTY; }},
    {"get_accState", [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accState(Id(0), &o.variant); },
     false, [](const TOutputs& o) { return o.variant.vt == VT_EMPTY; }},
    {"get_accHelp", [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accHelp(Id(0), &o.text); }, false,
     [](const TOutputs& o) { return !o.text; }},
    {"get_accHelpTopic",
     [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accHelpTopic(&o.file, Id(0), o.number); }, false,
     [](const TOutputs& o) { return !o.file && o.number[0] == 0; }},
    {"get_accKeyboardShortcut",
     [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accKeyboardShortcut(Id(0), &o.text); }, false,
     [](const TOutputs& o) { return !o.text; }},
    {"get_accFocus", [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accFocus(&o.variant); }, false,
     [](const TOutputs& o) { return o.variant.vt == VT_EMPTY; }},
    {"get_accSelection", [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accSelection(&o.variant); },
     false, [](const TOutputs& o) { return o.variant.vt == VT_EMPTY; }},
    {"get_accDefaultAction",
     [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->get_accDefaultAction(Id(0), &o.text); }, false,
     [](const TOutputs& o) { return !o.text; }},
    {"accSelect", [](IAccessible* a, IEnumVARIANT*, TOutputs&) { return a->accSelect(SELFLAG_TAKEFOCUS, Id(0)); },
     false, nullptr},
    {"accLocation",
     [](IAccessible* a, IEnumVARIANT*, TOutputs& o) {
       return a->accLocation(&o.number[0], &o.number[1], &o.number[2], &o.number[3], Id(0));
     },
     false, [](const TOutputs& o) { return !o.number[0] && !o.number[1] && !o.number[2] && !o.number[3]; }},
    {"accNavigate",
     [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->accNavigate(NAVDIR_FIRSTCHILD, Id(0), &o.variant); },
     false, [](const TOutputs& o) { return o.variant.vt == VT_EMPTY; }},
    {"accHitTest", [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->accHitTest(10, 10, &o.variant); }, false,
     [](const TOutputs& o) { return o.variant.vt == VT_EMPTY; }},
    {"accDoDefaultAction", [](IAccessible* a, IEnumVARIANT*, TOutputs&) { return a->accDoDefaultAction(Id(2)); }, false,
     nullptr},
    {"put_accName",
     [](IAccessible* a, IEnumVARIANT*, TOutputs&) { return a->put_accName(Id(0), const_cast<BSTR>(L"x")); }, false,
     nullptr},
    {"put_accValue",
     [](IAccessible* a, IEnumVARIANT*, TOutputs&) { return a->put_accValue(Id(0), const_cast<BSTR>(L"x")); }, false,
     nullptr},
    {"GetTypeInfoCount", [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->GetTypeInfoCount(&o.count); },
     false, [](const TOutputs& o) { return o.count == 0; }},
    {"GetTypeInfo", [](IAccessible* a, IEnumVARIANT*, TOutputs& o) { return a->GetTypeInfo(0, 0, &o.info); }, false,
     [](const TOutputs& o) { return !o.info; }},
    {"GetIDsOfNames",
     [](IAccessible* a, IEnumVARIANT*, TOutputs&) {
       DISPID id = 0;
       LPOLESTR name = const_cast<LPOLESTR>(L"accName");
       return a->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
     },
     false, nullptr},
    {"Invoke",
     [](IAccessible* a, IEnumVARIANT*, TOutputs& o) {
       DISPPARAMS none{};
       return a->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, &o.variant, nullptr, &o.count);
     },
     false, [](const TOutputs& o) { return o.variant.vt == VT_EMPTY && o.count == 0; }},
    {"Next", [](IAccessible*, IEnumVARIANT* e, TOutputs& o) { return e->Next(2, o.variants, &o.fetched); }, true,
     [](const TOutputs& o) { return o.variants[0].vt == VT_EMPTY && o.variants[1].vt == VT_EMPTY && o.fetched == 0; }},
    {"Skip", [](IAccessible*, IEnumVARIANT* e, TOutputs&) { return e->Skip(1); }, true, nullptr},
    {"Reset", [](IAccessible*, IEnumVARIANT* e, TOutputs&) { return e->Reset(); }, true, nullptr},
    {"Clone", [](IAccessible*, IEnumVARIANT* e, TOutputs& o) { return e->Clone(&o.enumerator); }, true,
     [](const TOutputs& o) { return !o.enumerator; }},
};

// A client may hold an object longer than its window lives: every method of both objects answers
// RPC_E_DISCONNECTED then, with each output cleared, as COM's rule for out-parameters asks.
TEST_F(Accessibility, EveryMethodOfAnObjectWhoseWindowIsGoneAnswersDisconnectedWithItsOutputsCleared) {
  TRef<IAccessible> window, box;
  TRef<IEnumVARIANT> enumerator;
  {
    TForm2 form;
    form.Create();
    form.Show();
    ASSERT_TRUE(ClientObject(form.Handle(), window));
    ASSERT_TRUE(ClientObject(form.Edit1->Handle(), box));
    ASSERT_HRESULT_SUCCEEDED(
        window->QueryInterface(__uuidof(IEnumVARIANT), reinterpret_cast<void**>(enumerator.Out())));
    ASSERT_TRUE(OwnObject(window.Get()) && OwnObject(box.Get()) && OwnObject(enumerator.Get()))
        << "the objects came through a proxy, which would clear the outputs itself";
    // Alive, each answers something else than disconnected.
    long count = 0;
    EXPECT_EQ(window->get_accChildCount(&count), S_OK);
    EXPECT_GT(count, 0);
    EXPECT_EQ(Utf8(NameOf(box.Get(), CHILDID_SELF)), "Скриншот спустя … секунды");
  }
  for (const auto& [object, which] : {std::pair{window.Get(), "the window's"}, std::pair{box.Get(), "the box's"}}) {
    for (const TMethod& m : Methods) {
      if (m.enumerates && object != window.Get()) continue;
      SCOPED_TRACE(std::string(which) + " " + m.name);
      TOutputs outputs;
      EXPECT_EQ(m.call(object, enumerator.Get(), outputs), RPC_E_DISCONNECTED);
      if (m.cleared) {
        EXPECT_TRUE(m.cleared(outputs)) << "left " << outputs.Left();
      }
    }
  }
}

// A screen reader asks from another process, through the system: whatever the answer needs and
// cannot get (memory for a name, for the list of controls) is told as an error code, never thrown
// back into the caller's frames. Every allocation fails while the window's object is asked.
TEST_F(Accessibility, AnObjectThatFindsNoMemoryAnswersSo) {
  TForm2 form;
  form.Create();
  form.Show();
  TRef<IAccessible> object;
  ASSERT_TRUE(ClientObject(form.Handle(), object));
  long count = 0;
  ASSERT_EQ(object->get_accChildCount(&count), S_OK);
  ASSERT_GT(count, 0);
  // Each allocation of the answers made to fail in turn; a box that a paint's failure meanwhile
  // shows is closed. The answers are kept in place until the fault is gone.
  const TBoxCloser closer;
  struct TAnswer {
    HRESULT name = S_OK, state = S_OK, children = S_OK;
    bool threw = false, failed = false;
  };
  // The first "ВЫПОЛНИТЬ": a name made from its caption.
  const VARIANT label = Id(form.Controls().ChildId(*form.Label4));
  TAnswer answers[8];
  for (unsigned n = 1; n <= 8; ++n) {
    TAnswer& a = answers[n - 1];
    faults::SetFault({"malloc", 0, n}, faults::TMode::Once);
    try {
      BSTR name = nullptr;
      a.name = object->get_accName(label, &name);
      if (SUCCEEDED(a.name)) SysFreeString(name);
      VARIANT state;
      VariantInit(&state);
      a.state = object->get_accState(label, &state);
      long children = 0;
      a.children = object->get_accChildCount(&children);
    } catch (...) {
      a.threw = true;
    }
    a.failed = faults::Failures() > 0;
    faults::ClearFault();
  }
  bool anyFailed = false;
  for (unsigned n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const TAnswer& a = answers[n - 1];
    anyFailed = anyFailed || a.failed;
    EXPECT_FALSE(a.threw) << "an exception came back through the object";
    EXPECT_TRUE(a.name == E_OUTOFMEMORY || SUCCEEDED(a.name)) << std::hex << a.name;
    EXPECT_TRUE(a.state == E_OUTOFMEMORY || SUCCEEDED(a.state)) << std::hex << a.state;
    EXPECT_TRUE(a.children == E_OUTOFMEMORY || SUCCEEDED(a.children)) << std::hex << a.children;
  }
  EXPECT_TRUE(anyFailed) << "nothing the object answered needed memory";
}

}  // namespace
