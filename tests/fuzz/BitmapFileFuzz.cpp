// The bitmap file's layout for any width, height and depth, and its writer into a stream that
// takes, shortens or refuses each request as the input says. Input: a flags byte (bit 0: width
// and height as signed 64-bit numbers, else 16-bit; bit 1: depth as a signed 32-bit number, else
// one byte choosing 1, 4, 8, 16, 24 or 32), width, height, depth, a byte that varies the buffers' content, then
// the stream's plan, a byte a request (0 refuses, 255 takes all, n takes n³ bytes at most but never
// less than 1/1024 of the request, so that a large file takes a bounded number of requests; the
// last one repeats; no plan takes everything).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "FuzzInput.h"
#include "capture/BitmapFile.h"
#include "rtl/Exceptions.h"
#include "rtl/Stream.h"

namespace {

// Bigger layouts are checked but not written: the memory for their pixels is not worth it.
constexpr std::uint32_t MaxWrittenImage = 64u << 20;

struct TExpected {
  bool Fits = false;
  std::uint64_t Stride = 0, ColorCount = 0, ImageSize = 0, PixelOffset = 0, FileSize = 0;
};

// The layout worked out in 128 bits, so that nothing here can overflow.
TExpected Expect(std::int64_t width, std::int64_t height, int depth) {
  TExpected e;
  const bool knownDepth = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
  const std::int64_t maxField = std::numeric_limits<std::int32_t>::max();
  if (!knownDepth || width < 0 || height < 0 || width > maxField || height > maxField) return e;
  const unsigned __int128 bits = static_cast<unsigned __int128>(width) * static_cast<unsigned>(depth);
  const unsigned __int128 stride = (bits + 31) / 32 * 4;
  e.ColorCount = depth <= 8 ? 1u << depth : 0;
  e.PixelOffset = 14 + 40 + 4 * e.ColorCount;
  const unsigned __int128 image = stride * static_cast<unsigned __int128>(height);
  const unsigned __int128 file = e.PixelOffset + image;
  // The layout keeps the stride in 32 bits too, even for a bitmap of no rows.
  if (stride > 0xFFFFFFFFu || file > 0xFFFFFFFFu) return e;
  e.Fits = true;
  e.Stride = static_cast<std::uint64_t>(stride);
  e.ImageSize = static_cast<std::uint64_t>(image);
  e.FileSize = static_cast<std::uint64_t>(file);
  return e;
}

void Put(std::vector<std::uint8_t>& b, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The two headers as the file format defines them, from the expected sizes.
std::vector<std::uint8_t> Headers(std::int64_t width, std::int64_t height, int depth, const TExpected& e) {
  std::vector<std::uint8_t> b = {'B', 'M'};
  Put(b, e.FileSize, 4);
  Put(b, 0, 4);  // reserved
  Put(b, e.PixelOffset, 4);
  Put(b, 40, 4);
  Put(b, static_cast<std::uint64_t>(width), 4);
  Put(b, static_cast<std::uint64_t>(height), 4);
  Put(b, 1, 2);  // planes
  Put(b, static_cast<std::uint64_t>(depth), 2);
  Put(b, 0, 4);  // BI_RGB
  Put(b, e.ImageSize, 4);
  Put(b, 0, 8);  // resolution
  Put(b, e.ColorCount, 4);
  Put(b, 0, 4);  // important colours
  return b;
}

// Checks every byte it takes against the file it must be: headers, colour table, pixels, and the
// last byte of every request, so that one reaching beyond the writer's buffers is an overread. A block
// handed over from its own place in the caller's buffer is the right content by its address; only
// that it lies within the buffer is left to check, which spares reading many megabytes.
class TCheckingStream : public rtl::TStream {
public:
  TCheckingStream(std::vector<std::size_t> plan, std::vector<std::uint8_t> headers, const std::uint8_t* colorTable,
                  std::size_t colorTableSize, const std::uint8_t* pixels, std::size_t imageSize)
      : plan_(std::move(plan)),
        headers_(std::move(headers)),
        regions_{{{headers_.data(), headers_.size()}, {colorTable, colorTableSize}, {pixels, imageSize}}} {}

  std::size_t Write(const void* buffer, std::size_t count) override {
    ++Requests;
    FUZZ_CHECK(count != 0);
    FUZZ_CHECK(count <= FileSize() - Written);
    std::size_t take = count;
    if (!plan_.empty()) {
      const std::size_t most = plan_[std::min(next_++, plan_.size() - 1)];
      take = most == 0 ? 0 : std::min(count, std::max(most, count / 1024));
    }
    // Like a file, it reads what it takes; the request's last byte must be readable all the same.
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    Compare(bytes, take, Written);
    Compare(bytes + count - 1, 1, Written + count - 1);
    if (take < count) Whole = false;
    if (take == 0) Refused = true;
    Written += take;
    return take;
  }

  std::size_t FileSize() const { return regions_[0].size + regions_[1].size + regions_[2].size; }

  std::size_t Written = 0;
  int Requests = 0;
  bool Whole = true;     // every request was taken whole
  bool Refused = false;  // some request was taken not at all

private:
  struct TRegion {
    const std::uint8_t* data;
    std::size_t size;
  };

  void Compare(const std::uint8_t* p, std::size_t n, std::size_t offset) const {
    std::size_t start = 0;
    for (const TRegion& r : regions_) {
      if (n != 0 && offset < start + r.size) {
        const std::size_t k = std::min(n, start + r.size - offset);
        if (p == r.data + (offset - start))
          FUZZ_CHECK(__asan_region_is_poisoned(const_cast<std::uint8_t*>(p), k) == nullptr);
        else FUZZ_CHECK(std::memcmp(p, r.data + (offset - start), k) == 0);
        p += k;
        n -= k;
        offset += k;
      }
      start += r.size;
    }
    FUZZ_CHECK(n == 0);
  }

  std::vector<std::size_t> plan_;
  std::size_t next_ = 0;
  std::vector<std::uint8_t> headers_;
  std::array<TRegion, 3> regions_;
};

// The pixels of every run live in one block of memory made once, so that a large bitmap costs no
// fresh pages. Around the bytes of the current run everything is poisoned, as ASan does for a heap
// block of exactly that size: a read one byte before or after them is reported.
class TPixelArena {
public:
  static constexpr std::size_t Guard = 4096;

  TPixelArena() : memory_(std::make_unique_for_overwrite<std::uint8_t[]>(Guard + MaxWrittenImage + Guard)) {
    __asan_poison_memory_region(memory_.get(), Guard + MaxWrittenImage + Guard);
  }

  std::uint8_t* Block(std::size_t size) {
    std::uint8_t* base = memory_.get() + Guard;  // 8-byte aligned, so only the end may be a partial granule
    __asan_poison_memory_region(base, std::max(size, open_));
    __asan_unpoison_memory_region(base, size);
    open_ = size;
    return base;
  }

private:
  std::unique_ptr<std::uint8_t[]> memory_;
  std::size_t open_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzInput in(data, size);
  const std::uint8_t flags = in.Byte();
  std::int64_t width, height;
  if (flags & 1) {
    width = static_cast<std::int64_t>(in.Qword());
    height = static_cast<std::int64_t>(in.Qword());
  } else {
    width = in.Word();
    height = in.Word();
  }
  static constexpr int Depths[] = {1, 4, 8, 16, 24, 32};
  const int depth = flags & 2 ? static_cast<std::int32_t>(in.Dword()) : Depths[in.Byte() % 6];
  const std::uint8_t fill = in.Byte();
  std::vector<std::size_t> plan;
  while (in.Left() != 0) {
    const std::size_t b = in.Byte();
    plan.push_back(b == 255 ? std::numeric_limits<std::size_t>::max() : b * b * b);
  }

  const TExpected e = Expect(width, height, depth);
  capture::TBitmapFileLayout l;
  try {
    l = capture::BitmapFileLayout(width, height, depth);
  } catch (const rtl::EInvalidGraphic&) {
    FUZZ_CHECK(!e.Fits);
    return 0;
  }
  FUZZ_CHECK(e.Fits);
  FUZZ_CHECK(l.Width == width && l.Height == height && l.BitCount == depth);
  FUZZ_CHECK(l.Stride == e.Stride && l.Stride % 4 == 0);
  FUZZ_CHECK(l.ColorCount == e.ColorCount && l.ColorTableSize == 4 * e.ColorCount);
  FUZZ_CHECK(l.ImageSize == e.ImageSize && l.PixelOffset == e.PixelOffset && l.FileSize == e.FileSize);
  FUZZ_CHECK(l.Empty() == (width == 0 || height == 0));

  if (l.ImageSize > MaxWrittenImage) return 0;
  // Exactly as large as the writer is told they are, so that ASan sees any read past them.
  auto colorTable = std::make_unique_for_overwrite<std::uint8_t[]>(l.ColorTableSize);
  for (std::uint32_t i = 0; i < l.ColorTableSize; ++i) colorTable[i] = static_cast<std::uint8_t>(i * 7 + fill);
  static TPixelArena arena;
  std::uint8_t* pixels = arena.Block(l.ImageSize);
  // Marked ends show a block written from the wrong place.
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(l.ImageSize, 4096); ++i) {
    pixels[i] = static_cast<std::uint8_t>(i * 13 + fill);
    pixels[l.ImageSize - 1 - i] = static_cast<std::uint8_t>(i * 11 + 3);
  }

  TCheckingStream stream(std::move(plan), l.Empty() ? std::vector<std::uint8_t>{} : Headers(width, height, depth, e),
                         colorTable.get(), l.Empty() ? 0 : l.ColorTableSize, pixels, l.Empty() ? 0 : l.ImageSize);
  bool failed = false;
  try {
    capture::WriteBitmapFile(stream, l, colorTable.get(), pixels);
  } catch (const rtl::EWriteError& error) {
    failed = true;
    FUZZ_CHECK(error.Message() == rtl::messages::WriteError);
  }
  if (l.Empty()) {
    FUZZ_CHECK(stream.Requests == 0 && !failed);
    return 0;
  }
  FUZZ_CHECK(stream.FileSize() == l.FileSize);
  if (failed) {
    FUZZ_CHECK(stream.Refused && stream.Written < l.FileSize);
  } else {
    FUZZ_CHECK(stream.Written == l.FileSize);
  }
  if (stream.Whole) FUZZ_CHECK(stream.Requests == (l.ColorTableSize != 0 ? 4 : 3));
  return 0;
}
