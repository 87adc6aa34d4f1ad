/*
 * Checks the library's handle owners, system texts, file streams, bitmaps and window creation
 * against the running system, on Windows or Wine. File tests make a temporary folder, then make it
 * the current directory, so that short relative names resolve inside it and can be compared with
 * full paths. Bitmap tests put known pixels in, save to a memory sink and read the file's fields
 * and pixels back by offset. For failures whose text depends on the system, the test provokes the
 * same failure directly with the last error cleared, keeps that text, plants a stale last error,
 * and then expects the library's exception to carry the kept text. That order matters, because
 * nearly any system call may overwrite the last error.
 */
#include <gtest/gtest.h>

#include <objbase.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "WinTestSupport.h"
#include "rtl/Text.h"
#include "rtl/Exceptions.h"
#include "vcl/Classes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/Handles.h"
#include "vcl/Shell.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

using namespace vcl;

TEST(Handles, SelectionPutsThePreviousObjectBack) {
  TMemoryDC dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  const HGDIOBJ stock = GetCurrentObject(dc.Get(), OBJ_BITMAP);
  // Declared outside the inner block so that it outlives the selection: GDI does not properly
  // delete a bitmap that is still selected into a device context. One bit per pixel fits any
  // memory device context.
  TGdiObject<HBITMAP> bitmap(CreateBitmap(4, 4, 1, 1, nullptr));
  {
    TSelection selection(dc.Get(), bitmap.Get());
    EXPECT_TRUE(selection);
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), bitmap.Get());
  }
  EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), stock);
}

TEST(Handles, OwnersReleaseOnceAndMoveOwnership) {
  // The bare handle is kept beside its owners only to ask the system about it after they are gone.
  HBITMAP raw = CreateBitmap(2, 2, 1, 1, nullptr);
  {
    TGdiObject<HBITMAP> first(raw);
    TGdiObject<HBITMAP> second(std::move(first));
    // The source must be empty after the move, or both destructors would delete the same bitmap.
    EXPECT_FALSE(first);
    EXPECT_EQ(second.Get(), raw);
    EXPECT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_BITMAP));
  }
  // GetObjectType gives 0 for a handle that no longer names an object, so the last owner did
  // delete it.
  EXPECT_EQ(GetObjectType(raw), 0u);

  TTempFolder folder;
  HANDLE file = CreateFileW(folder.File(L"h").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  { TFileHandle owner(file); }
  DWORD flags = 0;
  // Fails because the handle is closed. Nothing may open a handle between the owner's end and this
  // check, as the system may hand out the same value again.
  EXPECT_FALSE(GetHandleInformation(file, &flags));
}

TEST(Handles, ComApartmentHoldsTheThreadInItsApartmentUntilItGoes) {
  {
    // S_OK comes only from the first entry, so the test needs a thread that is in no apartment
    // when it starts.
    const TComApartment apartment(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ASSERT_EQ(apartment.Result(), S_OK);
    const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(again, S_FALSE) << "the thread is in a single-threaded apartment already";
    // S_FALSE is a success and counts as one more entry, which has to be balanced here. Left open,
    // it would keep the thread in the apartment after the owner is gone, and the last check would
    // fail.
    if (SUCCEEDED(again)) CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    {
      // The inner owner raises the count of entries from 1 to 2, and the refused one adds nothing.
      // If the refused one left the apartment all the same, the two destructors would bring the
      // count to 0 and the check after this block would get S_OK.
      const TComApartment inner(COINIT_APARTMENTTHREADED);
      EXPECT_EQ(inner.Result(), S_FALSE);
      const TComApartment refused(COINIT_MULTITHREADED);
      EXPECT_EQ(refused.Result(), RPC_E_CHANGED_MODE);
    }
    // Neither the inner owner nor the refused one took the outer one's apartment away.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  }
  // Gone: the thread is in no apartment, and may enter another kind.
  const HRESULT after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  EXPECT_EQ(after, S_OK);
  if (SUCCEEDED(after)) CoUninitialize();
}

TEST(SysErrorMessage, SystemTextWithoutTrailingStopOrLineBreak) {
  const std::u16string text = SysErrorMessage(ERROR_ACCESS_DENIED);
  // Has to stop the test here, since back() on an empty string is undefined.
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), u'.');
  EXPECT_NE(text.back(), u'\n');
  EXPECT_EQ(text.find(u'\r'), std::u16string::npos);
}

// The rows go past plain offsets within one alphabet: Ÿ (U+0178) goes down to ÿ (U+00FF), and ×
// (U+00D7) stands among the Latin-1 capitals, where adding 0x20 would make it ÷. The Georgian
// letters are not capitals and come back unchanged.
TEST(LowerCase, EveryLetterWithALowerCaseGetsIt) {
  struct Case {
    const char16_t* text;
    const char16_t* lower;
  } cases[] = {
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
  // In UTF-16 the letter is D801 DC00 and its lower case D801 DC28. Either is accepted, as it
  // depends on the system's tables; a lone or altered half is not.
  EXPECT_TRUE(deseret == u"\U00010400" || deseret == u"\U00010428") << Utf8(deseret);
}

// The title is the file name up to its first dot, with the first letter kept and the rest lowered
// by the function passed in: SHOT.V2.EXE gives Shot, not Shot.v2.
TEST(LowerCase, GivesTheApplicationTitle) {
  struct Case {
    const char16_t* path;
    const char16_t* title;
  } cases[] = {
      {u"C:\\ŁÓDŹ.EXE", u"Łódź"},
      {u"C:\\Tools\\SHOT.V2.EXE", u"Shot"},
      {u"Z:\\КАДРИЛОН.EXE", u"Кадрилон"},
      {u"Z:\\ΑΘΗΝΑ.EXE", u"Αθηνα"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rtl::TitleFromExeName(c.path, LowerCase), c.title) << Utf8(std::u16string(c.path));
}

TEST(FileStream, CreateEmptiesAnExistingFile) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  // Much longer than the 3 bytes written later, so a file that was overwritten but not emptied
  // would still hold 1000 bytes.
  ASSERT_TRUE(WriteFileBytes(folder.File(L"a.jpeg"), std::string(1000, 'x')));
  {
    // The block ends the stream before the file is read back.
    TFileStream s(u"a.jpeg", TFileMode::Create);
    rtl::WriteBuffer(s, "new", 3);
  }
  EXPECT_EQ(ReadFileBytes(folder.File(L"a.jpeg")), "new");
}

TEST(FileStream, CreateIfAbsentLeavesAnExistingFileAlone) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  ASSERT_TRUE(WriteFileBytes(folder.File(L"a.jpeg"), "old"));
  // An existing file is an ordinary answer here, told by a null pointer, while other failures
  // raise, as the next test shows.
  EXPECT_EQ(TFileStream::CreateIfAbsent(u"a.jpeg"), nullptr);
  EXPECT_EQ(ReadFileBytes(folder.File(L"a.jpeg")), "old");
  // Declared last and so destroyed first, before the current directory and the folder objects.
  auto fresh = TFileStream::CreateIfAbsent(u"b.jpeg");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Write("12", 2), 2u);
}

TEST(FileStream, FailureNamesTheFullPathAndTheSystemsReason) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  // The streams are given the relative name, yet the message must hold the full one.
  const std::u16string full = Narrow16(folder.File(L"missing\\a.jpeg"));
  for (auto attempt : {0, 1}) {
    try {
      if (attempt == 0) TFileStream(u"missing\\a.jpeg", TFileMode::Create);
      else TFileStream::CreateIfAbsent(u"missing\\a.jpeg");
      FAIL() << "created a file in a folder that does not exist";
    } catch (const rtl::EFCreateError& e) {
      EXPECT_EQ(e.Message(), u"Cannot create file \"" + full + u"\". " + SysErrorMessage(ERROR_PATH_NOT_FOUND))
          << Utf8(e.Message());
    }
  }
  try {
    ASSERT_TRUE(WriteFileBytes(folder.File(L"taken"), "x"));
    // Unlike CreateIfAbsent, this mode treats an existing file as a failure and raises.
    TFileStream(u"taken", TFileMode::CreateNew);
    FAIL() << "CreateNew opened an existing file";
  } catch (const rtl::EFCreateError& e) {
    EXPECT_EQ(e.Message(), u"Cannot create file \"" + Narrow16(folder.File(L"taken")) + u"\". " +
                               SysErrorMessage(ERROR_FILE_EXISTS));
  }
}

// Without the long-path opt-in Windows takes a full path of MAX_PATH - 1 characters at most (the
// null makes MAX_PATH); Wine takes longer ones. One more is refused alike, before anything is made.
TEST(FileStream, FullPathLongerThanMaxPathIsRefusedNamingTheFile) {
  TTempFolder folder;
  const std::u16string name = u"28.01.2013.9.05.03.jpeg";
  struct Case {
    // Counted in characters without the closing null: 259 passes and 260 is refused.
    std::size_t fullLength;
    bool created;
  } cases[] = {{MAX_PATH - 1, true}, {MAX_PATH, false}};
  for (const auto& c : cases) {
    for (auto mode : {TFileMode::Create, TFileMode::CreateNew}) {
      SCOPED_TRACE(testing::Message() << c.fullLength << " characters, mode " << static_cast<int>(mode));
      // The 1 is the backslash between folder and name. With a name of 23 characters the folder's
      // path is 235 long for the first case and 236 for the second.
      TDeepFolder deep(folder.Path(), c.fullLength - 1 - name.size());
      TCurrentDirectory cd(deep.Path());
      const std::u16string full = Narrow16(deep.Path()) + u"\\" + name;
      // Makes sure the folder came out at exactly the wanted length; one character off would test
      // the wrong side of the limit.
      ASSERT_EQ(full.size(), c.fullLength);
      try {
        TFileStream s(name, mode);
        EXPECT_TRUE(c.created) << "created a file whose full path is " << full.size() << " characters long";
      } catch (const rtl::EFCreateError& e) {
        EXPECT_FALSE(c.created) << Utf8(e.Message());
        EXPECT_EQ(e.Message(), u"Cannot create file \"" + full + u"\". " + SysErrorMessage(ERROR_FILENAME_EXCED_RANGE));
      }
      // Asks the disk as well, after the stream is gone: a refusal must leave no file behind.
      EXPECT_EQ(GetFileAttributesW(Wide(full).c_str()) != INVALID_FILE_ATTRIBUTES, c.created);
    }
  }
}

TEST(FileStream, DiscardRemovesTheFile) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  auto s = TFileStream::CreateIfAbsent(u"partial.jpeg");
  ASSERT_NE(s, nullptr);
  rtl::WriteBuffer(*s, "half", 4);
  s->Discard();
  // The stream object still exists here, so the file has to be gone through Discard itself and not
  // through the destructor.
  EXPECT_TRUE(folder.Files().empty());
}

TEST(Canvas, CopyWithoutDeviceContextIsRefused) {
  TBitmap bitmap(4, 4);
  TCanvas none;
  try {
    // The target can be drawn on; only the source lacks a device context, and that alone must be
    // refused.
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
  // Each channel follows the position differently, so swapped rows, columns or channels show up.
  // The pixel at x=4, y=2 is RGB(40, 102, 194).
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) SetPixelV(dc, x, y, RGB(10 * x, 100 + y, 200 - x - y));

  TMemorySink sink;
  bitmap.SaveToStream(sink);
  const std::string& f = sink.Bytes;
  EXPECT_EQ(sink.Requests, 3);
  // 14 bytes of file header, 40 of info header and 60 of pixels make 114. Rows of 32-bit pixels
  // need no padding.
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
      // For row 0 and x=4, y is 2 and the offset is 54 + 16 = 70, where the bytes are 194, 102,
      // 40, 0: blue, green, red and the unused one.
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
  // Gives 0x00RRGGBB, which lies in memory as blue, green, red, zero. At x=4, y=2 it is
  // 0x00A06BF7. The factors keep each channel within 255 at this size; a larger bitmap would spill
  // into the next channel.
  auto colour = [](int x, int y) {
    return std::uint32_t(40 * x) << 16 | std::uint32_t(7 + 50 * y) << 8 | std::uint32_t(255 - x * y);
  };
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(0xFF000000u | colour(x, y));
  HDC screen = GetDC(nullptr);
  // SetDIBits answers with the number of rows set, so anything but the full height is a failure.
  // GDI wants the bitmap selected into no device context meanwhile; this test has not asked for
  // its canvas.
  ASSERT_EQ(SetDIBits(screen, bitmap.Handle(), 0, height, pixels.data(), &bi, DIB_RGB_COLORS), height);
  std::vector<std::uint32_t> kept(pixels.size());
  ASSERT_EQ(GetDIBits(screen, bitmap.Handle(), 0, height, kept.data(), &bi, DIB_RGB_COLORS), height);
  ReleaseDC(nullptr, screen);
  // Reads back what the bitmap really holds. Had it dropped the 255 by itself, the checks below
  // would pass without proving that saving clears it.
  ASSERT_EQ(kept[0] >> 24, 255u) << "the bitmap does not keep the fourth byte: nothing to show here";

  TMemorySink sink;
  bitmap.SaveToStream(sink);
  const std::string& f = sink.Bytes;
  ASSERT_EQ(f.size(), 54u + width * height * 4);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) {
      // The buffer was filled from the top and the file starts at the bottom, so file row 0 is
      // y=2.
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
  // With both sides bottom-up, pixel i of the buffer is pixel i of the file and no row has to be
  // turned round.
  bi.bmiHeader.biHeight = height;  // bottom-up, as in the file
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  // None set, then the first pixel, the two sides of the first block's edge (63 and 64), two
  // inside later blocks, the last of the whole blocks (255), the first and last of the tail (256
  // and 258), and several at once.
  const std::vector<std::vector<int>> cases = {{}, {0}, {63}, {64}, {65, 200}, {255}, {256}, {258}, {3, 90, 258}};
  for (const auto& set : cases) {
    SCOPED_TRACE(testing::Message() << "set at " << testing::PrintToString(set));
    TBitmap bitmap(width, height);
    std::vector<std::uint32_t> pixels(width * height);
    // The multiplier is odd, so the low 24 bits differ for every one of the 259 pixels, and a
    // shifted or repeated pixel cannot pass unnoticed. The mask leaves the fourth byte zero until
    // the next loop sets it.
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00FFFFFFu;
    // The byte lies between 0x80 and 0xE3, never zero, and varies with the place: pixel 258 gets
    // 0x80 + 58 = 0xBA.
    for (int i : set) pixels[i] |= static_cast<std::uint32_t>(0x80 + i % 100) << 24;
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(SetDIBits(screen, bitmap.Handle(), 0, height, pixels.data(), &bi, DIB_RGB_COLORS), height);
    ReleaseDC(nullptr, screen);

    TMemorySink sink;
    bitmap.SaveToStream(sink);
    const std::string& f = sink.Bytes;
    ASSERT_EQ(f.size(), 54u + pixels.size() * 4);
    // Stops at the first wrong pixel, as one wrong block would otherwise bring dozens of reports.
    for (std::size_t i = 0; i < pixels.size(); ++i)
      ASSERT_EQ(U32(f, 54 + i * 4), pixels[i] & 0x00FFFFFFu) << "pixel " << i;
  }
}

TEST(Bitmap, EmptyBitmapWritesAnEmptyFile) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  // Either side being zero is enough to make the bitmap empty, however large the other is.
  for (auto [w, h] : {std::pair{0, 768}, std::pair{1024, 0}}) {
    TImage image;
    image.Width = w;
    image.Height = h;
    image.Canvas();
    ASSERT_TRUE(image.Picture.Bitmap()->Empty());
    TMemorySink sink;
    image.Picture.SaveToStream(sink);
    // Not even headers are written: the sink gets no request at all, and the file below exists
    // with no bytes.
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
  // Called for its effect alone, after the size is set: the picture then has a bitmap of 7 by 2 to
  // save.
  image.Canvas();
  image.Picture.SaveToFile(u"p.jpeg");
  const std::string f = ReadFileBytes(folder.File(L"p.jpeg"));
  EXPECT_EQ(f.size(), 54u + 7 * 2 * 4);
  EXPECT_EQ(U32(f, 2), f.size());
  // The new file's own bytes must not contain 'z', which is 122. The size field holds 110 here; a
  // picture of 17 pixels would make it 122 and fail this check without any old data left.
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
    // The display's own depth, so that the trial section asks for as much as the bitmap below:
    // 200000 × 200000 × 4 bytes at 32 bits.
    info.bmiHeader.biBitCount = static_cast<WORD>(GetDeviceCaps(screen.Get(), BITSPIXEL));
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // Cleared first, so that a 0 afterwards means the system gave no reason, for which
    // SystemFailureText has its fixed text.
    SetLastError(0);
    TGdiObject<HBITMAP> section(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // Taken before any further call can replace it.
    const DWORD code = GetLastError();
    ASSERT_FALSE(section) << "the system made a section of 160 GB";
    truth = SystemFailureText(code);
  }
  try {
    SetLastError(ERROR_ACCESS_DENIED);  // an older failure's, which is not this one's to tell
    TBitmap bitmap(200000, 200000);
    FAIL() << "made a bitmap of 160 GB";
  } catch (const rtl::EOutOfResources& e) {
    EXPECT_EQ(e.Message(), truth) << Utf8(e.Message());
    EXPECT_NE(e.Message(), SysErrorMessage(ERROR_ACCESS_DENIED));
    EXPECT_NE(e.Message(), SysErrorMessage(0));
  }
}

TEST(SystemFailureText, TheSystemsTextOrOutOfResourcesWhenThereIsNone) {
  EXPECT_EQ(SystemFailureText(0), u"Out of system resources");
  EXPECT_EQ(SystemFailureText(0x2000FFFF), u"Out of system resources") << "a code the system has no text for";
  EXPECT_EQ(SystemFailureText(ERROR_ACCESS_DENIED), SysErrorMessage(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SystemFailureText(ERROR_NOT_ENOUGH_MEMORY), SysErrorMessage(ERROR_NOT_ENOUGH_MEMORY));
  // Were this text empty, the first check above would not show that 0 is treated apart from a code
  // without a text.
  ASSERT_NE(SysErrorMessage(0), u"") << "the system's text for success is what must never be told";
  try {
    RaiseFCreateError(u"C:\\x.jpeg", 0);
  } catch (const rtl::EFCreateError& e) {
    EXPECT_EQ(e.Message(), u"Cannot create file \"C:\\x.jpeg\". Out of system resources");
  }
}

namespace {

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// Refuses every window of one class made on this thread meanwhile, as a CBT hook may (a nonzero
// answer to HCBT_CREATEWND prevents the window), and those of a class of its own that shows what
// last error the system leaves for such a refusal.
class TRefusedWindows {
public:
  // The class stays registered after the object is gone, so later objects find the registration
  // refused as a duplicate and use the class already there. The name is set before the hook, which
  // can then compare it from its first call. The pointer is kept without copying the text, so the
  // text must outlive the object.
  explicit TRefusedWindows(const wchar_t* className) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = Probe;
    RegisterClassW(&wc);
    refused_ = className;
    // No module is given, as the procedure is in this process and the hook covers only the current
    // thread; windows made by other threads are not refused.
    hook_ = SetWindowsHookExW(WH_CBT, &Proc, nullptr, GetCurrentThreadId());
  }
  // A copy would remove the same hook a second time.
  TRefusedWindows(const TRefusedWindows&) = delete;
  TRefusedWindows& operator=(const TRefusedWindows&) = delete;
  ~TRefusedWindows() {
    if (hook_) UnhookWindowsHookEx(hook_);
    refused_ = nullptr;
  }
  explicit operator bool() const { return hook_ != nullptr; }

  // What the system leaves as the last error for a refused window: the text of a true report.
  std::u16string TruthfulText() const {
    SetLastError(0);
    HWND w = CreateWindowExW(0, Probe, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Must come straight after the creation, since destroying a window or reporting a failure may
    // change the last error.
    const DWORD code = GetLastError();
    if (w) DestroyWindow(w);
    EXPECT_EQ(w, nullptr) << "the hook did not refuse the window";
    const std::u16string text = code ? SysErrorMessage(code) : std::u16string();
    return text.empty() ? std::u16string(u"Out of system resources") : text;
  }

private:
  static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && refused_) {
      // The class may be given as an atom instead of a name, and reading an atom as a string would
      // crash. Names are compared without regard to case, as the system does with window classes.
      const wchar_t* name = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->lpszClass;
      if (!IS_INTRESOURCE(name) && (_wcsicmp(name, refused_) == 0 || _wcsicmp(name, Probe) == 0)) return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static constexpr const wchar_t* Probe = L"KdlTestRefusalProbe";
  // Static because the system calls the hook procedure with no object to go by. Only one object
  // may therefore be alive at a time: a second would replace the name, and the first to go would
  // clear it for both.
  static inline const wchar_t* refused_ = nullptr;
  HHOOK hook_ = nullptr;
};

}  // namespace

// A window the system refuses tells its own failure, never an older one's: the tray icon's window
// after its class was already there (the registration's "already exists" is no failure), the
// application's window after an older failure, and an edit box likewise.
TEST(RefusedWindow, TellsItsOwnFailureNotAnOlderOne) {
  { TTrayIcon first; }  // the icon's window class is there from now on
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KdlTestParent";
  RegisterClassW(&wc);
  // Made before any hook is set, and of a class that no case refuses, so the edit box has a real
  // parent and only its own window fails.
  HWND parent =
      CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(parent, nullptr);
  struct Case {
    const char* what;
    const wchar_t* className;
    std::function<void()> make;
  } cases[] = {
      {"the tray icon's window", L"KdlTrayIcon",
       [] {
         // Made at the icon's first add; without it the icon stays hidden.
         TTrayIcon icon;
         try {
           icon.SetVisible(true);
         } catch (...) {
           EXPECT_FALSE(icon.Visible());
           // Passed on so that the loop below can compare its message; the handler here only
           // checks that the icon went back to hidden while it still exists.
           throw;
         }
       }},
      {"the application's window", L"KdlApplication",
       [] {
         TApplication application;
         application.Initialize();
         application.Handle();
       }},
      {"an edit box", L"EDIT",
       [parent] {
         TEdit edit;
         edit.ParentFont = false;
         edit.Width = 20;
         edit.Height = 10;
         edit.CreateHandle(parent);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Lives for one turn of the loop, so each case has just its own class and the probe refused.
    TRefusedWindows refused(c.className);
    ASSERT_TRUE(refused);
    // Has to come before the stale error is planted, because it clears the last error and makes a
    // window of its own.
    const std::u16string truth = refused.TruthfulText();
    SetLastError(ERROR_ACCESS_DENIED);  // an older failure's
    try {
      c.make();
      // Lets the loop go on to the other cases and the parent window be destroyed; FAIL would
      // leave the test at once.
      ADD_FAILURE() << "the window was made";
    } catch (const rtl::EOutOfResources& e) {
      EXPECT_EQ(e.Message(), truth) << Utf8(e.Message());
      EXPECT_NE(e.Message(), SysErrorMessage(0)) << "a failure told as a success";
    }
  }
  DestroyWindow(parent);
}
