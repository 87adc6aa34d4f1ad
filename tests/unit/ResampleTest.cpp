#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rtl/Resample.h"

namespace {

using TImage = std::vector<std::uint8_t>;  // 4 bytes a pixel, rows top-down

TImage Solid(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
  TImage image;
  for (int i = 0; i < w * h; ++i) image.insert(image.end(), {b, g, r, a});
  return image;
}

TImage Resample(const TImage& source, int sw, int sh, int tw, int th) {
  TImage target(static_cast<std::size_t>(tw) * th * 4, 0xCD);
  rtl::ResamplePixels(source.data(), sw, sh, target.data(), tw, th);
  return target;
}

// A grey ramp across: each pixel's value is 40 times its column.
TImage Ramp(int w, int h) {
  TImage image;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto v = static_cast<std::uint8_t>(40 * x);
      image.insert(image.end(), {v, v, v, 255});
    }
  return image;
}

}  // namespace

TEST(Resample, TheSameSizeGivesThePictureUnchanged) {
  const TImage ramp = Ramp(6, 3);
  EXPECT_EQ(Resample(ramp, 6, 3, 6, 3), ramp);
}

TEST(Resample, ASolidColourStaysExactAtEverySize) {
  struct TCase {
    int Sw, Sh, Tw, Th;
  };
  for (const TCase& c : {TCase{10, 7, 13, 9}, TCase{10, 7, 3, 2}, TCase{1, 1, 5, 4}, TCase{972, 33, 1458, 50},
                         TCase{186, 152, 233, 190}, TCase{5, 5, 1, 1}}) {
    SCOPED_TRACE(std::to_string(c.Sw) + "x" + std::to_string(c.Sh) + " to " + std::to_string(c.Tw) + "x" +
                 std::to_string(c.Th));
    EXPECT_EQ(Resample(Solid(c.Sw, c.Sh, 255, 153, 51, 255), c.Sw, c.Sh, c.Tw, c.Th),
              Solid(c.Tw, c.Th, 255, 153, 51, 255));
  }
}

TEST(Resample, HalvingAveragesEachTwoByTwoBlock) {
  // Columns 0, 40, 80, 120 in two rows: halved, each pixel is the mean of a pair of columns.
  const TImage half = Resample(Ramp(4, 2), 4, 2, 2, 1);
  EXPECT_EQ(half, (TImage{20, 20, 20, 255, 100, 100, 100, 255}));
}

TEST(Resample, ShrinkingByAFractionWeighsEachSourcePixelByTheShareItCovers) {
  // Three pixels into two: the middle one is split between both.
  const TImage source = {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255};
  EXPECT_EQ(Resample(source, 3, 1, 2, 1), (TImage{30, 30, 30, 255, 150, 150, 150, 255}));
}

TEST(Resample, GrowingBlendsNeighboursAndKeepsTheEnds) {
  const TImage grown = Resample(Ramp(2, 1), 2, 1, 4, 1);  // 0 and 40
  ASSERT_EQ(grown.size(), 16u);
  EXPECT_EQ(grown[0], 0);  // the edges keep the source's own values
  EXPECT_EQ(grown[12], 40);
  EXPECT_EQ(grown[4], 10);  // a quarter of the way
  EXPECT_EQ(grown[8], 30);
  for (std::size_t i = 3; i < grown.size(); i += 4) EXPECT_EQ(grown[i], 255);
}

TEST(Resample, TransparencyIsAveragedWithTheColourItCarries) {
  // Premultiplied: a transparent pixel is all zeros, and the average of it with opaque white is
  // half-covered white, never a colour brighter than its coverage.
  const TImage source = {0, 0, 0, 0, 255, 255, 255, 255};
  const TImage half = Resample(source, 2, 1, 1, 1);
  EXPECT_EQ(half, (TImage{128, 128, 128, 128}));
  for (const TImage& out : {Resample(source, 2, 1, 3, 1), Resample(source, 2, 1, 5, 2)})
    for (std::size_t i = 0; i < out.size(); i += 4)
      for (int c = 0; c < 3; ++c) EXPECT_LE(out[i + c], out[i + 3]);
}
