#pragma once

#include <windows.h>

#include <utility>

namespace vcl {

// Keeps the thread's last error across a release, so that the text of a failure is the failing
// call's own and never that of a clean-up on the way out.
class TKeepLastError {
public:
  TKeepLastError() noexcept : error_(GetLastError()) {}
  TKeepLastError(const TKeepLastError&) = delete;
  TKeepLastError& operator=(const TKeepLastError&) = delete;
  ~TKeepLastError() { SetLastError(error_); }

private:
  DWORD error_;
};

namespace OwnerDetail {
struct TNoContext {};
template <typename T>
struct TContextOf {
  using type = TNoContext;
};
template <typename T>
requires requires { typename T::TContext; }
struct TContextOf<T> {
  using type = typename T::TContext;
};
}  // namespace OwnerDetail

// A non-copyable owner of one handle, released by the rule its traits give: THandle, None() for
// "no handle", and Release(handle) or, for a rule that needs what the handle came from,
// Release(handle, context) with a TContext. Owners are declared in acquisition order so that they
// release in reverse; releasing never throws and keeps the last error.
template <typename Traits>
class TOwner {
public:
  using THandle = typename Traits::THandle;

  TOwner() noexcept = default;
  explicit TOwner(THandle handle) noexcept : handle_(handle) {}
  template <typename C>
  TOwner(C context, THandle handle) noexcept : handle_(handle), context_(std::move(context)) {}
  TOwner(TOwner&& other) noexcept
      : handle_(std::exchange(other.handle_, Traits::None())), context_(std::move(other.context_)) {}
  TOwner& operator=(TOwner&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, Traits::None());
      context_ = std::move(other.context_);
    }
    return *this;
  }
  ~TOwner() { Reset(); }

  THandle Get() const noexcept { return handle_; }
  // Gives the handle up, for a caller that must see whether its release fails.
  THandle Detach() noexcept { return std::exchange(handle_, Traits::None()); }
  explicit operator bool() const noexcept { return Traits::Valid(handle_); }
  void Reset() noexcept {
    const THandle handle = std::exchange(handle_, Traits::None());
    if (!Traits::Valid(handle)) return;
    const TKeepLastError keep;
    if constexpr (requires { typename Traits::TContext; }) Traits::Release(handle, context_);
    else Traits::Release(handle);
  }

protected:
  const auto& Context() const noexcept { return context_; }
  auto& Context() noexcept { return context_; }
  // For an acquisition that needs the context in place first.
  void Adopt(THandle handle) noexcept {
    Reset();
    handle_ = handle;
  }

private:
  THandle handle_ = Traits::None();
  [[no_unique_address]] typename OwnerDetail::TContextOf<Traits>::type context_{};
};

// A handle that is null for "none".
template <typename H>
struct TNullIsNone {
  using THandle = H;
  static constexpr H None() noexcept { return nullptr; }
  static bool Valid(H handle) noexcept { return handle != nullptr; }
};
// ... released by one call of the system.
template <typename H, auto Free>
struct TNullHandle : TNullIsNone<H> {
  static void Release(H handle) noexcept { Free(handle); }
};

// A device context from CreateCompatibleDC or CreateDC.
using TMemoryDC = TOwner<TNullHandle<HDC, &::DeleteDC>>;
// A GDI object (bitmap, font, brush...). It must not be selected into a device context by then:
// keep the TSelection that selected it declared after it.
template <typename T>
using TGdiObject = TOwner<TNullHandle<T, &::DeleteObject>>;
// An icon from CreateIcon or an unshared LoadImage.
using TIconHandle = TOwner<TNullHandle<HICON, &::DestroyIcon>>;

// A kernel handle that uses INVALID_HANDLE_VALUE for "none" (files).
struct TFileHandleTraits {
  using THandle = HANDLE;
  static HANDLE None() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Valid(HANDLE handle) noexcept { return handle != INVALID_HANDLE_VALUE; }
  static void Release(HANDLE handle) noexcept { CloseHandle(handle); }
};
using TFileHandle = TOwner<TFileHandleTraits>;

// Given back with ReleaseDC to the window it came from: only for device contexts from GetDC.
struct TWindowDCTraits : TNullIsNone<HDC> {
  using TContext = HWND;
  static void Release(HDC dc, HWND window) noexcept { ReleaseDC(window, dc); }
};
class TWindowDC : public TOwner<TWindowDCTraits> {
public:
  explicit TWindowDC(HWND window) : TOwner(window, GetDC(window)) {}
};

// The previous object of a device context, put back in it on release. A failed selection
// (HGDI_ERROR) restores nothing.
struct TSelectionTraits {
  using THandle = HGDIOBJ;
  using TContext = HDC;
  static constexpr HGDIOBJ None() noexcept { return nullptr; }
  static bool Valid(HGDIOBJ previous) noexcept { return previous != nullptr && previous != HGDI_ERROR; }
  static void Release(HGDIOBJ previous, HDC dc) noexcept { SelectObject(dc, previous); }
};
class TSelection : public TOwner<TSelectionTraits> {
public:
  TSelection(HDC dc, HGDIOBJ object) : TOwner(dc, SelectObject(dc, object)) {}
  void Restore() noexcept { Reset(); }
};

// A window's painting, from BeginPaint to EndPaint. Only inside WM_PAINT.
struct TPaintTraits : TNullIsNone<HDC> {
  struct TContext {
    HWND Window = nullptr;
    PAINTSTRUCT Paint{};
  };
  static void Release(HDC, TContext& context) noexcept { EndPaint(context.Window, &context.Paint); }
};
class TPaint : public TOwner<TPaintTraits> {
public:
  explicit TPaint(HWND window) : TOwner(TPaintTraits::TContext{window, {}}, nullptr) {
    Adopt(BeginPaint(window, &Context().Paint));
  }
  const PAINTSTRUCT& Paint() const noexcept { return Context().Paint; }
};

// The state of a device context, saved with SaveDC and put back with RestoreDC on release.
struct TSavedDCTraits {
  using THandle = int;
  using TContext = HDC;
  static constexpr int None() noexcept { return 0; }
  static bool Valid(int level) noexcept { return level != 0; }
  static void Release(int level, HDC dc) noexcept { RestoreDC(dc, level); }
};
class TSavedDC : public TOwner<TSavedDCTraits> {
public:
  explicit TSavedDC(HDC dc) : TOwner(dc, SaveDC(dc)) {}
};

}  // namespace vcl
