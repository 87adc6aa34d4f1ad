#pragma once

#include <array>
#include <cstdint>

#include "rtl/Stream.h"

namespace capture {

// Every size of one bitmap file (14-byte file header, 40-byte info header, a colour table for
// depths of 8 or less, pixel rows bottom-up, each padded with zeros to whole 4-byte words).
struct TBitmapFileLayout {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint16_t BitCount = 0;
  std::uint32_t Stride = 0;          // bytes per row
  std::uint32_t ColorCount = 0;      // colour-table entries: 2^BitCount for 8 or less, else 0
  std::uint32_t ColorTableSize = 0;  // 4 bytes an entry
  std::uint32_t ImageSize = 0;       // Stride * Height
  std::uint32_t PixelOffset = 0;
  std::uint32_t FileSize = 0;

  bool Empty() const noexcept { return Width == 0 || Height == 0; }
};

inline constexpr std::uint32_t FileHeaderSize = 14;
inline constexpr std::uint32_t InfoHeaderSize = 40;

// Works the sizes out before anything is written. Raises EInvalidGraphic for a depth that a
// bitmap file cannot hold, a negative size, or sizes that do not fit the headers' 32-bit fields.
TBitmapFileLayout BitmapFileLayout(std::int64_t width, std::int64_t height, int bitCount);

std::array<std::uint8_t, FileHeaderSize> FileHeader(const TBitmapFileLayout& layout);
std::array<std::uint8_t, InfoHeaderSize> InfoHeader(const TBitmapFileLayout& layout);

// Writes the whole file front to back in at most four requests (file header, info header, colour
// table, pixel array), each completed by WriteBuffer. `colorTable` holds ColorTableSize bytes
// (blue, green, red, 0 an entry), `pixels` ImageSize bytes. An empty bitmap writes nothing.
void WriteBitmapFile(rtl::TStream& stream, const TBitmapFileLayout& layout, const std::uint8_t* colorTable,
                     const std::uint8_t* pixels);

}  // namespace capture
