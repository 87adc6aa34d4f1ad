#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "capture/BitmapFile.h"
#include "rtl/Exceptions.h"
#include "FakeStream.h"

using namespace capture;

namespace {

std::uint32_t U32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
std::uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

}  // namespace

TEST(BitmapFileLayout, SizesByDepth) {
  struct Case {
    int w, h, d;
    std::uint32_t stride, colors, offset, fileSize;
  } cases[] = {
      {1920, 1080, 32, 7680, 0, 54, 8294454},
      {1366, 768, 24, 4100, 0, 54, 54 + 4100 * 768},
      {3, 1, 24, 12, 0, 54, 66},
      {1023, 767, 16, 2048, 0, 54, 54 + 2048 * 767},
      {1024, 768, 16, 2048, 0, 54, 54 + 2048 * 768},
      {13, 2, 8, 16, 256, 1078, 1078 + 32},
      {13, 2, 4, 8, 16, 118, 118 + 16},
      {33, 3, 1, 8, 2, 62, 62 + 24},
      {32, 3, 1, 4, 2, 62, 62 + 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.d));
    const auto l = BitmapFileLayout(c.w, c.h, c.d);
    EXPECT_EQ(l.Stride, c.stride);
    EXPECT_EQ(l.ColorCount, c.colors);
    EXPECT_EQ(l.ColorTableSize, 4 * c.colors);
    EXPECT_EQ(l.PixelOffset, c.offset);
    EXPECT_EQ(l.ImageSize, c.stride * static_cast<std::uint32_t>(c.h));
    EXPECT_EQ(l.FileSize, c.fileSize);
  }
}

TEST(BitmapFileLayout, HeadersCarryTheLayout) {
  const auto l = BitmapFileLayout(1920, 1080, 32);
  const auto fh = FileHeader(l);
  const auto ih = InfoHeader(l);
  const std::string b(reinterpret_cast<const char*>(fh.data()), fh.size());
  const std::string i(reinterpret_cast<const char*>(ih.data()), ih.size());
  EXPECT_EQ(b.substr(0, 2), "BM");
  EXPECT_EQ(U32(b, 2), 8294454u);
  EXPECT_EQ(U32(b, 6), 0u);  // both reserved words
  EXPECT_EQ(U32(b, 10), 54u);
  EXPECT_EQ(U32(i, 0), 40u);
  EXPECT_EQ(U32(i, 4), 1920u);
  EXPECT_EQ(U32(i, 8), 1080u);
  EXPECT_EQ(U16(i, 12), 1u);
  EXPECT_EQ(U16(i, 14), 32u);
  EXPECT_EQ(U32(i, 16), 0u);
  EXPECT_EQ(U32(i, 20), 8294400u);
  for (std::size_t at : {24u, 28u, 32u, 36u}) EXPECT_EQ(U32(i, at), 0u) << at;

  const auto pal = InfoHeader(BitmapFileLayout(5, 5, 8));
  EXPECT_EQ(U32(std::string(reinterpret_cast<const char*>(pal.data()), pal.size()), 32), 256u);
}

TEST(BitmapFileLayout, RefusesWhatTheHeadersCannotHold) {
  // 8 bits per pixel, stride 65536: 65535 rows still fit the 32-bit file size, 65536 do not.
  EXPECT_EQ(BitmapFileLayout(65536, 65535, 8).FileSize, 1078u + 65536u * 65535u);
  EXPECT_THROW(BitmapFileLayout(65536, 65536, 8), rtl::EInvalidGraphic);
  EXPECT_THROW(BitmapFileLayout(100000, 100000, 32), rtl::EInvalidGraphic);
  EXPECT_THROW(BitmapFileLayout(std::int64_t{1} << 31, 1, 1), rtl::EInvalidGraphic);
  EXPECT_THROW(BitmapFileLayout(1, std::int64_t{1} << 40, 1), rtl::EInvalidGraphic);
  EXPECT_THROW(BitmapFileLayout(-1, 1, 32), rtl::EInvalidGraphic);
  for (int d : {0, 2, 15, 48}) EXPECT_THROW(BitmapFileLayout(1, 1, d), rtl::EInvalidGraphic) << d;
}

TEST(WriteBitmapFile, WritesHeadersTableAndPixelsInFourRequests) {
  const auto l = BitmapFileLayout(3, 2, 8);
  std::vector<std::uint8_t> table(l.ColorTableSize), pixels(l.ImageSize);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(200 + i);
  FakeStream s;
  WriteBitmapFile(s, l, table.data(), pixels.data());
  EXPECT_EQ(s.Requests(), (std::vector<std::size_t>{14, 40, 1024, 8}));
  const std::string& f = s.Bytes();
  ASSERT_EQ(f.size(), l.FileSize);
  EXPECT_EQ(U32(f, 2), f.size());
  EXPECT_EQ(0, std::memcmp(f.data() + 54, table.data(), table.size()));
  EXPECT_EQ(0, std::memcmp(f.data() + U32(f, 10), pixels.data(), pixels.size()));
}

TEST(WriteBitmapFile, DeepBitmapsHaveNoColourTableRequest) {
  const auto l = BitmapFileLayout(2, 2, 32);
  std::vector<std::uint8_t> pixels(l.ImageSize, 0xAB);
  FakeStream s;
  WriteBitmapFile(s, l, nullptr, pixels.data());
  EXPECT_EQ(s.Requests(), (std::vector<std::size_t>{14, 40, 16}));
  EXPECT_EQ(s.Bytes().size(), 70u);
}

TEST(WriteBitmapFile, CompletesThroughShortWrites) {
  const auto l = BitmapFileLayout(64, 64, 24);
  std::vector<std::uint8_t> pixels(l.ImageSize);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 31);
  FakeStream s({5, 1000});
  WriteBitmapFile(s, l, nullptr, pixels.data());
  ASSERT_EQ(s.Bytes().size(), l.FileSize);
  EXPECT_EQ(0, std::memcmp(s.Bytes().data() + 54, pixels.data(), pixels.size()));
}

TEST(WriteBitmapFile, StopsWithWriteErrorWhenTheDiskIsFull) {
  const auto l = BitmapFileLayout(64, 64, 32);
  std::vector<std::uint8_t> pixels(l.ImageSize);
  FakeStream s({14, 40, 100, 0});
  EXPECT_THROW(WriteBitmapFile(s, l, nullptr, pixels.data()), rtl::EWriteError);
  EXPECT_EQ(s.Bytes().size(), 154u);
}

TEST(WriteBitmapFile, EmptyBitmapWritesNothing) {
  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{0, 0}}) {
    FakeStream s;
    WriteBitmapFile(s, BitmapFileLayout(w, h, 32), nullptr, nullptr);
    EXPECT_TRUE(s.Requests().empty());
  }
}
