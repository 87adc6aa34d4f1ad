/*
 * Checks bitmaps by what they save: known pixels are put in through GDI, the bitmap is written to
 * a memory sink or a file, and the bytes are compared with offsets and colours worked out by hand.
 * The saved file is a 54-byte header followed by 32-bit pixels, bottom row first, with the fourth
 * byte of each pixel zero. The remaining tests cover the edges: a canvas with nothing to copy
 * from, bitmaps with a side of zero, an older and larger file under the same name, and a size that
 * the system refuses.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "WinTestSupport.h"
#include "rtl/Exceptions.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/Handles.h"
#include "vcl/SysUtils.h"

using namespace vcl;

TEST(Canvas, CopyWithoutDeviceContextIsRefused) {
  TBitmap bitmap(4, 4);
  TCanvas none;
  ExpectThrows<rtl::EInvalidOperation>([&] { bitmap.Canvas().CopyRect(Rect(0, 0, 4, 4), none, Rect(0, 0, 4, 4)); },
                                       u"Canvas does not allow drawing", "copied from a canvas with no device context");
}

TEST(Bitmap, SavesItsPixelsBottomUpAtTheDisplaysDepth) {
  TBitmap bitmap(5, 3);
  ASSERT_EQ(bitmap.BitCount(), 32);  // the tests' virtual screen is 24-bit, which Wine shows as 32
  HDC dc = bitmap.Canvas().Handle();
  // Each channel depends on the position in its own way, so swapped rows, columns or colour bytes
  // show up as wrong values.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) SetPixelV(dc, x, y, RGB(10 * x, 100 + y, 200 - x - y));

  TMemorySink sink;
  bitmap.SaveToStream(sink);
  const std::string& f = sink.Bytes;
  EXPECT_EQ(sink.Requests, 3);
  // A 14-byte file header, a 40-byte info header and 60 bytes of pixels: 114 in all. At 4 bytes a
  // pixel the rows need no padding.
  ASSERT_EQ(f.size(), 54u + 5 * 3 * 4);
  EXPECT_EQ(f.substr(0, 2), "BM");
  EXPECT_EQ(U32(f, 2), f.size());
  EXPECT_EQ(U32(f, 10), 54u);
  EXPECT_EQ(U32(f, 18), 5u);
  // A positive height is what marks the rows as bottom-up.
  EXPECT_EQ(U32(f, 22), 3u);
  EXPECT_EQ(U16(f, 28), 32);
  for (int row = 0; row < 3; ++row)
    for (int x = 0; x < 5; ++x) {
      const int y = 2 - row;  // the bottom row comes first
      // For x = 1 in the first row of the file, y is 2 and the pixel starts at 58: blue 197, green
      // 102, red 10, then 0.
      const std::size_t at = 54 + (row * 5 + x) * 4;
      SCOPED_TRACE(testing::Message() << "x=" << x << " y=" << y);
      EXPECT_EQ(static_cast<unsigned char>(f[at]), 200 - x - y);
      EXPECT_EQ(static_cast<unsigned char>(f[at + 1]), 100 + y);
      EXPECT_EQ(static_cast<unsigned char>(f[at + 2]), 10 * x);
      EXPECT_EQ(static_cast<unsigned char>(f[at + 3]), 0);
    }

  // Saving leaves the bitmap as it was, and its canvas still draws into it.
  EXPECT_EQ(GetPixel(bitmap.Canvas().Handle(), 4, 2), RGB(40, 102, 194));
  // Draws after the save: a canvas that had lost its bitmap would not give this colour back.
  SetPixelV(bitmap.Canvas().Handle(), 0, 0, RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(bitmap.Canvas().Handle(), 0, 0), RGB(1, 2, 3));
}

// A composited screen can hand back 255 in the byte that carries no colour.
TEST(Bitmap, The32BitFileCarriesZeroInEachPixelsFourthByte) {
  constexpr int width = 5, height = 3;
  TBitmap bitmap(width, height);
  ASSERT_EQ(bitmap.BitCount(), 32);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  // Packs red, green and blue as 0x00RRGGBB: (2, 1) gives 80, 57 and 253, so 0x5039FD. No channel
  // passes 255 at this size, so none spills into its neighbour.
  auto colour = [](int x, int y) {
    return std::uint32_t(40 * x) << 16 | std::uint32_t(7 + 50 * y) << 8 | std::uint32_t(255 - x * y);
  };
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(0xFF000000u | colour(x, y));
  HDC screen = GetDC(nullptr);
  ASSERT_EQ(SetDIBits(screen, bitmap.Handle(), 0, height, pixels.data(), &bi, DIB_RGB_COLORS), height);
  std::vector<std::uint32_t> kept(pixels.size());
  // Reads the pixels back to prove that 255 really is in the bitmap; otherwise the zeros in the
  // file would prove nothing about the saving.
  ASSERT_EQ(GetDIBits(screen, bitmap.Handle(), 0, height, kept.data(), &bi, DIB_RGB_COLORS), height);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(kept[0] >> 24, 255u) << "the bitmap does not keep the fourth byte: nothing to show here";

  TMemorySink sink;
  bitmap.SaveToStream(sink);
  const std::string& f = sink.Bytes;
  ASSERT_EQ(f.size(), 54u + width * height * 4);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) {
      const int y = height - 1 - row;
      SCOPED_TRACE(testing::Message() << "x=" << x << " y=" << y);
      const std::uint32_t written = U32(f, 54 + (row * width + x) * 4);
      EXPECT_EQ(written >> 24, 0u);
      EXPECT_EQ(written, colour(x, y));
    }
}

// The copy is written to only from its first block of 64 with a fourth byte set: wherever that
// pixel is (inside a block, at its edges, in the short tail, the last one), it and every one after
// it come out cleared, and the colours stay.
TEST(Bitmap, TheFourthByteIsClearedWhereverTheFirstOneIsSet) {
  constexpr int width = 37, height = 7;  // 259 pixels: four blocks of 64 and a tail of three
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = height;  // bottom-up, as in the file
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  // With blocks of 64, 63 and 64 lie on either side of the first edge, 255 ends the fourth block,
  // 256 starts the tail and 258 is the last pixel. The empty set checks that a copy with nothing
  // to clear stays as it is.
  const std::vector<std::vector<int>> cases = {{}, {0}, {63}, {64}, {65, 200}, {255}, {256}, {258}, {3, 90, 258}};
  for (const auto& set : cases) {
    SCOPED_TRACE(testing::Message() << "set at " << testing::PrintToString(set));
    TBitmap bitmap(width, height);
    std::vector<std::uint32_t> pixels(width * height);
    // Scatters the colours so that a pixel out of place is noticed, and keeps the low 24 bits:
    // pixel 1 becomes 0x3779B1.
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00FFFFFFu;
    // Gives a fourth byte from 128 to 227, never zero: pixel 258 gets 128 + 58 = 186.
    for (int i : set) pixels[i] |= static_cast<std::uint32_t>(0x80 + i % 100) << 24;
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(SetDIBits(screen, bitmap.Handle(), 0, height, pixels.data(), &bi, DIB_RGB_COLORS), height);
    ReleaseDC(nullptr, screen);

    TMemorySink sink;
    bitmap.SaveToStream(sink);
    const std::string& f = sink.Bytes;
    ASSERT_EQ(f.size(), 54u + pixels.size() * 4);
    // Both sides run bottom-up, so index i is the same pixel in the file and in the source, with
    // no row to turn over.
    for (std::size_t i = 0; i < pixels.size(); ++i)
      ASSERT_EQ(U32(f, 54 + i * 4), pixels[i] & 0x00FFFFFFu) << "pixel " << i;
  }
}

TEST(Bitmap, EmptyBitmapWritesAnEmptyFile) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  for (auto [w, h] : {std::pair{0, 768}, std::pair{1024, 0}}) {
    TImage image;
    image.Width = w;
    image.Height = h;
    // Called for its effect on the picture, whose bitmap the next lines use.
    image.Canvas();
    ASSERT_TRUE(image.Picture.Bitmap()->Empty());
    TMemorySink sink;
    image.Picture.SaveToStream(sink);
    // Not even a header is written when either side is zero.
    EXPECT_EQ(sink.Requests, 0);
    image.Picture.SaveToFile(u"empty.jpeg");
    EXPECT_EQ(ReadFileBytes(folder.File(L"empty.jpeg")), "");
  }
}

TEST(Picture, SaveToFileReplacesALargerFileCompletely) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  ASSERT_TRUE(WriteFileBytes(folder.File(L"p.jpeg"), std::string(100000, 'z')));
  TImage image;
  image.Width = 7;
  image.Height = 2;
  image.Canvas();
  image.Picture.SaveToFile(u"p.jpeg");
  const std::string f = ReadFileBytes(folder.File(L"p.jpeg"));
  // 54 + 56 = 110 bytes: a file written over without being cut short would still have 100000.
  EXPECT_EQ(f.size(), 54u + 7 * 2 * 4);
  EXPECT_EQ(U32(f, 2), f.size());
  EXPECT_EQ(f.find('z'), std::string::npos);
}

TEST(Bitmap, ImpossibleSizeRaisesOutOfResources) {
  // What the system leaves as the last error for such a section: the text of a true report.
  std::u16string truth;
  {
    TWindowDC screen(nullptr);
    ASSERT_TRUE(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 200000;
    info.bmiHeader.biHeight = 200000;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(GetDeviceCaps(screen.Get(), BITSPIXEL));
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // Cleared before the call and read straight after it, so that the code belongs to this section
    // alone.
    SetLastError(0);
    TGdiObject<HBITMAP> section(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const DWORD code = GetLastError();
    ASSERT_FALSE(section) << "the system made a section of 160 GB";
    truth = SystemFailureText(code);
  }
  const auto message = ExpectThrows<rtl::EOutOfResources>(
      [] {
        SetLastError(ERROR_ACCESS_DENIED);  // an older failure's, which is not this one's to tell
        TBitmap bitmap(200000, 200000);
      },
      truth, "made a bitmap of 160 GB");
  if (message) {
    // Neither the older failure's text nor the one for code 0, which means success, may stand in
    // for the real reason.
    EXPECT_NE(*message, SysErrorMessage(ERROR_ACCESS_DENIED));
    EXPECT_NE(*message, SysErrorMessage(0));
  }
}
