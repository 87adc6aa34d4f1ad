#pragma once

#include <windows.h>

#include <utility>

namespace vcl {

// One small non-copyable owner per release rule. Owners are declared in acquisition order so that
// they release in reverse; destructors never throw.

// A device context from GetDC, given back with ReleaseDC to the window it came from. Only for
// device contexts from GetDC.
class TWindowDC {
public:
  explicit TWindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  ~TWindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  HDC Get() const noexcept { return dc_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
  HWND window_;
  HDC dc_;
};

// A device context from CreateCompatibleDC or CreateDC, deleted with DeleteDC.
class TMemoryDC {
public:
  TMemoryDC() = default;
  explicit TMemoryDC(HDC dc) : dc_(dc) {}
  TMemoryDC(TMemoryDC&& other) noexcept : dc_(std::exchange(other.dc_, nullptr)) {}
  TMemoryDC& operator=(TMemoryDC&& other) noexcept {
    if (this != &other) {
      Reset();
      dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
  }
  ~TMemoryDC() { Reset(); }
  HDC Get() const noexcept { return dc_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }
  void Reset() noexcept {
    if (dc_) DeleteDC(std::exchange(dc_, nullptr));
  }

private:
  HDC dc_ = nullptr;
};

// A GDI object (bitmap, font, brush...), deleted with DeleteObject. It must not be selected into a
// device context by then: keep the TSelection that selected it declared after it.
template <typename T>
class TGdiObject {
public:
  TGdiObject() = default;
  explicit TGdiObject(T object) : object_(object) {}
  TGdiObject(TGdiObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  TGdiObject& operator=(TGdiObject&& other) noexcept {
    if (this != &other) {
      Reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~TGdiObject() { Reset(); }
  T Get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  void Reset() noexcept {
    if (object_) DeleteObject(std::exchange(object_, nullptr));
  }

private:
  T object_ = nullptr;
};

// Selects an object into a device context and puts the previous one back on release.
class TSelection {
public:
  TSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  TSelection(TSelection&& other) noexcept
      : dc_(std::exchange(other.dc_, nullptr)), previous_(std::exchange(other.previous_, nullptr)) {}
  TSelection& operator=(TSelection&&) = delete;
  ~TSelection() { Restore(); }
  // False when the selection failed; nothing is then restored.
  explicit operator bool() const noexcept { return previous_ != nullptr && previous_ != HGDI_ERROR; }
  void Restore() noexcept {
    if (dc_ && previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    dc_ = nullptr;
    previous_ = nullptr;
  }

private:
  HDC dc_;
  HGDIOBJ previous_;
};

// An icon from CreateIcon or an unshared LoadImage, destroyed with DestroyIcon.
class TIconHandle {
public:
  TIconHandle() = default;
  explicit TIconHandle(HICON icon) : icon_(icon) {}
  TIconHandle(TIconHandle&& other) noexcept : icon_(std::exchange(other.icon_, nullptr)) {}
  TIconHandle& operator=(TIconHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      icon_ = std::exchange(other.icon_, nullptr);
    }
    return *this;
  }
  ~TIconHandle() { Reset(); }
  HICON Get() const noexcept { return icon_; }
  explicit operator bool() const noexcept { return icon_ != nullptr; }
  void Reset() noexcept {
    if (icon_) DestroyIcon(std::exchange(icon_, nullptr));
  }

private:
  HICON icon_ = nullptr;
};

// A kernel handle that uses INVALID_HANDLE_VALUE for "none" (files), closed with CloseHandle.
class TFileHandle {
public:
  TFileHandle() = default;
  explicit TFileHandle(HANDLE handle) : handle_(handle) {}
  TFileHandle(TFileHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  TFileHandle& operator=(TFileHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  ~TFileHandle() { Close(); }
  HANDLE Get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }
  void Close() noexcept {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
  }

private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace vcl
