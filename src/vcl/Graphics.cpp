#include "Graphics.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "capture/BitmapFile.h"
#include "rtl/Exceptions.h"
#include "vcl/Classes.h"
#include "vcl/Pictures.h"
#include "vcl/SysUtils.h"

namespace vcl {

COLORREF ColorToRGB(TColor color) {
  if (color == clNone) return RGB(0, 0, 0);
  if (color & clSystemColor) return GetSysColor(static_cast<int>(color & 0xFF));
  return color;
}

HFONT TFont::Handle(int dpi) {
  if (!handle_ || handleDpi_ != dpi) {
    handleDpi_ = dpi;
    const int height = MulDiv(Height, dpi, 96);
    handle_ = TGdiObject<HFONT>(CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                            DEFAULT_PITCH | FF_DONTCARE, W(Name)));
  }
  return handle_.Get();
}

bool TCanvas::CopyRect(const TRect& dest, const TCanvas& canvas, const TRect& source) {
  if (!handle_ || !canvas.handle_) throw rtl::EInvalidOperation(rtl::messages::CanvasNoDrawing);
  return StretchBlt(handle_, dest.Left, dest.Top, dest.Width(), dest.Height(), canvas.handle_, source.Left, source.Top,
                    source.Width(), source.Height(), CopyMode) != FALSE;
}

TBitmap::TBitmap(int width, int height) : width_(width), height_(height), bitCount_(0) {
  const TWindowDC screen = SystemCall([] { return TWindowDC(nullptr); });
  Make(screen.Get());
}

TBitmap::TBitmap(int width, int height, HDC screen) : width_(width), height_(height), bitCount_(0) { Make(screen); }

namespace {

// BITMAPINFO with room for the largest colour table a bitmap file holds.
struct TBitmapInfo {
  BITMAPINFOHEADER Header;
  RGBQUAD Colors[256];
};

}  // namespace

void TBitmap::Make(HDC screen) {
  bitCount_ = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  dc_ = SystemCall([screen] { return TMemoryDC(CreateCompatibleDC(screen)); });
  canvas_.handle_ = dc_.Get();
  if (Empty()) return;

  TBitmapInfo info{};
  info.Header.biSize = sizeof(BITMAPINFOHEADER);
  info.Header.biWidth = width_;
  info.Header.biHeight = height_;  // positive: rows bottom-up, as in the file
  info.Header.biPlanes = 1;
  info.Header.biBitCount = static_cast<WORD>(bitCount_);
  info.Header.biCompression = BI_RGB;
  auto* bmi = reinterpret_cast<BITMAPINFO*>(&info);
  if (bitCount_ == 1) {
    info.Colors[1] = RGBQUAD{255, 255, 255, 0};
  } else if (bitCount_ <= 8) {
    // The colours of the display's palette: what GetDIBits reports for a bitmap of the display
    // when asked for no bits. A screen copy onto the section then turns each pixel into the
    // index of its colour.
    const auto probe = SystemCall([screen] { return TGdiObject<HBITMAP>(CreateCompatibleBitmap(screen, 1, 1)); });
    SystemCall([&] { return GetDIBits(dc_.Get(), probe.Get(), 0, 0, nullptr, bmi, DIB_RGB_COLORS); });
    info.Header.biSizeImage = 0;
    info.Header.biClrUsed = 0;
    info.Header.biClrImportant = 0;
  }
  void* bits = nullptr;
  SystemCall([&] {
    bitmap_ = TGdiObject<HBITMAP>(CreateDIBSection(screen, bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
    return bitmap_ && bits;
  });
  bits_ = static_cast<std::uint8_t*>(bits);
  if (bitCount_ <= 8) {
    // The whole table of the section, as the system keeps it.
    const UINT count = 1u << bitCount_;
    std::vector<RGBQUAD> table(count);
    // Unselected, the table would read as all black, and every capture with it.
    SetLastError(0);
    const TSelection selected(dc_.Get(), bitmap_.Get());
    if (!selected) RaiseOutOfResources();
    SystemCall([&] { return GetDIBColorTable(dc_.Get(), 0, count, table.data()); });
    colorTable_.resize(count * sizeof(RGBQUAD));
    std::memcpy(colorTable_.data(), table.data(), colorTable_.size());
  }
}

void TBitmap::Commit() noexcept {
  if (!bits_) return;
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  std::size_t size = 0;
  try {
    size = capture::BitmapFileLayout(width_, height_, bitCount_).ImageSize;
  } catch (...) {
    return;  // too large for a file: nothing to make ready for one
  }
  // One write a page, of the value the page already holds.
  volatile std::uint8_t* const bits = bits_;
  for (std::size_t at = 0; at < size; at += system.dwPageSize) bits[at] = bits[at];
}

TBitmap::~TBitmap() {
  // The bitmap leaves its device context before either is deleted.
  selection_.reset();
}

// A failed selection raises and is not kept: drawn on unselected, the canvas would draw into
// nothing, and every later capture would be black. The next use tries again.
TCanvas& TBitmap::Canvas() {
  if (!selection_ && bitmap_) {
    SetLastError(0);
    TSelection selection(dc_.Get(), bitmap_.Get());
    if (!selection) RaiseOutOfResources();
    selection_ = std::make_unique<TSelection>(std::move(selection));
  }
  return canvas_;
}

namespace {

// The 32-bit file's fourth byte carries no colour and is 0, whatever the screen gave there (a
// composited one gives 255). Most copies of the screen have it 0 already: the copy is read first,
// 64 pixels at a time, and written to only from the first block that has it set (and in the few
// pixels that make no whole block), so that a clean one is not written over for nothing (a sixth
// to a third of the pass at 3840 x 2160).
void ClearFourthBytes(std::uint32_t* pixel, std::size_t count) noexcept {
  std::uint32_t* const end = pixel + count;
  constexpr std::size_t block = 64;
  for (; static_cast<std::size_t>(end - pixel) >= block; pixel += block) {
    std::uint32_t any = 0;
    for (std::size_t i = 0; i < block; ++i) any |= pixel[i];
    if (any & 0xFF000000u) break;
  }
  for (; pixel != end; ++pixel) *pixel &= 0x00FFFFFFu;
}

}  // namespace

void TBitmap::SaveToStream(rtl::TStream& stream) const {
  const capture::TBitmapFileLayout layout = capture::BitmapFileLayout(width_, height_, bitCount_);
  if (layout.Empty() || !bits_) return;
  // Whatever the system still has to draw into the section is in its memory before it is read.
  GdiFlush();
  if (bitCount_ == 32) ClearFourthBytes(reinterpret_cast<std::uint32_t*>(bits_), layout.ImageSize / 4);
  capture::WriteBitmapFile(stream, layout, colorTable_.data(), bits_);
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetBitmap(std::unique_ptr<TBitmap> bitmap) {
  graphic_.reset();
  bitmap_ = std::move(bitmap);
}

void TPicture::SetGraphic(std::shared_ptr<const TGraphic> graphic) {
  bitmap_.reset();
  graphic_ = std::move(graphic);
}

void TPicture::Clear() {
  bitmap_.reset();
  graphic_.reset();
}

void TPicture::SaveToStream(rtl::TStream& stream) const {
  if (bitmap_) bitmap_->SaveToStream(stream);
}

void TPicture::SaveToFile(const std::u16string& fileName) const {
  TFileStream stream(fileName, TFileMode::Create);
  try {
    SaveToStream(stream);
    stream.Close();
  } catch (...) {
    DiscardAndRethrow(stream);
  }
}

}  // namespace vcl
