#pragma once

#include <windows.h>
#include <oaidl.h>

#include <new>
#include <type_traits>

namespace vcl {

// What a method of a COM object answers runs here: the caller is another process's call through
// the system, which no exception may reach; an answer that finds no memory is told as such.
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

// COM's rule for out-parameters: whatever a method answers, what it hands out is defined, so a
// caller that frees it on failure frees nothing. Each method clears its outputs first.
inline void Clear(BSTR* out) noexcept {
  if (out) *out = nullptr;
}
inline void Clear(IDispatch** out) noexcept {
  if (out) *out = nullptr;
}
inline void Clear(IEnumVARIANT** out) noexcept {
  if (out) *out = nullptr;
}
inline void Clear(VARIANT* out) noexcept {
  if (out) out->vt = VT_EMPTY;
}
inline void Clear(long* out) noexcept {
  if (out) *out = 0;
}
inline void Clear(UINT* out) noexcept {
  if (out) *out = 0;
}
inline void Clear(ITypeInfo** out) noexcept {
  if (out) *out = nullptr;
}

// Clears the outputs, then answers safely.
template <typename F, typename... Out>
HRESULT Answering(F&& answer, Out*... outputs) noexcept {
  (Clear(outputs), ...);
  return Safely(answer);
}

// COM interfaces have no destructor: an object frees itself in its last Release, through its own
// virtual destructor, never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// One reference counted object with the interfaces it derives from; its identity (IUnknown) is its
// first interface's, and an interface that derives from IDispatch answers for IDispatch too.
// Its destructor is protected, since only its own Release deletes it, and virtual, since the object
// deleted is the derived one.
template <typename First, typename... Others>
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class TComObject : public First, public Others... {
public:
  TComObject(const TComObject&) = delete;
  TComObject& operator=(const TComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = Interface(iid);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

protected:
  TComObject() = default;
  virtual ~TComObject() = default;

private:
  template <typename I>
  void* Own(REFIID iid) noexcept {
    if (iid == __uuidof(I)) return static_cast<I*>(this);
    if constexpr (std::is_base_of_v<IDispatch, I>) {
      if (iid == __uuidof(IDispatch)) return static_cast<IDispatch*>(static_cast<I*>(this));
    }
    return nullptr;
  }
  void* Interface(REFIID iid) noexcept {
    if (iid == __uuidof(IUnknown)) return static_cast<IUnknown*>(static_cast<First*>(this));
    void* found = Own<First>(iid);
    ((found = found ? found : Own<Others>(iid)), ...);
    return found;
  }

  LONG references_ = 1;
};
#pragma GCC diagnostic pop

}  // namespace vcl
