#include "Accessibility.h"

#include <oleacc.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "vcl/ComObject.h"
#include "vcl/Forms.h"
#include "vcl/Shell.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "vcl/WindowBinding.h"

namespace vcl {

namespace {

// What every method answers once the window its object was made for is gone: a client may hold
// the object longer than the window lives.
constexpr HRESULT Disconnected = RPC_E_DISCONNECTED;

IAccessible* StandardObject(HWND window) {
  void* object = nullptr;
  if (FAILED(AccessibilityLibrary()->createStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible), &object)))
    return nullptr;
  return static_cast<IAccessible*>(object);
}

HRESULT ReturnText(const std::u16string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = AccessibilityLibrary()->sysAllocString(W(text));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReturnNothing(BSTR* out) { return out ? S_FALSE : E_POINTER; }

void SetId(VARIANT* v, long id) {
  v->vt = VT_I4;
  v->lVal = id;
}
VARIANT Self() {
  VARIANT v;
  SetId(&v, CHILDID_SELF);
  return v;
}
bool IsSelf(const VARIANT& v) { return v.vt == VT_I4 && v.lVal == CHILDID_SELF; }

IAccessible* MakeFormObject(TForm& form, ULONG position = 0);
IAccessible* MakeWindowedObject(TForm& form, TControl& control);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// What the two objects share: the form while its window is the one the object was made for, the
// system's object for the window, and the methods that neither needs: IDispatch is there for the
// interface's shape only (clients call IAccessible's methods directly), and nothing is renamed.
template <typename... Others>
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class TAccessible : public TComObject<IAccessible, Others...> {
public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return Answering([&]() -> HRESULT { return !Alive() ? Disconnected : count ? S_OK : E_POINTER; }, count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    return Answering([&]() -> HRESULT { return Alive() ? E_NOTIMPL : Disconnected; }, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return NotImplemented(); }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT* argument) override {
    return Answering([&]() -> HRESULT { return Alive() ? E_NOTIMPL : Disconnected; }, result, argument);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return NotImplemented(); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return NotImplemented(); }

protected:
  // Takes the system's object for the window, which answers for what is the system's to say.
  TAccessible(TForm* form, IAccessible* standard) : form_(form), formWindow_(form->Handle()), standard_(standard) {}
  ~TAccessible() override { standard_->Release(); }

  // The form, while its window is the one this object was made for (as the window binding knows it).
  TForm* Live() const { return TBoundObjects<TForm>::Find(formWindow_) == form_ ? form_ : nullptr; }
  // Whether what the object stands for is still there.
  virtual bool Alive() const { return Live() != nullptr; }
  HRESULT NotImplemented() const noexcept {
    return Safely([&]() -> HRESULT { return Alive() ? E_NOTIMPL : Disconnected; });
  }

  TForm* form_;
  HWND formWindow_;
  IAccessible* standard_;
};

// A control with a window of its own (the edit box): the system's object for it, with the name that
// the labels around it give and the form's object as its parent.
class TWindowedAccessible final : public TAccessible<> {
public:
  TWindowedAccessible(TForm& form, HWND window, IAccessible* standard)
      : TAccessible(&form, standard), window_(window) {}

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return Answering(
        [&]() -> HRESULT {
          if (!parent) return E_POINTER;
          TForm* form = Live();
          if (!form || !Control()) return Disconnected;
          *parent = MakeFormObject(*form);
          return *parent ? S_OK : E_FAIL;
        },
        parent);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return Answering(
        [&]() -> HRESULT {
          TControl* control = Control();
          if (!control) return Disconnected;
          if (IsSelf(child)) {
            const std::u16string own = form_->Controls().Name(*control);
            if (!own.empty()) return ReturnText(own, name);
          }
          return standard_->get_accName(child, name);
        },
        name);
  }

  // The rest is the system's to answer, while the box is there.
#define KDL_FORWARD(method, params, args, ...)                                                                   \
  HRESULT STDMETHODCALLTYPE method params override {                                                             \
    return Answering([&]() -> HRESULT { return Alive() ? standard_->method args : Disconnected; } __VA_OPT__(, ) \
                               __VA_ARGS__);                                                                     \
  }
  KDL_FORWARD(get_accChildCount, (long* count), (count), count)
  KDL_FORWARD(get_accChild, (VARIANT child, IDispatch** out), (child, out), out)
  KDL_FORWARD(get_accValue, (VARIANT child, BSTR* value), (child, value), value)
  KDL_FORWARD(get_accDescription, (VARIANT child, BSTR* text), (child, text), text)
  KDL_FORWARD(get_accRole, (VARIANT child, VARIANT* role), (child, role), role)
  KDL_FORWARD(get_accState, (VARIANT child, VARIANT* state), (child, state), state)
  KDL_FORWARD(get_accHelp, (VARIANT child, BSTR* help), (child, help), help)
  KDL_FORWARD(get_accHelpTopic, (BSTR * file, VARIANT child, long* topic), (file, child, topic), file, topic)
  KDL_FORWARD(get_accKeyboardShortcut, (VARIANT child, BSTR* keys), (child, keys), keys)
  KDL_FORWARD(get_accFocus, (VARIANT * focus), (focus), focus)
  KDL_FORWARD(get_accSelection, (VARIANT * selection), (selection), selection)
  KDL_FORWARD(get_accDefaultAction, (VARIANT child, BSTR* action), (child, action), action)
  KDL_FORWARD(accSelect, (long flags, VARIANT child), (flags, child))
  KDL_FORWARD(accLocation, (long* left, long* top, long* width, long* height, VARIANT child),
              (left, top, width, height, child), left, top, width, height)
  KDL_FORWARD(accNavigate, (long direction, VARIANT start, VARIANT* end), (direction, start, end), end)
  KDL_FORWARD(accHitTest, (long x, long y, VARIANT* hit), (x, y, hit), hit)
  KDL_FORWARD(accDoDefaultAction, (VARIANT child), (child))
#undef KDL_FORWARD

private:
  bool Alive() const override { return Control() != nullptr; }
  TControl* Control() const {
    TForm* form = Live();
    if (!form || !IsWindow(window_)) return nullptr;
    for (TControl* c : form->Controls().All())
      if (c->Windowed() && c->Handle() == window_ && TFormControls::Offered(*c)) return c;
    return nullptr;
  }
  HWND window_;
};

// The form's client area: the system's object for the window itself, and the controls it offers as
// its children, each by its child id. It is also their enumerator (IEnumVARIANT), through which the
// system's AccessibleChildren lists them: their ids are not 1 to their number once one is hidden.
class TFormAccessible final : public TAccessible<IEnumVARIANT> {
public:
  TFormAccessible(TForm& form, IAccessible* standard, ULONG position)
      : TAccessible(&form, standard), position_(position) {}

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return Answering([&]() -> HRESULT { return Live() ? standard_->get_accParent(parent) : Disconnected; }, parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    return Answering(
        [&]() -> HRESULT {
          TForm* form = Live();
          if (!form) return Disconnected;
          if (!count) return E_POINTER;
          *count = static_cast<long>(form->Controls().OfferedControls().size());
          return S_OK;
        },
        count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return Answering(
        [&]() -> HRESULT {
          TForm* form = Live();
          if (!form) return Disconnected;
          if (!out) return E_POINTER;
          TControl* c = child.vt == VT_I4 ? form->Controls().Child(child.lVal) : nullptr;
          if (!c) return E_INVALIDARG;
          if (!c->Windowed()) return S_FALSE;
          *out = MakeWindowedObject(*form, *c);
          return *out ? S_OK : E_FAIL;
        },
        out);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return Answer(
        child, [&](IAccessible* o, VARIANT v) { return o->get_accName(v, name); },
        [&](const TFormControls& controls, TControl& c) { return ReturnText(controls.Name(c), name); }, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return Answer(
        child, [&](IAccessible* o, VARIANT v) { return o->get_accValue(v, value); },
        [&](const TFormControls&, TControl&) { return ReturnNothing(value); }, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    return Answer(
        child, [&](IAccessible* o, VARIANT v) { return o->get_accDescription(v, text); },
        [&](const TFormControls&, TControl&) { return ReturnNothing(text); }, text);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return Answer(
        child, [&](IAccessible* o, VARIANT v) { return o->get_accRole(v, role); },
        [&](const TFormControls& controls, TControl& c) {
          if (!role) return E_POINTER;
          SetId(role, controls.Role(c));
          return S_OK;
        },
        role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return Answer(
        child, [&](IAccessible* o, VARIANT v) { return o->get_accState(v, state); },
        [&](const TFormControls& controls, TControl& c) {
          if (!state) return E_POINTER;
          SetId(state, controls.State(c));
          return S_OK;
        },
        state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return Answer(
        child, [&](IAccessible* o, VARIANT v) { return o->get_accHelp(v, help); },
        [&](const TFormControls&, TControl&) { return ReturnNothing(help); }, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return Answer(
        child, [&](IAccessible* o, VARIANT v) { return o->get_accHelpTopic(file, v, topic); },
        [&](const TFormControls&, TControl&) { return ReturnNothing(file); }, file, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
    return Answer(
        child, [&](IAccessible* o, VARIANT v) { return o->get_accKeyboardShortcut(v, keys); },
        [&](const TFormControls&, TControl&) { return ReturnNothing(keys); }, keys);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return Answer(
        child, [&](IAccessible* o, VARIANT v) { return o->get_accDefaultAction(v, action); },
        [&](const TFormControls& controls, TControl& c) {
          const char16_t* name = controls.DefaultAction(c);
          return name ? ReturnText(name, action) : ReturnNothing(action);
        },
        action);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    return Answer(
        child, [&](IAccessible* o, VARIANT v) { return o->accLocation(left, top, width, height, v); },
        [&](const TFormControls& controls, TControl& c) {
          if (!left || !top || !width || !height) return E_POINTER;
          RECT r = controls.ShownBounds(c);
          MapWindowPoints(form_->Handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
          *left = r.left;
          *top = r.top;
          *width = r.right - r.left;
          *height = r.bottom - r.top;
          return S_OK;
        },
        left, top, width, height);
  }
  // Only the edit box takes the focus, and nothing here is selected.
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    return Answer(
        child, [&](IAccessible* o, VARIANT v) { return o->accSelect(flags, v); },
        [&](const TFormControls&, TControl&) { return DISP_E_MEMBERNOTFOUND; });
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    return Answering(
        [&]() -> HRESULT {
          if (!Live()) return Disconnected;
          return selection ? S_FALSE : E_POINTER;
        },
        selection);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    return Answering(
        [&]() -> HRESULT {
          TForm* form = Live();
          if (!form) return Disconnected;
          if (!focus) return E_POINTER;
          const HWND focused = GetFocus();
          for (TControl* c : form->Controls().OfferedControls())
            if (c->Windowed() && c->Handle() == focused) return SetChild(focus, *form, *c);
          if (focused != form->Handle()) return S_FALSE;
          SetId(focus, CHILDID_SELF);
          return S_OK;
        },
        focus);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    return Answering(
        [&]() -> HRESULT {
          TForm* form = Live();
          if (!form) return Disconnected;
          if (!hit) return E_POINTER;
          POINT p{x, y};
          ScreenToClient(form->Handle(), &p);
          RECT client;
          GetClientRect(form->Handle(), &client);
          if (!PtInRect(&client, p)) return S_FALSE;
          if (TControl* c = form->Controls().OfferedAt(POINT{x, y})) return SetChild(hit, *form, *c);
          SetId(hit, CHILDID_SELF);
          return S_OK;
        },
        hit);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return Answering([&]() -> HRESULT { return Navigate(direction, start, end); }, end);
  }
  // What a click does, posted to the window's thread: the caller has its answer before the
  // handler runs, and never waits on the capture or on an error box the handler opens.
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return Answer(
        child, [&](IAccessible* o, VARIANT v) { return o->accDoDefaultAction(v); },
        [&](const TFormControls& controls, TControl& c) -> HRESULT {
          if (!TFormControls::Acts(c)) return DISP_E_MEMBERNOTFOUND;
          if (!controls.Reachable(c)) return E_FAIL;
          return PostMessageW(form_->Handle(), AccessibleActionMessage, static_cast<WPARAM>(controls.ChildId(c)), 0)
                     ? S_OK
                     : E_FAIL;
        });
  }

  // The enumerator of the offered children, from a position among them.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* children, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (children)
      for (ULONG i = 0; i < count; ++i) children[i].vt = VT_EMPTY;
    return Safely([&]() -> HRESULT {
      TForm* form = Live();
      if (!form) return Disconnected;
      if (!children || (count > 1 && !fetched)) return E_POINTER;
      const auto offered = form->Controls().OfferedControls();
      ULONG got = 0;
      for (; got < count && position_ < offered.size(); ++got, ++position_) {
        const HRESULT result = SetChild(&children[got], *form, *offered[position_]);
        if (FAILED(result)) {
          for (ULONG i = 0; i < got; ++i) VariantClearOwn(children[i]);
          return result;
        }
      }
      if (fetched) *fetched = got;
      return got == count ? S_OK : S_FALSE;
    });
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    return Safely([&]() -> HRESULT {
      TForm* form = Live();
      if (!form) return Disconnected;
      const auto offered = static_cast<ULONG>(form->Controls().OfferedControls().size());
      const ULONG left = position_ < offered ? offered - position_ : 0;
      position_ += count < left ? count : left;
      return count <= left ? S_OK : S_FALSE;
    });
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    return Safely([&]() -> HRESULT {
      if (!Live()) return Disconnected;
      position_ = 0;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
    return Answering(
        [&]() -> HRESULT {
          TForm* form = Live();
          if (!form) return Disconnected;
          if (!out) return E_POINTER;
          IAccessible* copy = MakeFormObject(*form, position_);
          if (!copy) return E_OUTOFMEMORY;
          const HRESULT result = copy->QueryInterface(__uuidof(IEnumVARIANT), reinterpret_cast<void**>(out));
          copy->Release();
          return result;
        },
        out);
  }

private:
  // The window itself goes to the system's object, a windowed control to its own object, a drawn
  // control to `drawn`. The outputs are cleared first, whatever the answer.
  template <typename TSystem, typename TDrawn, typename... Out>
  HRESULT Answer(const VARIANT& child, TSystem system, TDrawn drawn, Out*... outputs) {
    return Answering(
        [&]() -> HRESULT {
          TForm* form = Live();
          if (!form) return Disconnected;
          if (IsSelf(child)) return system(standard_, child);
          TControl* c = child.vt == VT_I4 ? form->Controls().Child(child.lVal) : nullptr;
          if (!c) return E_INVALIDARG;
          if (!c->Windowed()) return drawn(form->Controls(), *c);
          IAccessible* own = MakeWindowedObject(*form, *c);
          if (!own) return E_FAIL;
          const HRESULT result = system(own, Self());
          own->Release();
          return result;
        },
        outputs...);
  }

  static HRESULT SetChild(VARIANT* out, TForm& form, TControl& c) {
    if (!c.Windowed()) {
      SetId(out, form.Controls().ChildId(c));
      return S_OK;
    }
    IAccessible* own = MakeWindowedObject(form, c);
    if (!own) return E_FAIL;
    out->vt = VT_DISPATCH;
    out->pdispVal = own;
    return S_OK;
  }
  static void VariantClearOwn(VARIANT& v) {
    if (v.vt == VT_DISPATCH && v.pdispVal) v.pdispVal->Release();
    v.vt = VT_EMPTY;
  }

  HRESULT Navigate(long direction, const VARIANT& start, VARIANT* end) {
    TForm* form = Live();
    if (!form) return Disconnected;
    if (!end) return E_POINTER;
    const TFormControls& controls = form->Controls();
    const bool self = IsSelf(start);
    TControl* from = !self && start.vt == VT_I4 ? controls.Child(start.lVal) : nullptr;
    if (!self && !from) return E_INVALIDARG;
    const auto offered = controls.OfferedControls();
    std::size_t at = 0;  // of `from` among the offered
    while (from && offered[at] != from) ++at;
    TControl* to = nullptr;
    if (self) {
      if (direction == NAVDIR_FIRSTCHILD) to = offered.empty() ? nullptr : offered.front();
      else if (direction == NAVDIR_LASTCHILD) to = offered.empty() ? nullptr : offered.back();
      else return standard_->accNavigate(direction, start, end);
    } else {
      switch (direction) {
        case NAVDIR_NEXT:
          to = at + 1 < offered.size() ? offered[at + 1] : nullptr;
          break;
        case NAVDIR_PREVIOUS:
          to = at > 0 ? offered[at - 1] : nullptr;
          break;
        case NAVDIR_UP:
        case NAVDIR_DOWN:
        case NAVDIR_LEFT:
        case NAVDIR_RIGHT:
          to = Nearest(controls, offered, *from, direction);
          break;
        case NAVDIR_FIRSTCHILD:
        case NAVDIR_LASTCHILD:
          break;  // a control has no children
        default:
          return E_INVALIDARG;
      }
    }
    if (!to) return S_FALSE;
    return SetChild(end, *form, *to);
  }

  // The nearest control whose middle lies beyond the side of `from` in that direction, nearer
  // counting more along the direction than across it. Null for none.
  static TControl* Nearest(const TFormControls& controls, const std::vector<TControl*>& offered, const TControl& from,
                           long direction) {
    const RECT a = controls.ShownBounds(from);
    TControl* best = nullptr;
    long bestScore = 0;
    for (TControl* c : offered) {
      if (c == &from) continue;
      const RECT b = controls.ShownBounds(*c);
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
      if (!best || score < bestScore) best = c, bestScore = score;
    }
    return best;
  }

  ULONG position_;
};
#pragma GCC diagnostic pop

IAccessible* MakeFormObject(TForm& form, ULONG position) {
  if (!AccessibilityLibrary() || !form.Handle()) return nullptr;
  IAccessible* standard = StandardObject(form.Handle());
  if (!standard) return nullptr;
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): a COM object, freed by its last Release
  auto* object = new (std::nothrow) TFormAccessible(form, standard, position);
  if (!object) standard->Release();
  return object;
}

IAccessible* MakeWindowedObject(TForm& form, TControl& control) {
  if (!AccessibilityLibrary() || !form.Handle() || !control.Handle()) return nullptr;
  IAccessible* standard = StandardObject(control.Handle());
  if (!standard) return nullptr;
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): a COM object, freed by its last Release
  auto* object = new (std::nothrow) TWindowedAccessible(form, control.Handle(), standard);
  if (!object) standard->Release();
  return object;
}

LRESULT Answer(IAccessible* object, WPARAM wParam) {
  if (!object) return 0;
  const LRESULT answer = AccessibilityLibrary()->lresultFromObject(__uuidof(IAccessible), wParam, object);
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

void RunAccessibleAction(TForm& form, long childId) {
  if (TControl* c = form.Controls().Child(childId)) form.Controls().Click(*c);
}

}  // namespace vcl
