#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "WinTestSupport.h"
#include "rtl/Text.h"
#include "rtl/Exceptions.h"
#include "vcl/Classes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/Handles.h"
#include "vcl/SysUtils.h"

using namespace vcl;

TEST(Handles, SelectionPutsThePreviousObjectBack) {
  TMemoryDC dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  const HGDIOBJ stock = GetCurrentObject(dc.Get(), OBJ_BITMAP);
  TGdiObject<HBITMAP> bitmap(CreateBitmap(4, 4, 1, 1, nullptr));
  {
    TSelection selection(dc.Get(), bitmap.Get());
    EXPECT_TRUE(selection);
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), bitmap.Get());
  }
  EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), stock);
}

TEST(Handles, OwnersReleaseOnceAndMoveOwnership) {
  HBITMAP raw = CreateBitmap(2, 2, 1, 1, nullptr);
  {
    TGdiObject<HBITMAP> first(raw);
    TGdiObject<HBITMAP> second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.Get(), raw);
    EXPECT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_BITMAP));
  }
  EXPECT_EQ(GetObjectType(raw), 0u);

  TTempFolder folder;
  HANDLE file = CreateFileW(folder.File(L"h").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  { TFileHandle owner(file); }
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(file, &flags));
}

TEST(SysErrorMessage, SystemTextWithoutTrailingStopOrLineBreak) {
  const std::u16string text = SysErrorMessage(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), u'.');
  EXPECT_NE(text.back(), u'\n');
  EXPECT_EQ(text.find(u'\r'), std::u16string::npos);
}

TEST(LowerCase, EveryLetterWithALowerCaseGetsIt) {
  struct Case { const char16_t* text; const char16_t* lower; } cases[] = {
      {u"SHOT", u"shot"},
      {u"ŁÓDŹ", u"łódź"},
      {u"ĀĘŇŠŽŸ", u"āęňšžÿ"},
      {u"ÉÇÀÑÅÆØ", u"éçàñåæø"},
      {u"КАДРИЛОН", u"кадрилон"},
      {u"ЁЖЯЎЇЄЃ", u"ёжяўїєѓ"},
      {u"ҐҚӘӨҮ", u"ґқәөү"},
      {u"ΑΒΓΔΩΆΈΪ", u"αβγδωάέϊ"},
      {u"ԱԲԳ", u"աբգ"},
      {u"ქართ", u"ქართ"},
      {u"mixed Ж ж 7 × ½ ", u"mixed ж ж 7 × ½ "},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(std::u16string(c.text)));
    EXPECT_EQ(LowerCase(c.text), c.lower) << Utf8(LowerCase(c.text));
  }
  // A letter beyond the Basic Multilingual Plane stays one whole pair, lowered or not.
  const std::u16string deseret = LowerCase(u"\U00010400");
  EXPECT_TRUE(deseret == u"\U00010400" || deseret == u"\U00010428") << Utf8(deseret);
}

TEST(LowerCase, GivesTheApplicationTitle) {
  struct Case { const char16_t* path; const char16_t* title; } cases[] = {
      {u"C:\\ŁÓDŹ.EXE", u"Łódź"},
      {u"C:\\Tools\\SHOT.V2.EXE", u"Shot"},
      {u"Z:\\КАДРИЛОН.EXE", u"Кадрилон"},
      {u"Z:\\ΑΘΗΝΑ.EXE", u"Αθηνα"},
  };
  for (const auto& c : cases) EXPECT_EQ(rtl::TitleFromExeName(c.path, LowerCase), c.title) << Utf8(std::u16string(c.path));
}

TEST(FileStream, CreateEmptiesAnExistingFile) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  ASSERT_TRUE(WriteFileBytes(folder.File(L"a.jpeg"), std::string(1000, 'x')));
  {
    TFileStream s(u"a.jpeg", TFileMode::Create);
    rtl::WriteBuffer(s, "new", 3);
  }
  EXPECT_EQ(ReadFileBytes(folder.File(L"a.jpeg")), "new");
}

TEST(FileStream, CreateIfAbsentLeavesAnExistingFileAlone) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  ASSERT_TRUE(WriteFileBytes(folder.File(L"a.jpeg"), "old"));
  EXPECT_EQ(TFileStream::CreateIfAbsent(u"a.jpeg"), nullptr);
  EXPECT_EQ(ReadFileBytes(folder.File(L"a.jpeg")), "old");
  auto fresh = TFileStream::CreateIfAbsent(u"b.jpeg");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Write("12", 2), 2u);
}

TEST(FileStream, FailureNamesTheFullPathAndTheSystemsReason) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  const std::u16string full = Narrow16(folder.File(L"missing\\a.jpeg"));
  for (auto attempt : {0, 1}) {
    try {
      if (attempt == 0)
        TFileStream(u"missing\\a.jpeg", TFileMode::Create);
      else
        TFileStream::CreateIfAbsent(u"missing\\a.jpeg");
      FAIL() << "created a file in a folder that does not exist";
    } catch (const rtl::EFCreateError& e) {
      EXPECT_EQ(e.Message(), u"Cannot create file \"" + full + u"\". " + SysErrorMessage(ERROR_PATH_NOT_FOUND))
          << Utf8(e.Message());
    }
  }
  try {
    ASSERT_TRUE(WriteFileBytes(folder.File(L"taken"), "x"));
    TFileStream(u"taken", TFileMode::CreateNew);
    FAIL() << "CreateNew opened an existing file";
  } catch (const rtl::EFCreateError& e) {
    EXPECT_EQ(e.Message(), u"Cannot create file \"" + Narrow16(folder.File(L"taken")) + u"\". " +
                               SysErrorMessage(ERROR_FILE_EXISTS));
  }
}

TEST(FileStream, DiscardRemovesTheFile) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  auto s = TFileStream::CreateIfAbsent(u"partial.jpeg");
  ASSERT_NE(s, nullptr);
  rtl::WriteBuffer(*s, "half", 4);
  s->Discard();
  EXPECT_TRUE(folder.Files().empty());
}

TEST(Canvas, CopyWithoutDeviceContextIsRefused) {
  TBitmap bitmap(4, 4);
  TCanvas none;
  try {
    bitmap.Canvas().CopyRect(Rect(0, 0, 4, 4), none, Rect(0, 0, 4, 4));
    FAIL() << "copied from a canvas with no device context";
  } catch (const rtl::EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), u"Canvas does not allow drawing");
  }
}

TEST(Bitmap, SavesItsPixelsBottomUpAtTheDisplaysDepth) {
  TBitmap bitmap(5, 3);
  ASSERT_EQ(bitmap.BitCount(), 32);  // the tests' virtual screen is 24-bit, which Wine shows as 32
  HDC dc = bitmap.Canvas().Handle();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) SetPixelV(dc, x, y, RGB(10 * x, 100 + y, 200 - x - y));

  TMemorySink sink;
  bitmap.SaveToStream(sink);
  const std::string& f = sink.Bytes;
  EXPECT_EQ(sink.Requests, 3);
  ASSERT_EQ(f.size(), 54u + 5 * 3 * 4);
  EXPECT_EQ(f.substr(0, 2), "BM");
  EXPECT_EQ(U32(f, 2), f.size());
  EXPECT_EQ(U32(f, 10), 54u);
  EXPECT_EQ(U32(f, 18), 5u);
  EXPECT_EQ(U32(f, 22), 3u);
  EXPECT_EQ(U16(f, 28), 32);
  for (int row = 0; row < 3; ++row)
    for (int x = 0; x < 5; ++x) {
      const int y = 2 - row;  // the bottom row comes first
      const std::size_t at = 54 + (row * 5 + x) * 4;
      SCOPED_TRACE(testing::Message() << "x=" << x << " y=" << y);
      EXPECT_EQ(static_cast<unsigned char>(f[at]), 200 - x - y);
      EXPECT_EQ(static_cast<unsigned char>(f[at + 1]), 100 + y);
      EXPECT_EQ(static_cast<unsigned char>(f[at + 2]), 10 * x);
      EXPECT_EQ(static_cast<unsigned char>(f[at + 3]), 0);
    }

  // Saving leaves the bitmap as it was, and its canvas still draws into it.
  EXPECT_EQ(GetPixel(bitmap.Canvas().Handle(), 4, 2), RGB(40, 102, 194));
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
  auto colour = [](int x, int y) { return std::uint32_t(40 * x) << 16 | std::uint32_t(7 + 50 * y) << 8 | (255 - x * y); };
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(0xFF000000u | colour(x, y));
  HDC screen = GetDC(nullptr);
  ASSERT_EQ(SetDIBits(screen, bitmap.Handle(), 0, height, pixels.data(), &bi, DIB_RGB_COLORS), height);
  std::vector<std::uint32_t> kept(pixels.size());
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

TEST(Bitmap, EmptyBitmapWritesAnEmptyFile) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  for (auto [w, h] : {std::pair{0, 768}, std::pair{1024, 0}}) {
    TImage image;
    image.Width = w;
    image.Height = h;
    image.Canvas();
    ASSERT_TRUE(image.Picture.Bitmap()->Empty());
    TMemorySink sink;
    image.Picture.SaveToStream(sink);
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
  EXPECT_EQ(f.size(), 54u + 7 * 2 * 4);
  EXPECT_EQ(U32(f, 2), f.size());
  EXPECT_EQ(f.find('z'), std::string::npos);
}

TEST(Bitmap, ImpossibleSizeRaisesOutOfResources) {
  try {
    TBitmap bitmap(200000, 200000);
    FAIL() << "made a bitmap of 160 GB";
  } catch (const rtl::EOutOfResources& e) {
    EXPECT_FALSE(e.Message().empty());
  }
}
