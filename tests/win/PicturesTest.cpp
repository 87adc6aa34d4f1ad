#include <gtest/gtest.h>

#include <malloc.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "WinTestSupport.h"
#include "rtl/Exceptions.h"
#include "vcl/Handles.h"
#include "vcl/Pictures.h"

using namespace vcl;

namespace {

struct TRgba {
  std::uint8_t R, G, B, A = 255;
};

// ---- Fixtures, encoded here with the same libraries the program decodes with ----

struct TPngFixture {
  int Width, Height;
  int ColorType;  // PNG_COLOR_TYPE_*
  int BitDepth;
  std::vector<unsigned> Samples;  // row by row, as many per pixel as the colour type has channels
  std::vector<png_color> Palette = {};
  std::vector<png_byte> PaletteAlpha = {};
};

int Channels(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;  // palette index
  }
}

// Rows as the file stores them: samples of less than 8 bits packed from the high bit down, 16-bit
// samples most significant byte first.
std::vector<std::vector<png_byte>> PackRows(const TPngFixture& f) {
  const int perRow = f.Width * Channels(f.ColorType);
  std::vector<std::vector<png_byte>> rows(f.Height, std::vector<png_byte>((perRow * f.BitDepth + 7) / 8));
  for (int y = 0; y < f.Height; ++y) {
    for (int i = 0; i < perRow; ++i) {
      const unsigned v = f.Samples[y * perRow + i];
      if (f.BitDepth == 16) {
        rows[y][2 * i] = static_cast<png_byte>(v >> 8);
        rows[y][2 * i + 1] = static_cast<png_byte>(v);
      } else {
        const int bit = i * f.BitDepth;
        rows[y][bit / 8] |= static_cast<png_byte>(v << (8 - f.BitDepth - bit % 8));
      }
    }
  }
  return rows;
}

void AppendToString(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}
void NoFlush(png_structp) {}

// A C-style frame for libpng's longjmp: nothing here has a destructor.
bool WritePng(const TPngFixture& f, png_bytepp rows, std::string& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendToString, NoFlush);
  png_set_IHDR(png, info, f.Width, f.Height, f.BitDepth, f.ColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!f.Palette.empty()) png_set_PLTE(png, info, f.Palette.data(), static_cast<int>(f.Palette.size()));
  if (!f.PaletteAlpha.empty())
    png_set_tRNS(png, info, f.PaletteAlpha.data(), static_cast<int>(f.PaletteAlpha.size()), nullptr);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string EncodePng(const TPngFixture& f) {
  std::vector<std::vector<png_byte>> rows = PackRows(f);
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  std::string out;
  if (!WritePng(f, pointers.data(), out)) ADD_FAILURE() << "libpng could not write the fixture";
  return out;
}

struct TJpegFixture {
  int Width, Height;
  bool Grey;
  int SplitX;  // columns left of it have the colour Left, the others Right
  TRgba Left, Right;
  bool Progressive = false;

  TRgba At(int x) const { return x < SplitX ? Left : Right; }
};

struct TJpegWriter {
  jpeg_compress_struct Info;
  jpeg_error_mgr Errors;
  std::jmp_buf Return;
};

void JpegWriteFailed(j_common_ptr info) { std::longjmp(static_cast<TJpegWriter*>(info->client_data)->Return, 1); }

// A C-style frame for libjpeg's longjmp: nothing here has a destructor.
bool WriteJpeg(const TJpegFixture& f, TJpegWriter& w, JSAMPROW* rows, unsigned char** out, unsigned long* size) {
  w.Info.err = jpeg_std_error(&w.Errors);
  w.Errors.error_exit = JpegWriteFailed;
  w.Info.client_data = &w;
  if (setjmp(w.Return)) return false;
  jpeg_create_compress(&w.Info);
  jpeg_mem_dest(&w.Info, out, size);
  w.Info.image_width = f.Width;
  w.Info.image_height = f.Height;
  w.Info.input_components = f.Grey ? 1 : 3;
  w.Info.in_color_space = f.Grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&w.Info);
  jpeg_set_quality(&w.Info, 100, TRUE);
  // No chroma subsampling: each 8x8 block of one colour then comes back almost exactly.
  for (int i = 0; i < w.Info.num_components; ++i)
    w.Info.comp_info[i].h_samp_factor = w.Info.comp_info[i].v_samp_factor = 1;
  if (f.Progressive) jpeg_simple_progression(&w.Info);
  jpeg_start_compress(&w.Info, TRUE);
  while (w.Info.next_scanline < w.Info.image_height) jpeg_write_scanlines(&w.Info, &rows[w.Info.next_scanline], 1);
  jpeg_finish_compress(&w.Info);
  return true;
}

std::string EncodeJpeg(const TJpegFixture& f) {
  const int channels = f.Grey ? 1 : 3;
  std::vector<std::vector<JSAMPLE>> rows(f.Height, std::vector<JSAMPLE>(f.Width * channels));
  std::vector<JSAMPROW> pointers;
  for (auto& row : rows) {
    for (int x = 0; x < f.Width; ++x) {
      const TRgba c = f.At(x);
      if (f.Grey) {
        row[x] = c.G;
      } else {
        row[3 * x] = c.R;
        row[3 * x + 1] = c.G;
        row[3 * x + 2] = c.B;
      }
    }
    pointers.push_back(row.data());
  }
  TJpegWriter writer;
  std::memset(&writer, 0, sizeof writer);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool written = WriteJpeg(f, writer, pointers.data(), &buffer, &size);
  std::string out = written ? std::string(reinterpret_cast<const char*>(buffer), size) : std::string();
  jpeg_destroy_compress(&writer.Info);
  std::free(buffer);
  if (!written) ADD_FAILURE() << "libjpeg could not write the fixture";
  return out;
}

// ---- A 32-bit surface to draw on ----

constexpr TRgba Background{10, 200, 30};

class TSurface {
public:
  TSurface(int width, int height)
      : width_(width),
        height_(height),
        bitmap_(Make(width, height, bits_)),
        dc_(CreateCompatibleDC(nullptr)),
        selection_(dc_.Get(), bitmap_.Get()) {
    for (int i = 0; i < width * height; ++i)
      bits_[i] = 0xFF000000u | Background.R << 16 | Background.G << 8 | Background.B;
  }
  HDC Dc() const { return dc_.Get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  TRgba At(int x, int y) const {
    GdiFlush();
    const std::uint32_t p = bits_[y * width_ + x];
    return TRgba{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
  }

private:
  static TGdiObject<HBITMAP> Make(int width, int height, std::uint32_t*& bits) {
    return TGdiObject<HBITMAP>(TopDownSection(width, height, bits));
  }
  int width_, height_;
  std::uint32_t* bits_ = nullptr;
  TGdiObject<HBITMAP> bitmap_;
  TMemoryDC dc_;
  TSelection selection_;
};

// What a pixel of the picture leaves on the background: premultiplied colour plus what shows
// through.
TRgba Over(const TRgba& picture, const TRgba& under) {
  auto mix = [&](std::uint8_t c, std::uint8_t b) {
    return static_cast<std::uint8_t>((c * picture.A + b * (255 - picture.A) + 127) / 255);
  };
  return TRgba{mix(picture.R, under.R), mix(picture.G, under.G), mix(picture.B, under.B)};
}

::testing::AssertionResult Near(const TRgba& actual, const TRgba& expected, int tolerance) {
  if (std::abs(actual.R - expected.R) <= tolerance && std::abs(actual.G - expected.G) <= tolerance &&
      std::abs(actual.B - expected.B) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << int(actual.R) << "," << int(actual.G) << "," << int(actual.B)
                                       << "), expected (" << int(expected.R) << "," << int(expected.G) << ","
                                       << int(expected.B) << ") within " << tolerance;
}

// Draws `picture` at (0, 0) of a surface one pixel larger each way and compares every pixel; the
// extra row and column must keep the background.
void ExpectDecoded(const TGraphic& picture, const std::vector<TRgba>& expected, int tolerance) {
  TSurface surface(picture.Width() + 1, picture.Height() + 1);
  const RECT all{0, 0, surface.Width(), surface.Height()};
  ASSERT_TRUE(picture.Draw(surface.Dc(), 0, 0, all));
  for (int y = 0; y < surface.Height(); ++y) {
    for (int x = 0; x < surface.Width(); ++x) {
      const bool inside = x < picture.Width() && y < picture.Height();
      const TRgba want = inside ? Over(expected[y * picture.Width() + x], Background) : Background;
      const bool partial = inside && expected[y * picture.Width() + x].A % 255 != 0;
      EXPECT_TRUE(Near(surface.At(x, y), want, partial ? 2 : tolerance)) << "at " << x << "," << y;
    }
  }
}

// ---- Decoding ----

struct TPngCase {
  const char* Name;
  TPngFixture Fixture;
  bool Transparent;
  std::vector<TRgba> Expected;
};

const std::vector<png_color> FourColours = {{255, 0, 0}, {0, 128, 255}, {250, 250, 250}, {7, 8, 9}};

const TPngCase PngCases[] = {
    {"Palette8",
     {3, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3, 2, 1}, FourColours},
     false,
     {{255, 0, 0}, {0, 128, 255}, {250, 250, 250}, {7, 8, 9}, {250, 250, 250}, {0, 128, 255}}},
    {"Palette4WithTransparency",
     {3, 2, PNG_COLOR_TYPE_PALETTE, 4, {0, 1, 2, 3, 0, 1}, FourColours, {255, 0, 128}},
     true,
     {{255, 0, 0, 255}, {0, 128, 255, 0}, {250, 250, 250, 128}, {7, 8, 9, 255}, {255, 0, 0, 255}, {0, 128, 255, 0}}},
    {"Grey8",
     {3, 2, PNG_COLOR_TYPE_GRAY, 8, {0, 64, 255, 128, 1, 200}},
     false,
     {{0, 0, 0}, {64, 64, 64}, {255, 255, 255}, {128, 128, 128}, {1, 1, 1}, {200, 200, 200}}},
    {"GreyAlpha8",
     {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {90, 0, 180, 255}},
     true,
     {{90, 90, 90, 0}, {180, 180, 180, 255}}},
    {"Rgb8",
     {3, 2, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 100, 150, 200, 255, 255, 255}},
     false,
     {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {1, 2, 3}, {100, 150, 200}, {255, 255, 255}}},
    {"Rgba8",
     {3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, {255, 0, 0, 255, 0,  255, 0,   0,  200, 100, 50, 128,
                                          1,   2, 3, 255, 40, 80,  160, 64, 9,   9,   9,  0}},
     true,
     {{255, 0, 0, 255}, {0, 255, 0, 0}, {200, 100, 50, 128}, {1, 2, 3, 255}, {40, 80, 160, 64}, {9, 9, 9, 0}}},
    {"Rgba8AllOpaque",
     {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {12, 34, 56, 255, 78, 90, 12, 255}},
     false,
     {{12, 34, 56}, {78, 90, 12}}},
    // 16-bit samples a little above c*257 come out as c: scaled, not taken for linear light, and
    // read most significant byte first.
    {"Rgb16",
     {2,
      2,
      PNG_COLOR_TYPE_RGB,
      16,
      {0xFFFF, 0x0000, 0x8080 + 32, 0x1212 + 48, 0x4040, 0xC0C0 + 20, 0x0101, 0xFEFE, 0x7F7F, 0x0000, 0x0000, 0xFFFF}},
     false,
     {{255, 0, 128}, {18, 64, 192}, {1, 254, 127}, {0, 0, 255}}},
    {"Rgba16",
     {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0xFFFF, 0, 0, 0xFFFF, 0, 0xFFFF, 0, 0}},
     true,
     {{255, 0, 0, 255}, {0, 255, 0, 0}}},
};

class PngDecoding : public ::testing::TestWithParam<TPngCase> {};

TEST_P(PngDecoding, SizeTransparencyAndEveryPixel) {
  const TPngCase& c = GetParam();
  const std::string file = EncodePng(c.Fixture);
  TPngImage picture;
  EXPECT_TRUE(picture.Empty());
  picture.LoadFromMemory(file.data(), file.size());
  EXPECT_FALSE(picture.Empty());
  EXPECT_EQ(picture.Width(), c.Fixture.Width);
  EXPECT_EQ(picture.Height(), c.Fixture.Height);
  EXPECT_EQ(picture.Transparent(), c.Transparent);
  ExpectDecoded(picture, c.Expected, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngDecoding, ::testing::ValuesIn(PngCases),
                         [](const auto& c) { return std::string(c.param.Name); });

struct TJpegCase {
  const char* Name;
  TJpegFixture Fixture;
};

const TJpegCase JpegCases[] = {
    {"TwoColourBlocks", {16, 8, false, 8, {200, 40, 40}, {30, 60, 220}}},
    {"Grey", {8, 8, true, 8, {77, 77, 77}, {77, 77, 77}}},
    {"OddSizeProgressive", {13, 5, false, 13, {90, 160, 20}, {90, 160, 20}, true}},
};

class JpegDecoding : public ::testing::TestWithParam<TJpegCase> {};

TEST_P(JpegDecoding, SizeAndPixelsWithinTheCodingLoss) {
  const TJpegFixture& f = GetParam().Fixture;
  const std::string file = EncodeJpeg(f);
  TJPEGImage picture;
  picture.LoadFromMemory(file.data(), file.size());
  EXPECT_EQ(picture.Width(), f.Width);
  EXPECT_EQ(picture.Height(), f.Height);
  EXPECT_FALSE(picture.Transparent());
  std::vector<TRgba> expected;
  for (int y = 0; y < f.Height; ++y)
    for (int x = 0; x < f.Width; ++x) expected.push_back(f.At(x));
  ExpectDecoded(picture, expected, 6);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegDecoding, ::testing::ValuesIn(JpegCases),
                         [](const auto& c) { return std::string(c.param.Name); });

// ---- Drawing: natural size, clipped, transparent pixels show what is under them ----

const TPngFixture Opaque4x3{4, 3, PNG_COLOR_TYPE_RGB, 8, {10,  20,  30,  40,  50,  60,  70,  80,  90,  100, 110, 120,
                                                          130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230, 240,
                                                          250, 0,   5,   15,  25,  35,  45,  55,  65,  75,  85,  95}};
const TPngFixture Holed3x2{3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, {255, 0, 0, 255, 0,   0,   0, 0,   0, 0, 255, 255,
                                                               0,   0, 0, 0,   250, 250, 0, 255, 0, 0, 0,   0}};

TRgba PixelOf(const TPngFixture& f, int x, int y) {
  const int channels = Channels(f.ColorType);
  const unsigned* s = &f.Samples[(y * f.Width + x) * channels];
  return TRgba{static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1]), static_cast<std::uint8_t>(s[2]),
               static_cast<std::uint8_t>(channels == 4 ? s[3] : 255)};
}

struct TDrawCase {
  const char* Name;
  const TPngFixture* Picture;
  int X, Y;
  RECT Clip;
};

const TDrawCase DrawCases[] = {
    {"ClipInsideThePicture", &Opaque4x3, 2, 2, {3, 3, 5, 4}},
    {"ClipLargerThanThePictureIsNotFilled", &Holed3x2, 1, 1, {0, 0, 10, 10}},
    {"OpaqueIntoALargeClip", &Opaque4x3, 5, 6, {0, 0, 10, 10}},
    {"ClipCutsTheRightAndBottom", &Opaque4x3, 7, 8, {0, 0, 10, 10}},
    {"PictureStartsLeftOfAndAboveTheClip", &Opaque4x3, -1, -2, {0, 0, 10, 10}},
    {"TransparentPictureClipped", &Holed3x2, 4, 4, {5, 4, 10, 5}},
    {"ClipMissesThePicture", &Opaque4x3, 0, 0, {6, 6, 9, 9}},
};

class Drawing : public ::testing::TestWithParam<TDrawCase> {};

TEST_P(Drawing, OnlyInsideTheClipAndAtTheNaturalSize) {
  const TDrawCase& c = GetParam();
  const std::string file = EncodePng(*c.Picture);
  TPngImage picture;
  picture.LoadFromMemory(file.data(), file.size());
  TSurface surface(10, 10);
  ASSERT_TRUE(picture.Draw(surface.Dc(), c.X, c.Y, c.Clip));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const int px = x - c.X, py = y - c.Y;
      const bool drawn = x >= c.Clip.left && x < c.Clip.right && y >= c.Clip.top && y < c.Clip.bottom && px >= 0 &&
                         px < c.Picture->Width && py >= 0 && py < c.Picture->Height;
      const TRgba want = drawn ? Over(PixelOf(*c.Picture, px, py), Background) : Background;
      EXPECT_TRUE(Near(surface.At(x, y), want, 0)) << "at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Drawing, ::testing::ValuesIn(DrawCases),
                         [](const auto& c) { return std::string(c.param.Name); });

TEST(Drawing, EmptyPictureDrawsNothing) {
  TJPEGImage picture;
  TSurface surface(4, 4);
  EXPECT_TRUE(picture.Draw(surface.Dc(), 0, 0, RECT{0, 0, 4, 4}));
  EXPECT_TRUE(Near(surface.At(0, 0), Background, 0));
}

// ---- Damaged data ----

// The heap the C run-time, libpng and libjpeg allocate from, in bytes in use.
std::size_t HeapInUse() {
  _HEAPINFO entry{};
  std::size_t used = 0;
  int status;
  while ((status = _heapwalk(&entry)) == _HEAPOK)
    if (entry._useflag == _USEDENTRY) used += entry._size;
  EXPECT_EQ(status, _HEAPEND);
  return used;
}

// Private memory committed in the address space: where the system keeps a DIB section's pixels.
std::size_t CommittedPrivateBytes() {
  std::size_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (auto* at = static_cast<const char*>(nullptr); VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
  }
  return total;
}

std::string Truncated(std::string file, std::size_t size) { return file.substr(0, size); }

// The length of the chunk whose type is at `type`; it is stored in the four bytes before it.
std::uint32_t ChunkLength(const std::string& file, std::size_t type) {
  std::uint32_t length = 0;
  for (std::size_t i = type - 4; i < type; ++i) length = length << 8 | static_cast<std::uint8_t>(file[i]);
  return length;
}

// Flips bits in the middle of the first IDAT's compressed data; its CRC is mended so that only
// the decompression notices.
std::string DamagedIdat(std::string file) {
  const std::size_t type = file.find("IDAT");
  const std::uint32_t length = ChunkLength(file, type);
  file[type + 4 + length / 2] ^= 0x5A;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + type), length + 4);
  for (int i = 0; i < 4; ++i) file[type + 4 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
  return file;
}

// The IDAT's data stays intact, only its CRC is off.
std::string BadCrc(std::string file) {
  const std::size_t type = file.find("IDAT");
  file[type + 4 + ChunkLength(file, type)] ^= 0x01;
  return file;
}

struct TDamageCase {
  const char* Name;
  bool Png;
  std::function<std::string(const std::string&)> Damage;
  const char* Reason;  // the decoder's reason, as the message ends with it
};

const TDamageCase DamageCases[] = {
    {"PngSignatureOnly", true, [](const std::string& f) { return Truncated(f, 8); }, "read beyond end of data"},
    {"PngEndsAfterTheHeader", true, [](const std::string& f) { return Truncated(f, 33); }, "read beyond end of data"},
    {"PngEndsInTheData", true, [](const std::string& f) { return Truncated(f, f.find("IDAT") + 10); },
     "read beyond end of data"},
    {"PngDataDoesNotInflate", true, DamagedIdat, "IDAT: invalid distance too far back"},
    {"PngChecksumWrong", true, BadCrc, "IDAT: CRC error"},
    {"PngGarbage", true, [](const std::string&) { return std::string("this is not a picture at all"); },
     "Not a PNG file"},
    {"PngNothing", true, [](const std::string&) { return std::string(); },
     "png_image_begin_read_from_memory: invalid argument"},
    {"JpegStartOnly", false, [](const std::string& f) { return Truncated(f, 2); }, "Premature end of JPEG file"},
    {"JpegEndsInTheHeader", false, [](const std::string& f) { return Truncated(f, 100); },
     "Premature end of JPEG file"},
    {"JpegEndsInTheData", false, [](const std::string& f) { return Truncated(f, f.find("\xFF\xDA") + 16); },
     "Premature end of JPEG file"},
    {"JpegWithoutEndMarker", false, [](const std::string& f) { return Truncated(f, f.size() - 2); },
     "Premature end of JPEG file"},
    {"JpegGarbage", false, [](const std::string&) { return std::string("this is not a picture at all"); },
     "Not a JPEG file: starts with 0x74 0x68"},
    {"JpegNothing", false, [](const std::string&) { return std::string(); }, "Empty input file"},
};

class Damaged : public ::testing::TestWithParam<TDamageCase> {
protected:
  std::string Good() const { return GetParam().Png ? EncodePng(Opaque4x3) : EncodeJpeg(JpegCases[0].Fixture); }
  std::unique_ptr<TGraphic> Make() const {
    if (GetParam().Png) return std::make_unique<TPngImage>();
    return std::make_unique<TJPEGImage>();
  }
};

TEST_P(Damaged, RaisesInvalidGraphicAndKeepsThePicture) {
  const std::string good = Good();
  const std::string bad = GetParam().Damage(good);
  ASSERT_NE(bad, good);
  auto picture = Make();
  picture->LoadFromMemory(good.data(), good.size());
  const int width = picture->Width(), height = picture->Height();

  for (const std::u16string name : {u"", u"BANNER"}) {
    try {
      picture->LoadFromMemory(bad.data(), bad.size(), name);
      ADD_FAILURE() << "no error";
    } catch (const rtl::EInvalidGraphic& e) {
      const char* lead = name.empty() ? "Картинка повреждена: " : "Картинка \"BANNER\" повреждена: ";
      EXPECT_EQ(Utf8(e.Message()), lead + std::string(GetParam().Reason));
    }
  }
  EXPECT_EQ(picture->Width(), width);
  EXPECT_EQ(picture->Height(), height);
  TSurface surface(width, height);
  EXPECT_TRUE(picture->Draw(surface.Dc(), 0, 0, RECT{0, 0, width, height}));
  EXPECT_FALSE(Near(surface.At(0, 0), Background, 10)) << "the earlier picture is gone";
}

TEST_P(Damaged, LeavesNothingAllocated) {
  const std::string bad = GetParam().Damage(Good());
  auto attempt = [&] {
    auto picture = Make();
    EXPECT_THROW(picture->LoadFromMemory(bad.data(), bad.size()), rtl::EInvalidGraphic);
  };
  attempt();  // whatever is allocated once per process
  const std::size_t heap = HeapInUse();
  const std::size_t committed = CommittedPrivateBytes();
  ASSERT_GT(heap, 0u);
  constexpr int Attempts = 30;
  for (int i = 0; i < Attempts; ++i) attempt();
  // A decoder's state is several kilobytes and a DIB section at least a page: one lost per attempt
  // would show far above this slack.
  EXPECT_LE(HeapInUse(), heap + 512);
  EXPECT_LE(CommittedPrivateBytes(), committed + Attempts * 4096 / 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, Damaged, ::testing::ValuesIn(DamageCases),
                         [](const auto& c) { return std::string(c.param.Name); });

// Headers that claim more pixels than any bitmap holds: refused before decoding starts.
std::string PngWithSize(std::string file, std::uint32_t width, std::uint32_t height) {
  const std::size_t type = file.find("IHDR");
  for (int i = 0; i < 4; ++i) {
    file[type + 4 + i] = static_cast<char>(width >> (24 - 8 * i));
    file[type + 8 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  const std::uint32_t length = ChunkLength(file, type);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + type), length + 4);
  for (int i = 0; i < 4; ++i) file[type + 4 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
  return file;
}

std::string JpegWithSize(std::string file, std::uint16_t width, std::uint16_t height) {
  // SOF0: marker, length (2), precision (1), height (2), width (2).
  const std::size_t frame = file.find("\xFF\xC0");
  file[frame + 5] = static_cast<char>(height >> 8);
  file[frame + 6] = static_cast<char>(height);
  file[frame + 7] = static_cast<char>(width >> 8);
  file[frame + 8] = static_cast<char>(width);
  return file;
}

TEST(TooLarge, RaisesOutOfResourcesAndLeavesNothingAllocated) {
  const std::string png = PngWithSize(EncodePng(Opaque4x3), 40000, 30000);
  const std::string jpeg = JpegWithSize(EncodeJpeg(JpegCases[0].Fixture), 65000, 65000);
  const std::pair<std::function<std::unique_ptr<TGraphic>()>, const std::string*> cases[] = {
      {[] { return std::make_unique<TPngImage>(); }, &png},
      {[] { return std::make_unique<TJPEGImage>(); }, &jpeg},
  };
  for (const auto& [make, file] : cases) {
    auto attempt = [&] {
      auto picture = make();
      EXPECT_THROW(picture->LoadFromMemory(file->data(), file->size()), rtl::EOutOfResources);
      EXPECT_TRUE(picture->Empty());
    };
    attempt();
    const std::size_t heap = HeapInUse();
    for (int i = 0; i < 30; ++i) attempt();
    EXPECT_LE(HeapInUse(), heap + 512);
  }
}

// ---- Pictures from resources ----

// A copy of this test program with RCDATA resources added, loaded as a module of resources.
class PictureResources : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    folder_ = new TTempFolder;
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring copy = folder_->File(L"resources.exe");
    ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
    HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
    ASSERT_NE(update, nullptr);
    const std::string png = EncodePng(Holed3x2);
    const std::string jpeg = EncodeJpeg(JpegCases[0].Fixture);
    const std::pair<const wchar_t*, std::string> resources[] = {
        {L"PROBE_PNG", png},
        {L"PROBE_JPEG", jpeg},
        {L"PROBE_TEXT", "Kadrilon, not a picture"},
        {L"PROBE_BROKEN", Truncated(png, png.size() / 2)},
    };
    for (const auto& [name, bytes] : resources) {
      ASSERT_TRUE(UpdateResourceW(update, RT_RCDATA, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                  const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size())));
    }
    ASSERT_TRUE(EndUpdateResourceW(update, FALSE));
    module_ = LoadLibraryExW(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr);
  }
  static void TearDownTestSuite() {
    if (module_) FreeLibrary(module_);
    delete folder_;
  }
  static inline TTempFolder* folder_ = nullptr;
  static inline HMODULE module_ = nullptr;
};

TEST_F(PictureResources, PicksTheDecoderByTheSignatureWhateverTheCaseOfTheName) {
  for (const std::u16string name : {u"PROBE_PNG", u"probe_png", u"Probe_Png"}) {
    auto picture = LoadPictureResource(name, module_);
    EXPECT_NE(dynamic_cast<TPngImage*>(picture.get()), nullptr) << Utf8(name);
    EXPECT_EQ(picture->Width(), 3);
    EXPECT_EQ(picture->Height(), 2);
    EXPECT_TRUE(picture->Transparent());
  }
  auto photo = LoadPictureResource(u"probe_jpeg", module_);
  EXPECT_NE(dynamic_cast<TJPEGImage*>(photo.get()), nullptr);
  EXPECT_EQ(photo->Width(), 16);
  EXPECT_EQ(photo->Height(), 8);
}

struct TResourceFailure {
  const char16_t* Name;
  const char16_t* Message;  // the whole message, or its beginning when it ends with ": "
};

TEST_F(PictureResources, FailuresNameThePicture) {
  const TResourceFailure cases[] = {
      {u"probe_missing", u"Картинка \"probe_missing\" не найдена"},
      {u"probe_text", u"Картинка \"probe_text\" не в формате PNG или JPEG"},
      {u"Probe_Broken", u"Картинка \"Probe_Broken\" повреждена: "},
  };
  // As decoded, and for a window's dpi, where a picture is decoded once for all that show it: a
  // failure is not kept, so the second try fails alike.
  const std::function<void(const char16_t*)> loads[] = {
      [](const char16_t* name) { LoadPictureResource(name, module_); },
      [](const char16_t* name) { LoadPictureResource(name, 96, module_); },
      [](const char16_t* name) { LoadPictureResource(name, 96, module_); },
  };
  for (const auto& c : cases)
    for (const auto& load : loads) {
      try {
        load(c.Name);
        ADD_FAILURE() << "no error for " << Utf8(c.Name);
      } catch (const rtl::EInvalidGraphic& e) {
        const std::u16string want = c.Message;
        if (want.ends_with(u": ")) {
          EXPECT_EQ(e.Message().substr(0, want.size()), want) << Utf8(e.Message());
          EXPECT_GT(e.Message().size(), want.size());
        } else {
          EXPECT_EQ(e.Message(), want) << Utf8(e.Message());
        }
      }
    }
}

TEST(PictureResource, MissingFromTheProgramItselfNamesIt) {
  ExpectThrows<rtl::EInvalidGraphic>([] { LoadPictureResource(u"NoSuchPicture"); },
                                     u"Картинка \"NoSuchPicture\" не найдена", "no error");
}

}  // namespace
