#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vcl/Handles.h"

namespace vcl {

// A picture decoded once, when it is loaded, into 32-bit top-down BGRA pixels, and drawn at its own
// size as often as its window is painted.
class TGraphic {
public:
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;
  virtual ~TGraphic() = default;

  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  bool Empty() const noexcept { return !bitmap_; }
  // True when some pixel is not fully opaque; the picture is then blended onto what it covers.
  bool Transparent() const noexcept { return transparent_; }

  // Replaces the picture by the one encoded in `data`. `name` is how the messages call the picture
  // (a resource name), or empty. Raises EInvalidGraphic "Картинка "name" повреждена: <the decoder's
  // reason>" when the data is not a picture of this kind or is damaged, and EOutOfResources when the
  // system cannot hold the pixels; the picture is unchanged then.
  void LoadFromMemory(const void* data, std::size_t size, std::u16string_view name = {});

  // Draws the picture at its own size with its top-left corner at (x, y), only inside `clip` (both
  // in the logical coordinates of `dc`). An empty picture draws nothing. Returns false when the
  // system refuses the transfer.
  bool Draw(HDC dc, int x, int y, const RECT& clip) const;

  // The same picture at another size, smoothly resampled. Raises EOutOfResources when the system
  // cannot hold the pixels.
  std::unique_ptr<TGraphic> Resampled(int width, int height) const;

protected:
  TGraphic() = default;

  // Where a decoder puts its pixels: a DIB section of the picture's size, rows top-down, 4 bytes
  // per pixel in the order B, G, R, A, unpremultiplied.
  class TPixels {
  public:
    // Raises EOutOfResources when the system cannot make the bitmap.
    TPixels(int width, int height);
    std::uint8_t* Bits() const noexcept { return bits_; }

  private:
    friend class TGraphic;
    int width_;
    int height_;
    std::uint8_t* bits_ = nullptr;
    TGdiObject<HBITMAP> bitmap_;
  };

  // Decodes `data` into `pixels` and returns an empty text, or returns the decoder's reason for
  // refusing the data.
  virtual std::u16string Decode(const std::uint8_t* data, std::size_t size, std::unique_ptr<TPixels>& pixels) = 0;

private:
  void Adopt(TPixels& pixels, bool transparent);

  int width_ = 0;
  int height_ = 0;
  bool transparent_ = false;
  const std::uint8_t* bits_ = nullptr;
  TGdiObject<HBITMAP> bitmap_;
};

// Any PNG: palette, grey, RGB, with or without alpha, 1 to 16 bits per sample.
class TPngImage : public TGraphic {
protected:
  std::u16string Decode(const std::uint8_t* data, std::size_t size, std::unique_ptr<TPixels>& pixels) override;
};

// A JPEG in YCbCr, RGB or grey, baseline or progressive.
class TJPEGImage : public TGraphic {
protected:
  std::u16string Decode(const std::uint8_t* data, std::size_t size, std::unique_ptr<TPixels>& pixels) override;
};

// The RCDATA resource `name` of `module` (the program's own when null), decoded as PNG or JPEG by
// its signature. Raises EInvalidGraphic naming the picture when there is no such resource, when it
// is neither PNG nor JPEG, or when it is damaged.
std::unique_ptr<TGraphic> LoadPictureResource(const std::u16string& name, HMODULE module = nullptr);

// The picture `name` for a window at `dpi`: at 96 the picture itself, elsewhere the picture at its
// size scaled to that dpi. Drawn art comes at several scales, each a resource named after the
// picture and its percentage (BANNER150): the one made for that scale is taken as it is; otherwise
// the nearest larger drawing, or the picture itself where there is none, is resampled to the size.
// Decoded once for all its holders: while one still holds it, the same picture at the same dpi is
// handed out again. A picture that fails is not kept, so every load of it raises the same error.
std::shared_ptr<const TGraphic> LoadPictureResource(const std::u16string& name, int dpi, HMODULE module = nullptr);

}  // namespace vcl
