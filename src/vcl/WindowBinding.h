#pragma once

#include <windows.h>
#include <commctrl.h>

#include "vcl/Handles.h"

namespace vcl {

class TApplication;

// Hands the exception being handled to the error box of `application` (the program's when null).
// Nothing leaves it, not even a failure of the box itself.
void HandleGuardedException(TApplication* application) noexcept;

// Runs `body` so that no exception leaves it into a Win32 frame: whatever it raises goes to the
// application's error box, and the message loop goes on. Takes the callable as it is, so that
// entering the guard allocates nothing.
template <typename F>
void Guarded(TApplication* application, F&& body) noexcept {
  try {
    body();
  } catch (...) {
    HandleGuardedException(application);
  }
}

// The one way a window of ours reaches its object. A class T declares TWindowBinding (and
// TBoundObjects<T>) a friend and
// has:
//   HWND handle_;                                      set at WM_NCCREATE, cleared at WM_NCDESTROY
//   LRESULT WindowProc(UINT, WPARAM, LPARAM);          for a window of our own class
//   LRESULT SubclassProc(HWND, UINT, WPARAM, LPARAM);  for a system control subclassed by Subclass
//   TApplication* OwnerApplication() const noexcept;   whose error box shows what a message raised
// The object is found from the window alone, is never reached after WM_NCDESTROY, and every message
// enters it through the guard.
// The objects of class T that have a window now, beside GWLP_USERDATA: where the window's own slot
// cannot be read, its object is still found, so that no message (a close among them) goes to the
// default handling instead. A fixed table, filled in the window procedure, where nothing may throw,
// also for a window made for want of memory (the error box's owner). A window of T that finds it
// full is not made (TWindowBinding::WindowProc): it could lose its messages that way.
template <typename T>
struct TBoundObjects {
  static inline T* objects[16] = {};
  // Whether the object found a free place.
  [[nodiscard]] static bool Add(T* object) noexcept {
    for (T*& slot : objects)
      if (!slot) {
        slot = object;
        return true;
      }
    return false;
  }
  static void Remove(const T* object) noexcept {
    for (T*& slot : objects)
      if (slot == object) slot = nullptr;
  }
  static T* Find(HWND window) noexcept {
    for (T* object : objects)
      if (object && object->handle_ == window) return object;
    return nullptr;
  }
};

struct TWindowBinding {
  // The window procedure of a class whose windows are made with the object as their creation
  // parameter: it goes into GWLP_USERDATA at WM_NCCREATE and out at WM_NCDESTROY, so that no message
  // is lost and none reaches a dead object. A message the object raises on answers 0.
  template <typename T>
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_NCCREATE) {
      if (auto* object = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams)) {
        // A window that cannot find its object would lose every message to the default handling
        // (a close among them): refused, it is a window that could not be made, and says why.
        SetLastError(0);
        if (!SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object)) && GetLastError() != 0)
          return FALSE;
        object->handle_ = window;
        // So is a window whose object the table has no place for. What was set goes again: the
        // object has no window, and the failed window's last message reaches no object.
        if (!TBoundObjects<T>::Add(object)) {
          SetWindowLongPtrW(window, GWLP_USERDATA, 0);
          object->handle_ = nullptr;
          return FALSE;
        }
      }
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) self = TBoundObjects<T>::Find(window);
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      TBoundObjects<T>::Remove(self);
      self->handle_ = nullptr;
      return DefWindowProcW(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    Guarded(self->OwnerApplication(), [&] { result = self->WindowProc(message, wParam, lParam); });
    return result;
  }

  // The subclass procedure of a system control (common controls 6): the object comes with each
  // message, and the subclass goes at WM_NCDESTROY at the latest. A message the object raises on
  // answers 0.
  template <typename T>
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR object) noexcept {
    if (message == WM_NCDESTROY) {
      RemoveWindowSubclass(window, &TWindowBinding::SubclassProc<T>, id);
      return DefSubclassProc(window, message, wParam, lParam);
    }
    auto* self = reinterpret_cast<T*>(object);
    LRESULT result = 0;
    Guarded(self->OwnerApplication(), [&] { result = self->SubclassProc(window, message, wParam, lParam); });
    return result;
  }
};

// A subclass of a window, removed on release: declared in the object after what the procedure
// reads, so that the object's window never reaches a half-destroyed object.
struct TSubclassTraits : TNullIsNone<HWND> {
  struct TContext {
    SUBCLASSPROC Proc = nullptr;
    UINT_PTR Id = 0;
  };
  static void Release(HWND window, const TContext& context) noexcept {
    RemoveWindowSubclass(window, context.Proc, context.Id);
  }
};
using TSubclass = TOwner<TSubclassTraits>;

// Subclasses `window` for `object` (TWindowBinding::SubclassProc<T>); an empty owner when the
// system refuses, and the window then goes on without.
template <typename T>
TSubclass Subclass(HWND window, T* object) {
  constexpr UINT_PTR id = 1;
  SUBCLASSPROC proc = &TWindowBinding::SubclassProc<T>;
  if (!SetWindowSubclass(window, proc, id, reinterpret_cast<DWORD_PTR>(object))) return TSubclass();
  return TSubclass(TSubclassTraits::TContext{proc, id}, window);
}

// Registers a window class; one registered already (by an earlier window) is as good. Raises
// EOutOfResources with the system's own reason when the class is refused.
void RegisterWindowClass(const WNDCLASSEXW& wc);

// A hidden top-level window of its own class (registered at the first call) that takes no taskbar
// button: a tool window with an empty title and no size. `param` reaches WM_NCCREATE. Raises
// EOutOfResources with the system's own reason when the class or the window is refused.
HWND CreateHiddenWindow(const wchar_t* className, WNDPROC proc, HICON icon, void* param);

}  // namespace vcl
