#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Stream.h"
#include "vcl/Handles.h"

namespace vcl {

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const noexcept { return Right - Left; }
  int Height() const noexcept { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }

// A colour: an RGB value, or a system colour (its COLOR_ index with the high bit set), or clNone.
using TColor = std::uint32_t;
inline constexpr TColor clSystemColor = 0x80000000u;
inline constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
inline constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
inline constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
inline constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
inline constexpr TColor clNone = 0x1FFFFFFFu;
COLORREF ColorToRGB(TColor color);

struct TFont {
  TFont() = default;
  // A copy takes the description of the font; it makes its own handle when it needs one.
  TFont(const TFont& other) : Name(other.Name), Height(other.Height), Color(other.Color) {}
  TFont& operator=(const TFont& other) {
    Name = other.Name;
    Height = other.Height;
    Color = other.Color;
    handle_.Reset();
    handleDpi_ = 0;
    return *this;
  }

  std::u16string Name = u"Tahoma";
  int Height = -11;  // negative: character height in pixels at 96 dpi
  TColor Color = clWindowText;
  // The font at `dpi`; made on first use, and again when the dpi changes.
  HFONT Handle(int dpi);

private:
  TGdiObject<HFONT> handle_;
  int handleDpi_ = 0;
};

// Drawing on a device context that someone else owns.
class TCanvas {
public:
  explicit TCanvas(HDC handle = nullptr) : handle_(handle) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  HDC Handle() const noexcept { return handle_; }
  DWORD CopyMode = SRCCOPY;

  // Copies `source` of `canvas` onto `dest` of this canvas with one StretchBlt in CopyMode. Raises
  // EInvalidOperation "Canvas does not allow drawing" when either side has no device context.
  // Returns false when the system refuses the transfer.
  bool CopyRect(const TRect& dest, const TCanvas& canvas, const TRect& source);

private:
  friend class TBitmap;
  HDC handle_;
};

// A bitmap in the display's own depth, with a canvas that draws into it. Its pixels are laid out as
// a bitmap file holds them (a device-independent section, rows bottom-up, with the display's colour
// table at 8 bits and less), so that saving writes them as they are: no second copy of the screen
// is ever made, and a screen copy into it costs what one into a device-dependent bitmap does.
class TBitmap {
public:
  // Made compatible with the screen: the display's depth at this moment. Raises EOutOfResources
  // (the system's text, or "Out of system resources") when the system cannot make it, also when it
  // gives no device context for the screen. A width or height of 0 gives an empty bitmap that has
  // no pixels.
  TBitmap(int width, int height);
  // The same, compatible with `screen`, a device context of the display that the caller holds.
  TBitmap(int width, int height, HDC screen);
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  ~TBitmap();

  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  int BitCount() const noexcept { return bitCount_; }
  bool Empty() const noexcept { return width_ == 0 || height_ == 0; }
  HBITMAP Handle() const noexcept { return bitmap_.Get(); }
  TCanvas& Canvas();
  // Has the system hand over every page of the pixels' memory now, rather than at the first write.
  void Commit() noexcept;

  // Writes the bitmap file from the bitmap's own pixels: sizes worked out before the first byte,
  // and at most four write requests. An empty bitmap writes nothing.
  void SaveToStream(rtl::TStream& stream) const;

private:
  void Make(HDC screen);
  int width_;
  int height_;
  int bitCount_;
  TGdiObject<HBITMAP> bitmap_;
  std::uint8_t* bits_ = nullptr;
  std::vector<std::uint8_t> colorTable_;  // as the file holds it: blue, green, red, 0 an entry
  TMemoryDC dc_;
  mutable std::unique_ptr<TSelection> selection_;  // the bitmap in dc_, while the canvas needs it
  TCanvas canvas_;
};

class TGraphic;

// What an image shows: a picture decoded from a description (PNG, JPEG), or, for the capture
// image, the capture bitmap.
class TPicture {
public:
  TPicture();
  ~TPicture();
  bool Empty() const noexcept { return !bitmap_ && !graphic_; }
  TBitmap* Bitmap() const noexcept { return bitmap_.get(); }
  const TGraphic* Graphic() const noexcept { return graphic_.get(); }
  void SetBitmap(std::unique_ptr<TBitmap> bitmap);
  // Pictures never change once decoded: one may be shown by several images.
  void SetGraphic(std::shared_ptr<const TGraphic> graphic);
  void Clear();

  void SaveToStream(rtl::TStream& stream) const;
  // Creates the file, or empties one of that name, and writes the picture into it.
  void SaveToFile(const std::u16string& fileName) const;

private:
  std::unique_ptr<TBitmap> bitmap_;
  std::shared_ptr<const TGraphic> graphic_;
};

}  // namespace vcl
