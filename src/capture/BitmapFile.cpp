#include "BitmapFile.h"

#include <limits>

#include "rtl/Exceptions.h"
#include "rtl/Text.h"

namespace capture {
namespace {

constexpr std::uint16_t BitmapFileType = 0x4D42;  // "BM"
constexpr std::uint32_t BiRgb = 0;

template <std::size_t N>
void Put16(std::array<std::uint8_t, N>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

template <std::size_t N>
void Put32(std::array<std::uint8_t, N>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

[[noreturn]] void TooLarge(std::int64_t width, std::int64_t height, int bitCount) {
  throw rtl::EInvalidGraphic(rtl::Format(u"Снимок %s x %s при %s бит на точку не помещается в файл BMP",
                                         {rtl::IntToStr(width), rtl::IntToStr(height), rtl::IntToStr(bitCount)}));
}

}  // namespace

TBitmapFileLayout BitmapFileLayout(std::int64_t width, std::int64_t height, int bitCount) {
  switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      throw rtl::EInvalidGraphic(
          rtl::Format(u"Глубина цвета %s бит на точку не поддерживается", {rtl::IntToStr(bitCount)}));
  }
  constexpr std::int64_t maxField = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t maxSize = std::numeric_limits<std::uint32_t>::max();
  if (width < 0 || height < 0 || width > maxField || height > maxField) TooLarge(width, height, bitCount);

  TBitmapFileLayout l;
  l.Width = static_cast<std::int32_t>(width);
  l.Height = static_cast<std::int32_t>(height);
  l.BitCount = static_cast<std::uint16_t>(bitCount);
  l.ColorCount = bitCount <= 8 ? 1u << bitCount : 0;
  l.ColorTableSize = 4 * l.ColorCount;
  l.PixelOffset = FileHeaderSize + InfoHeaderSize + l.ColorTableSize;

  // The stride fits 64 bits easily; stride * height may not, so it is checked by division.
  const std::int64_t stride = (width * bitCount + 31) / 32 * 4;
  if (stride > maxSize) TooLarge(width, height, bitCount);
  if (height != 0 && stride > (maxSize - l.PixelOffset) / height) TooLarge(width, height, bitCount);
  l.Stride = static_cast<std::uint32_t>(stride);
  l.ImageSize = static_cast<std::uint32_t>(stride * height);
  l.FileSize = l.PixelOffset + l.ImageSize;
  return l;
}

std::array<std::uint8_t, FileHeaderSize> FileHeader(const TBitmapFileLayout& l) {
  std::array<std::uint8_t, FileHeaderSize> b{};
  Put16(b, 0, BitmapFileType);
  Put32(b, 2, l.FileSize);
  Put32(b, 10, l.PixelOffset);
  return b;
}

std::array<std::uint8_t, InfoHeaderSize> InfoHeader(const TBitmapFileLayout& l) {
  std::array<std::uint8_t, InfoHeaderSize> b{};
  Put32(b, 0, InfoHeaderSize);
  Put32(b, 4, static_cast<std::uint32_t>(l.Width));
  Put32(b, 8, static_cast<std::uint32_t>(l.Height));  // positive: rows bottom-up
  Put16(b, 12, 1);
  Put16(b, 14, l.BitCount);
  Put32(b, 16, BiRgb);
  Put32(b, 20, l.ImageSize);
  Put32(b, 32, l.ColorCount);
  return b;
}

void WriteBitmapFile(rtl::TStream& stream, const TBitmapFileLayout& layout, const std::uint8_t* colorTable,
                     const std::uint8_t* pixels) {
  if (layout.Empty()) return;
  const auto fileHeader = FileHeader(layout);
  const auto infoHeader = InfoHeader(layout);
  rtl::WriteBuffer(stream, fileHeader.data(), fileHeader.size());
  rtl::WriteBuffer(stream, infoHeader.data(), infoHeader.size());
  if (layout.ColorTableSize != 0) rtl::WriteBuffer(stream, colorTable, layout.ColorTableSize);
  rtl::WriteBuffer(stream, pixels, layout.ImageSize);
}

}  // namespace capture
