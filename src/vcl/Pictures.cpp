#include "Pictures.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "rtl/Exceptions.h"
#include "rtl/Resample.h"
#include "rtl/Text.h"
#include "vcl/Graphics.h"
#include "vcl/Resources.h"
#include "vcl/SysUtils.h"
#include "DrawnArt.h"  // made by the build from resources/drawn-art

namespace vcl {

namespace {

constexpr char16_t DamagedPicture[] = u"Картинка \"%s\" повреждена: %s";
constexpr char16_t DamagedUnnamedPicture[] = u"Картинка повреждена: %s";
constexpr char16_t UnknownPictureFormat[] = u"Картинка \"%s\" не в формате PNG или JPEG";
constexpr char16_t MissingPicture[] = u"Картинка \"%s\" не найдена";

constexpr std::uint8_t PngSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t JpegSignature[] = {0xFF, 0xD8, 0xFF};

constexpr int BytesPerPixel = 4;
constexpr int Blue = 0, Green = 1, Red = 2, Alpha = 3;
constexpr std::uint8_t Opaque = 255;

template <std::size_t N>
bool StartsWith(const std::uint8_t* data, std::size_t size, const std::uint8_t (&signature)[N]) {
  return size >= N && std::memcmp(data, signature, N) == 0;
}

// libpng and libjpeg give their reasons in ASCII.
std::u16string Reason(const char* text) {
  std::u16string reason = rtl::Utf8ToUtf16(text);
  return reason.empty() ? std::u16string(u"unknown error") : reason;
}

// Premultiplied, as AlphaBlend takes them; says whether any pixel lets the background through.
bool Premultiply(std::uint8_t* pixel, std::size_t count) {
  bool transparent = false;
  for (std::uint8_t* end = pixel + count * BytesPerPixel; pixel != end; pixel += BytesPerPixel) {
    const unsigned a = pixel[Alpha];
    if (a == Opaque) continue;
    transparent = true;
    for (int c : {Blue, Green, Red}) pixel[c] = static_cast<std::uint8_t>((pixel[c] * a + 127) / 255);
  }
  return transparent;
}

// Frees what png_image_begin_read allocated, also when png_image_finish_read is never reached.
class TPngReader {
public:
  TPngReader() {
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  TPngReader(const TPngReader&) = delete;
  TPngReader& operator=(const TPngReader&) = delete;
  ~TPngReader() { png_image_free(&image_); }
  png_image& Image() noexcept { return image_; }

private:
  png_image image_;
};

// libjpeg reports errors through error_exit, which must not return: it jumps back to the setjmp of
// the step that was running. Those steps are the C-style functions below, whose frames hold nothing
// with a destructor, so the jump skips only libjpeg's own frames.
struct TJpegDecoder {
  jpeg_decompress_struct Info;
  jpeg_error_mgr Errors;
  std::jmp_buf Return;
  char Message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* decoder = static_cast<TJpegDecoder*>(info->client_data);
  info->err->format_message(info, decoder->Message);
  std::longjmp(decoder->Return, 1);
}

// libjpeg only warns about a file that ends early or whose coded data is broken, and fills in grey:
// for our pictures those are damage like any other. The other warnings leave every pixel right.
void JpegEmitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
      info->err->error_exit(info);
      break;
    default:
      ++info->err->num_warnings;
  }
}

bool JpegReadHeader(TJpegDecoder& decoder, const std::uint8_t* data, unsigned long size) {
  if (setjmp(decoder.Return)) return false;
  jpeg_create_decompress(&decoder.Info);
  jpeg_mem_src(&decoder.Info, data, size);
  jpeg_read_header(&decoder.Info, TRUE);
  // libjpeg-turbo writes the rows straight in the DIB's byte order, alpha set to opaque.
  decoder.Info.out_color_space = JCS_EXT_BGRA;
  jpeg_calc_output_dimensions(&decoder.Info);
  return true;
}

bool JpegReadRows(TJpegDecoder& decoder, std::uint8_t* bits, std::size_t stride) {
  if (setjmp(decoder.Return)) return false;
  jpeg_start_decompress(&decoder.Info);
  while (decoder.Info.output_scanline < decoder.Info.output_height) {
    JSAMPROW row = bits + decoder.Info.output_scanline * stride;
    jpeg_read_scanlines(&decoder.Info, &row, 1);
  }
  jpeg_finish_decompress(&decoder.Info);
  return true;
}

// Frees everything libjpeg allocated, wherever decoding stopped; harmless before creation.
class TJpegReader {
public:
  TJpegReader() {
    std::memset(&decoder_, 0, sizeof decoder_);
    decoder_.Info.err = jpeg_std_error(&decoder_.Errors);
    decoder_.Errors.error_exit = JpegErrorExit;
    decoder_.Errors.emit_message = JpegEmitMessage;
    decoder_.Info.client_data = &decoder_;
  }
  TJpegReader(const TJpegReader&) = delete;
  TJpegReader& operator=(const TJpegReader&) = delete;
  ~TJpegReader() { jpeg_destroy_decompress(&decoder_.Info); }
  TJpegDecoder& Decoder() noexcept { return decoder_; }

private:
  TJpegDecoder decoder_;
};

}  // namespace

TGraphic::TPixels::TPixels(int width, int height) : width_(width), height_(height) {
  // A DIB section's size is a DWORD worked out in 32 bits; a larger picture is refused outright.
  if (width <= 0 || height <= 0 ||
      static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * BytesPerPixel > MAXLONG)
    throw rtl::EOutOfResources(rtl::messages::OutOfResources);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as both decoders hand out their rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  SystemCall([&] {
    bitmap_ = TGdiObject<HBITMAP>(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    return bitmap_ && bits;
  });
  bits_ = static_cast<std::uint8_t*>(bits);
}

void TGraphic::LoadFromMemory(const void* data, std::size_t size, std::u16string_view name) {
  std::unique_ptr<TPixels> pixels;
  const std::u16string reason = Decode(static_cast<const std::uint8_t*>(data), size, pixels);
  if (!reason.empty() || !pixels) {
    throw rtl::EInvalidGraphic(name.empty() ? rtl::Format(DamagedUnnamedPicture, {reason})
                                            : rtl::Format(DamagedPicture, {name, reason}));
  }
  Adopt(*pixels, Premultiply(pixels->bits_, static_cast<std::size_t>(pixels->width_) * pixels->height_));
}

void TGraphic::Adopt(TPixels& pixels, bool transparent) {
  transparent_ = transparent;
  width_ = pixels.width_;
  height_ = pixels.height_;
  bits_ = pixels.bits_;
  bitmap_ = std::move(pixels.bitmap_);
}

namespace {
// A picture made from another one's pixels rather than decoded.
class TResampledImage : public TGraphic {
protected:
  std::u16string Decode(const std::uint8_t*, std::size_t, std::unique_ptr<TPixels>&) override {
    return u"not an encoded picture";
  }
};
}  // namespace

std::unique_ptr<TGraphic> TGraphic::Resampled(int width, int height) const {
  auto result = std::make_unique<TResampledImage>();
  if (!bitmap_) return result;
  TPixels pixels(width, height);
  GdiFlush();  // the pixels are read straight from the section's memory
  rtl::ResamplePixels(bits_, width_, height_, pixels.Bits(), width, height);
  result->Adopt(pixels, transparent_);
  return result;
}

bool TGraphic::Draw(HDC dc, int x, int y, const RECT& clip) const {
  if (!bitmap_) return true;
  const RECT picture{x, y, x + width_, y + height_};
  RECT visible;
  if (!IntersectRect(&visible, &picture, &clip)) return true;
  const int width = visible.right - visible.left;
  const int height = visible.bottom - visible.top;

  TMemoryDC source(CreateCompatibleDC(dc));
  if (!source) return false;
  TSelection selection(source.Get(), bitmap_.Get());
  if (!selection) return false;
  if (!transparent_)
    return BitBlt(dc, visible.left, visible.top, width, height, source.Get(), visible.left - x, visible.top - y,
                  SRCCOPY) != FALSE;
  // GdiAlphaBlend is what msimg32's AlphaBlend calls: gdi32 has it on every Windows we run on.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, Opaque, AC_SRC_ALPHA};
  return GdiAlphaBlend(dc, visible.left, visible.top, width, height, source.Get(), visible.left - x, visible.top - y,
                       width, height, blend) != FALSE;
}

std::u16string TPngImage::Decode(const std::uint8_t* data, std::size_t size, std::unique_ptr<TPixels>& pixels) {
  // The simplified interface keeps libpng's longjmp inside libpng and turns every kind of PNG into
  // 8-bit BGRA.
  TPngReader reader;
  png_image& image = reader.Image();
  if (!png_image_begin_read_from_memory(&image, data, size)) return Reason(image.message);
  image.format = PNG_FORMAT_BGRA;
  // A 16-bit file that says nothing of its colour space is sRGB, as image editors write them;
  // libpng would take it for linear light and brighten it.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  auto decoded = std::make_unique<TPixels>(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!png_image_finish_read(&image, nullptr, decoded->Bits(), 0, nullptr)) return Reason(image.message);
  pixels = std::move(decoded);
  return {};
}

std::u16string TJPEGImage::Decode(const std::uint8_t* data, std::size_t size, std::unique_ptr<TPixels>& pixels) {
  if (size > ULONG_MAX) return u"file too large";
  TJpegReader reader;
  TJpegDecoder& decoder = reader.Decoder();
  if (!JpegReadHeader(decoder, data, static_cast<unsigned long>(size))) return Reason(decoder.Message);
  auto decoded = std::make_unique<TPixels>(static_cast<int>(decoder.Info.output_width),
                                           static_cast<int>(decoder.Info.output_height));
  if (!JpegReadRows(decoder, decoded->Bits(), static_cast<std::size_t>(decoder.Info.output_width) * BytesPerPixel))
    return Reason(decoder.Message);
  pixels = std::move(decoded);
  return {};
}

std::unique_ptr<TGraphic> LoadPictureResource(const std::u16string& name, HMODULE module) {
  // The pictures' resource names are ASCII, so that any spelling finds them.
  const auto [data, size] = ResourceData(module, name);
  if (!data) throw rtl::EInvalidGraphic(rtl::Format(MissingPicture, {name}));

  std::unique_ptr<TGraphic> picture;
  if (StartsWith(data, size, PngSignature)) picture = std::make_unique<TPngImage>();
  else if (StartsWith(data, size, JpegSignature)) picture = std::make_unique<TJPEGImage>();
  else throw rtl::EInvalidGraphic(rtl::Format(UnknownPictureFormat, {name}));
  picture->LoadFromMemory(data, size, name);
  return picture;
}

namespace {

// The scales drawn art is made at besides its own, in percent; the build has embedded every one.
constexpr auto& DrawnScales = drawn::Scales;

bool HasResource(HMODULE module, const std::u16string& name) { return FindResourceW(module, W(name), RT_RCDATA); }

// The picture for a dpi as the header tells, decoded afresh.
std::unique_ptr<TGraphic> PictureForDpi(const std::u16string& name, int dpi, HMODULE module) {
  std::unique_ptr<TGraphic> picture = LoadPictureResource(name, module);
  if (dpi == 96 || picture->Empty()) return picture;
  const int width = std::max(1, MulDiv(picture->Width(), dpi, 96));
  const int height = std::max(1, MulDiv(picture->Height(), dpi, 96));
  if (dpi > 96) {
    std::u16string drawn;
    for (int scale : DrawnScales) {
      if (!HasResource(module, name + rtl::IntToStr(scale))) continue;
      drawn = name + rtl::IntToStr(scale);
      if (scale * 96 >= dpi * 100) break;  // the first that is not smaller than needed
    }
    if (!drawn.empty()) picture = LoadPictureResource(drawn, module);
  }
  if (picture->Width() == width && picture->Height() == height) return picture;
  return picture->Resampled(width, height);
}

// The pictures handed out and still held somewhere, by module, name and dpi.
struct TPictureKey {
  HMODULE Module;
  std::u16string Name;
  int Dpi;
  bool operator<(const TPictureKey& other) const {
    return std::tie(Module, Name, Dpi) < std::tie(other.Module, other.Name, other.Dpi);
  }
};
std::map<TPictureKey, std::weak_ptr<const TGraphic>>& PicturesHeld() {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never freed, so that no picture outlives it at exit
  static auto* held = new std::map<TPictureKey, std::weak_ptr<const TGraphic>>;
  return *held;
}

}  // namespace

std::shared_ptr<const TGraphic> LoadPictureResource(const std::u16string& name, int dpi, HMODULE module) {
  if (!module) module = GetModuleHandleW(nullptr);
  auto& held = PicturesHeld();
  TPictureKey key{module, name, dpi};
  if (auto it = held.find(key); it != held.end()) {
    if (auto picture = it->second.lock()) return picture;
  }
  std::shared_ptr<const TGraphic> picture = PictureForDpi(name, dpi, module);
  std::erase_if(held, [](const auto& entry) { return entry.second.expired(); });
  held[std::move(key)] = picture;
  return picture;
}

}  // namespace vcl
