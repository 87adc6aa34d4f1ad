#pragma once

// What the tests that talk to accessible objects share: a reference that releases itself, and a
// child id as a VARIANT.
#include <windows.h>
#include <oaidl.h>

template <typename T>
class TRef {
public:
  TRef() = default;
  TRef(const TRef&) = delete;
  TRef& operator=(const TRef&) = delete;
  ~TRef() { Reset(); }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  T* operator->() const { return p_; }
  T* Get() const { return p_; }
  // For a call that hands out a reference: whatever was held first is released.
  T** Out() {
    Reset();
    return &p_;
  }

private:
  T* p_ = nullptr;
};

inline VARIANT Id(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}
