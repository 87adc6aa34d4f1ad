#include "Accessibility.h"

#include <oleacc.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/Shell.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "vcl/WindowBinding.h"

namespace vcl {

namespace {

// The accessibility library is not among the program's imports: it is looked up at the first
// question of a client, so that a run without one neither loads it nor starts slower.
struct TOleacc {
  decltype(&LresultFromObject) lresultFromObject;
  decltype(&CreateStdAccessibleObject) createStdAccessibleObject;
  decltype(&SysAllocString) sysAllocString;
};

// Kept once all are found; a library that could not be loaded is tried again at the next question,
// so that a passing failure does not leave the windows unreadable for the rest of the run.
const TOleacc* Oleacc() {
  static TOleacc api{};
  if (!api.lresultFromObject || !api.createStdAccessibleObject || !api.sysAllocString) {
    api = TOleacc{
        SystemFunction<decltype(&LresultFromObject)>(L"oleacc.dll", "LresultFromObject"),
        SystemFunction<decltype(&CreateStdAccessibleObject)>(L"oleacc.dll", "CreateStdAccessibleObject"),
        SystemFunction<decltype(&SysAllocString)>(L"oleaut32.dll", "SysAllocString"),
    };
  }
  return api.lresultFromObject && api.createStdAccessibleObject && api.sysAllocString ? &api : nullptr;
}

IAccessible* StandardObject(HWND window) {
  void* object = nullptr;
  if (FAILED(Oleacc()->createStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible), &object))) return nullptr;
  return static_cast<IAccessible*>(object);
}

HRESULT ReturnText(const std::u16string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = Oleacc()->sysAllocString(W(text));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReturnNothing(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return S_FALSE;
}

void SetEmpty(VARIANT* v) { v->vt = VT_EMPTY; }
void SetId(VARIANT* v, long id) {
  v->vt = VT_I4;
  v->lVal = id;
}
VARIANT Self() {
  VARIANT v;
  SetId(&v, CHILDID_SELF);
  return v;
}

bool Acts(const TControl& c) { return static_cast<bool>(c.OnClick); }

long RoleOf(const TControl& c) {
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

// The system's own names for these actions, as its buttons and links have them in Russian: what a
// user of a screen reader or of voice control hears and says for every other button and link.
std::u16string DefaultActionOf(const TControl& c) { return RoleOf(c) == ROLE_SYSTEM_LINK ? u"Перейти" : u"Нажать"; }

// What is offered: the controls that show, in the order of the description. A windowed one only
// once its window is there.
std::vector<TControl*> Offered(const TForm& form) {
  std::vector<TControl*> offered;
  for (const auto& component : form.Components()) {
    auto* c = dynamic_cast<TControl*>(component.get());
    if (c && c->Visible && (!c->Windowed() || c->Handle())) offered.push_back(c);
  }
  return offered;
}

bool Overlap(int top1, int height1, int top2, int height2) { return top1 < top2 + height2 && top2 < top1 + height1; }

// A box without a text of its own is named by the labels of its row that say what it holds, the
// one before it and the one after it, with "…" where the box stands between them: read aloud, the
// name sounds as the row reads, with a pause where the number goes.
std::u16string LabelsAround(const TForm& form, const TControl& box) {
  const TLabel* before = nullptr;
  const TLabel* after = nullptr;
  for (TControl* c : Offered(form)) {
    auto* label = dynamic_cast<const TLabel*>(c);
    if (!label || Acts(*label) || label->Caption().empty() || !Overlap(label->Top, label->Height, box.Top, box.Height))
      continue;
    // By where they start: at a larger scale a text may run a little under the box.
    if (label->Left < box.Left && (!before || label->Left > before->Left)) before = label;
    if (label->Left >= box.Left + box.Width && (!after || label->Left < after->Left)) after = label;
  }
  if (before && after) return before->Caption() + u" … " + after->Caption();
  if (before) return before->Caption();
  return after ? after->Caption() : std::u16string();
}

std::u16string NameOf(const TForm& form, const TControl& c) {
  if (!c.AccessibleName.empty()) return c.AccessibleName;
  if (auto* label = dynamic_cast<const TLabel*>(&c)) return label->Caption();
  return c.Windowed() ? LabelsAround(form, c) : std::u16string();
}

// The part of the control that the window shows, in client coordinates.
RECT ClientBounds(const TForm& form, const TControl& c) {
  RECT client, bounds{c.Left, c.Top, c.Left + c.Width, c.Top + c.Height}, shown{};
  GetClientRect(form.Handle(), &client);
  IntersectRect(&shown, &bounds, &client);
  return shown;
}

long StateOf(const TForm& form, const TControl& c) {
  long state = 0;
  switch (RoleOf(c)) {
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
  if (!IsWindowVisible(form.Handle())) state |= STATE_SYSTEM_INVISIBLE;
  else if (const RECT shown = ClientBounds(form, c); IsRectEmpty(&shown)) state |= STATE_SYSTEM_OFFSCREEN;
  // While a box is open the window takes no click.
  if (Acts(c) && !IsWindowEnabled(form.Handle())) state |= STATE_SYSTEM_UNAVAILABLE;
  return state;
}

IAccessible* MakeFormObject(TForm& form);
IAccessible* MakeWindowedObject(TForm& form, TControl& control);

// What a method answers runs here: the caller is another process's call through the system, which
// no exception may reach; a name or list that finds no memory is told as such.
template <typename F>
HRESULT Safely(F&& answer) noexcept {
  try {
    return answer();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// COM interfaces have no destructor: an object frees itself in its last Release, through its own
// virtual destructor, never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// One reference counted object; its IDispatch is there for the interface's shape only: clients
// call IAccessible's methods directly.
// Its destructor is protected, since only its own Release deletes it, and virtual, since the object
// deleted is the derived one.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class TAccessible : public IAccessible {
public:
  TAccessible(const TAccessible&) = delete;
  TAccessible& operator=(const TAccessible&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

protected:
  // Takes the system's object for the window, which answers for what is the system's to say.
  TAccessible(TForm* form, IAccessible* standard) : form_(form), formWindow_(form->Handle()), standard_(standard) {}
  virtual ~TAccessible() { standard_->Release(); }

  // The form, while its window is the one this object was made for (as the window binding knows it):
  // a client may hold the object longer than the window lives.
  TForm* Live() const { return TBoundObjects<TForm>::Find(formWindow_) == form_ ? form_ : nullptr; }

  TForm* form_;
  HWND formWindow_;
  IAccessible* standard_;

private:
  LONG references_ = 1;
};
#pragma GCC diagnostic pop

// A control with a window of its own (the edit box): the system's object for it, with the name that
// the labels around it give and the form's object as its parent.
class TWindowedAccessible final : public TAccessible {
public:
  TWindowedAccessible(TForm& form, HWND window, IAccessible* standard)
      : TAccessible(&form, standard), window_(window) {}

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return Safely([&]() -> HRESULT {
      if (!parent) return E_POINTER;
      *parent = nullptr;
      TForm* form = Live();
      if (!form || !Control()) return RPC_E_DISCONNECTED;
      *parent = MakeFormObject(*form);
      return *parent ? S_OK : E_FAIL;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return Safely([&]() -> HRESULT {
      TControl* control = Control();
      if (!control) return RPC_E_DISCONNECTED;
      if (child.vt == VT_I4 && child.lVal == CHILDID_SELF) {
        const std::u16string own = NameOf(*form_, *control);
        if (!own.empty()) return ReturnText(own, name);
      }
      return standard_->get_accName(child, name);
    });
  }

#define KDL_FORWARD(method, params, args)            \
  HRESULT STDMETHODCALLTYPE method params override { \
    return Safely([&]() -> HRESULT {                 \
      if (!Control()) return RPC_E_DISCONNECTED;     \
      return standard_->method args;                 \
    });                                              \
  }
  KDL_FORWARD(get_accChildCount, (long* count), (count))
  KDL_FORWARD(get_accChild, (VARIANT child, IDispatch** out), (child, out))
  KDL_FORWARD(get_accValue, (VARIANT child, BSTR* value), (child, value))
  KDL_FORWARD(get_accDescription, (VARIANT child, BSTR* text), (child, text))
  KDL_FORWARD(get_accRole, (VARIANT child, VARIANT* role), (child, role))
  KDL_FORWARD(get_accState, (VARIANT child, VARIANT* state), (child, state))
  KDL_FORWARD(get_accHelp, (VARIANT child, BSTR* help), (child, help))
  KDL_FORWARD(get_accHelpTopic, (BSTR * file, VARIANT child, long* topic), (file, child, topic))
  KDL_FORWARD(get_accKeyboardShortcut, (VARIANT child, BSTR* keys), (child, keys))
  KDL_FORWARD(get_accFocus, (VARIANT * focus), (focus))
  KDL_FORWARD(get_accSelection, (VARIANT * selection), (selection))
  KDL_FORWARD(get_accDefaultAction, (VARIANT child, BSTR* action), (child, action))
  KDL_FORWARD(accSelect, (long flags, VARIANT child), (flags, child))
  KDL_FORWARD(accLocation, (long* left, long* top, long* width, long* height, VARIANT child),
              (left, top, width, height, child))
  KDL_FORWARD(accNavigate, (long direction, VARIANT start, VARIANT* end), (direction, start, end))
  KDL_FORWARD(accHitTest, (long x, long y, VARIANT* hit), (x, y, hit))
  KDL_FORWARD(accDoDefaultAction, (VARIANT child), (child))
#undef KDL_FORWARD

private:
  TControl* Control() const {
    TForm* form = Live();
    if (!form || !IsWindow(window_)) return nullptr;
    for (TControl* c : Offered(*form))
      if (c->Windowed() && c->Handle() == window_) return c;
    return nullptr;
  }
  HWND window_;
};

// The form's client area: the system's object for the window itself, the controls as its children,
// numbered from 1 in the order of the description.
class TFormAccessible final : public TAccessible {
public:
  TFormAccessible(TForm& form, IAccessible* standard) : TAccessible(&form, standard) {}

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return Safely([&]() -> HRESULT {
      if (!Live()) return RPC_E_DISCONNECTED;
      return standard_->get_accParent(parent);
    });
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    return Safely([&]() -> HRESULT {
      if (!count) return E_POINTER;
      TForm* form = Live();
      if (!form) return RPC_E_DISCONNECTED;
      *count = static_cast<long>(Offered(*form).size());
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return Safely([&]() -> HRESULT {
      if (!out) return E_POINTER;
      *out = nullptr;
      TChild c = Resolve(child);
      if (!c.form) return RPC_E_DISCONNECTED;
      if (!c.control) return E_INVALIDARG;
      if (!c.control->Windowed()) return S_FALSE;
      *out = MakeWindowedObject(*c.form, *c.control);
      return *out ? S_OK : E_FAIL;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return Safely([&]() -> HRESULT {
      return Answer(
          child, [&](IAccessible* o, VARIANT v) { return o->get_accName(v, name); },
          [&](TForm& form, TControl& c) { return ReturnText(NameOf(form, c), name); });
    });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return Safely([&]() -> HRESULT {
      return Answer(
          child, [&](IAccessible* o, VARIANT v) { return o->get_accValue(v, value); },
          [&](TForm&, TControl&) { return ReturnNothing(value); });
    });
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    return Safely([&]() -> HRESULT {
      return Answer(
          child, [&](IAccessible* o, VARIANT v) { return o->get_accDescription(v, text); },
          [&](TForm&, TControl&) { return ReturnNothing(text); });
    });
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return Safely([&]() -> HRESULT {
      return Answer(
          child, [&](IAccessible* o, VARIANT v) { return o->get_accRole(v, role); },
          [&](TForm&, TControl& c) {
            if (!role) return E_POINTER;
            SetId(role, RoleOf(c));
            return S_OK;
          });
    });
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return Safely([&]() -> HRESULT {
      return Answer(
          child, [&](IAccessible* o, VARIANT v) { return o->get_accState(v, state); },
          [&](TForm& form, TControl& c) {
            if (!state) return E_POINTER;
            SetId(state, StateOf(form, c));
            return S_OK;
          });
    });
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return Safely([&]() -> HRESULT {
      return Answer(
          child, [&](IAccessible* o, VARIANT v) { return o->get_accHelp(v, help); },
          [&](TForm&, TControl&) { return ReturnNothing(help); });
    });
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return Safely([&]() -> HRESULT {
      return Answer(
          child, [&](IAccessible* o, VARIANT v) { return o->get_accHelpTopic(file, v, topic); },
          [&](TForm&, TControl&) {
            if (topic) *topic = 0;
            return ReturnNothing(file);
          });
    });
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
    return Safely([&]() -> HRESULT {
      return Answer(
          child, [&](IAccessible* o, VARIANT v) { return o->get_accKeyboardShortcut(v, keys); },
          [&](TForm&, TControl&) { return ReturnNothing(keys); });
    });
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return Safely([&]() -> HRESULT {
      return Answer(
          child, [&](IAccessible* o, VARIANT v) { return o->get_accDefaultAction(v, action); },
          [&](TForm&, TControl& c) {
            return Acts(c) ? ReturnText(DefaultActionOf(c), action) : ReturnNothing(action);
          });
    });
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    return Safely([&]() -> HRESULT {
      return Answer(
          child, [&](IAccessible* o, VARIANT v) { return o->accLocation(left, top, width, height, v); },
          [&](TForm& form, TControl& c) {
            if (!left || !top || !width || !height) return E_POINTER;
            RECT r = ClientBounds(form, c);
            MapWindowPoints(form.Handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
            *left = r.left;
            *top = r.top;
            *width = r.right - r.left;
            *height = r.bottom - r.top;
            return S_OK;
          });
    });
  }
  // Only the edit box takes the focus, and nothing here is selected.
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    return Safely([&]() -> HRESULT {
      return Answer(
          child, [&](IAccessible* o, VARIANT v) { return o->accSelect(flags, v); },
          [&](TForm&, TControl&) { return DISP_E_MEMBERNOTFOUND; });
    });
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    return Safely([&]() -> HRESULT {
      if (!selection) return E_POINTER;
      SetEmpty(selection);
      return Live() ? S_FALSE : RPC_E_DISCONNECTED;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    return Safely([&]() -> HRESULT {
      if (!focus) return E_POINTER;
      SetEmpty(focus);
      TForm* form = Live();
      if (!form) return RPC_E_DISCONNECTED;
      const HWND focused = GetFocus();
      const auto offered = Offered(*form);
      for (std::size_t i = 0; i < offered.size(); ++i)
        if (offered[i]->Windowed() && offered[i]->Handle() == focused) return SetChild(focus, *form, offered, i);
      if (focused != form->Handle()) return S_FALSE;
      SetId(focus, CHILDID_SELF);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    return Safely([&]() -> HRESULT {
      if (!hit) return E_POINTER;
      SetEmpty(hit);
      TForm* form = Live();
      if (!form) return RPC_E_DISCONNECTED;
      const POINT screen{x, y};
      POINT p = screen;
      ScreenToClient(form->Handle(), &p);
      RECT client;
      GetClientRect(form->Handle(), &client);
      if (!PtInRect(&client, p)) return S_FALSE;
      const auto offered = Offered(*form);
      // Child windows lie above everything the form draws.
      for (std::size_t i = 0; i < offered.size(); ++i) {
        RECT r;
        if (offered[i]->Windowed() && GetWindowRect(offered[i]->Handle(), &r) && PtInRect(&r, screen))
          return SetChild(hit, *form, offered, i);
      }
      // Of the drawn ones, the last drawn is on top.
      for (std::size_t i = offered.size(); i-- > 0;) {
        const RECT r = ClientBounds(*form, *offered[i]);
        if (!offered[i]->Windowed() && PtInRect(&r, p)) return SetChild(hit, *form, offered, i);
      }
      SetId(hit, CHILDID_SELF);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return Safely([&]() -> HRESULT {
      if (!end) return E_POINTER;
      SetEmpty(end);
      TChild from = Resolve(start);
      if (!from.form) return RPC_E_DISCONNECTED;
      if (!from.self && !from.control) return E_INVALIDARG;
      const auto offered = Offered(*from.form);
      const long count = static_cast<long>(offered.size());
      long to = 0;
      if (from.self) {
        if (direction == NAVDIR_FIRSTCHILD) to = count > 0 ? 1 : 0;
        else if (direction == NAVDIR_LASTCHILD) to = count;
        else return standard_->accNavigate(direction, start, end);
      } else {
        const long at = start.lVal;
        switch (direction) {
          case NAVDIR_NEXT:
            to = at < count ? at + 1 : 0;
            break;
          case NAVDIR_PREVIOUS:
            to = at - 1;
            break;
          case NAVDIR_UP:
          case NAVDIR_DOWN:
          case NAVDIR_LEFT:
          case NAVDIR_RIGHT:
            to = Nearest(*from.form, offered, at, direction);
            break;
          case NAVDIR_FIRSTCHILD:
          case NAVDIR_LASTCHILD:
            to = 0;  // a control has no children
            break;
          default:
            return E_INVALIDARG;
        }
      }
      if (to <= 0) return S_FALSE;
      return SetChild(end, *from.form, offered, static_cast<std::size_t>(to - 1));
    });
  }
  // What a click does, posted to the window's thread: the caller has its answer before the
  // handler runs, and never waits on the capture or on an error box the handler opens.
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return Safely([&]() -> HRESULT {
      return Answer(
          child, [&](IAccessible* o, VARIANT v) { return o->accDoDefaultAction(v); },
          [&](TForm& form, TControl& c) -> HRESULT {
            if (!Acts(c)) return DISP_E_MEMBERNOTFOUND;
            if (!IsWindowVisible(form.Handle()) || !IsWindowEnabled(form.Handle())) return E_FAIL;
            const auto& components = form.Components();
            for (std::size_t i = 0; i < components.size(); ++i)
              if (components[i].get() == &c)
                return PostMessageW(form.Handle(), AccessibleActionMessage, i, 0) ? S_OK : E_FAIL;
            return E_FAIL;
          });
    });
  }

private:
  struct TChild {
    TForm* form = nullptr;  // null when the window is gone
    bool self = false;
    TControl* control = nullptr;  // null for the window itself and for a number that is none
  };
  TChild Resolve(const VARIANT& child) const {
    TChild c;
    c.form = Live();
    if (!c.form || child.vt != VT_I4) return c;
    if (child.lVal == CHILDID_SELF) {
      c.self = true;
      return c;
    }
    const auto offered = Offered(*c.form);
    if (child.lVal >= 1 && child.lVal <= static_cast<long>(offered.size()))
      c.control = offered[static_cast<std::size_t>(child.lVal - 1)];
    return c;
  }

  // The window itself goes to the system's object, a windowed control to its own object, a drawn
  // control to `drawn`.
  template <typename TSystem, typename TDrawn>
  HRESULT Answer(const VARIANT& child, TSystem system, TDrawn drawn) {
    TChild c = Resolve(child);
    if (!c.form) return RPC_E_DISCONNECTED;
    if (c.self) return system(standard_, child);
    if (!c.control) return E_INVALIDARG;
    if (!c.control->Windowed()) return drawn(*c.form, *c.control);
    IAccessible* own = MakeWindowedObject(*c.form, *c.control);
    if (!own) return E_FAIL;
    const HRESULT result = system(own, Self());
    own->Release();
    return result;
  }

  static HRESULT SetChild(VARIANT* out, TForm& form, const std::vector<TControl*>& offered, std::size_t i) {
    if (!offered[i]->Windowed()) {
      SetId(out, static_cast<long>(i + 1));
      return S_OK;
    }
    IAccessible* own = MakeWindowedObject(form, *offered[i]);
    if (!own) return E_FAIL;
    out->vt = VT_DISPATCH;
    out->pdispVal = own;
    return S_OK;
  }

  // The nearest control whose middle lies beyond the side of `from` in that direction, nearer
  // counting more along the direction than across it. 0 for none.
  static long Nearest(const TForm& form, const std::vector<TControl*>& offered, long from, long direction) {
    const RECT a = ClientBounds(form, *offered[static_cast<std::size_t>(from - 1)]);
    long best = 0;
    long bestScore = 0;
    for (std::size_t i = 0; i < offered.size(); ++i) {
      if (static_cast<long>(i + 1) == from) continue;
      const RECT b = ClientBounds(form, *offered[i]);
      if (IsRectEmpty(&b)) continue;
      const long x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
      long along = 0, across = 0;
      switch (direction) {
        case NAVDIR_LEFT:
          along = a.left - x, across = y - (a.top + a.bottom) / 2;
          break;
        case NAVDIR_RIGHT:
          along = x - a.right, across = y - (a.top + a.bottom) / 2;
          break;
        case NAVDIR_UP:
          along = a.top - y, across = x - (a.left + a.right) / 2;
          break;
        default:
          along = y - a.bottom, across = x - (a.left + a.right) / 2;
          break;
      }
      if (along <= 0) continue;
      const long score = along + 2 * std::labs(across);
      if (!best || score < bestScore) best = static_cast<long>(i + 1), bestScore = score;
    }
    return best;
  }
};

IAccessible* MakeFormObject(TForm& form) {
  if (!Oleacc() || !form.Handle()) return nullptr;
  IAccessible* standard = StandardObject(form.Handle());
  if (!standard) return nullptr;
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): a COM object, freed by its last Release
  auto* object = new (std::nothrow) TFormAccessible(form, standard);
  if (!object) standard->Release();
  return object;
}

IAccessible* MakeWindowedObject(TForm& form, TControl& control) {
  if (!Oleacc() || !form.Handle() || !control.Handle()) return nullptr;
  IAccessible* standard = StandardObject(control.Handle());
  if (!standard) return nullptr;
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): a COM object, freed by its last Release
  auto* object = new (std::nothrow) TWindowedAccessible(form, control.Handle(), standard);
  if (!object) standard->Release();
  return object;
}

LRESULT Answer(IAccessible* object, WPARAM wParam) {
  if (!object) return 0;
  const LRESULT answer = Oleacc()->lresultFromObject(__uuidof(IAccessible), wParam, object);
  object->Release();
  return answer > 0 ? answer : 0;
}

bool AsksForClient(LPARAM lParam) { return static_cast<LONG>(lParam) == OBJID_CLIENT; }

}  // namespace

LRESULT AnswerGetObject(TForm& form, WPARAM wParam, LPARAM lParam) {
  return AsksForClient(lParam) ? Answer(MakeFormObject(form), wParam) : 0;
}

LRESULT AnswerEditGetObject(TEdit& edit, WPARAM wParam, LPARAM lParam) {
  return AsksForClient(lParam) && edit.Owner ? Answer(MakeWindowedObject(*edit.Owner, edit), wParam) : 0;
}

void RunAccessibleAction(TForm& form, WPARAM control) {
  const auto& components = form.Components();
  if (control >= components.size()) return;
  auto* c = dynamic_cast<TControl*>(components[control].get());
  if (c && c->Visible && c->OnClick && form.Visible() && IsWindowEnabled(form.Handle())) c->OnClick(c);
}

}  // namespace vcl
