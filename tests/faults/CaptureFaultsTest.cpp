// The capture and its file under the fault library: whatever fails, either a complete picture or
// an error and no file (or, when even its removal fails, an error that names the incomplete file),
// and after a failure that came once the next capture works.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Faults.h"
#include "WinTestSupport.h"
#include "app/Capture.h"
#include "rtl/Exceptions.h"
#include "vcl/Classes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

class CaptureFaults : public ::testing::Test {
protected:
  void SetUp() override {
    faults::Install();
    faults::Reset();
  }
  void TearDown() override { faults::Reset(); }

  // One capture into the folder; the error's box text, or empty when it worked.
  std::u16string Capture() {
    TCurrentDirectory cd(folder_.Path());
    name_.clear();
    try {
      CaptureScreenToFile(image_, [&](const std::u16string& n) { name_ = n; });
    } catch (...) {
      std::u16string text;
      rtl::HandleCurrentException([&](const rtl::Exception& e) { text = rtl::ErrorBoxText(e); });
      return text;
    }
    return u"";
  }
  // Every file in the folder is a complete picture.
  void ExpectOnlyCompletePictures() {
    for (const auto& f : folder_.Files()) {
      const std::string bytes = ReadFileBytes(folder_.File(f));
      ASSERT_GE(bytes.size(), TBitmapFileReader::kHeaders) << Utf8(f) << " is incomplete";
      EXPECT_EQ(TBitmapFileReader(bytes).DeclaredFileSize(), bytes.size()) << Utf8(f) << " is incomplete";
    }
  }
  // After a failure that came once: the next capture works, a complete file beside nothing else.
  void ExpectTheNextCaptureWorks() {
    faults::ClearFault();
    for (const auto& f : folder_.Files()) DeleteFileW(folder_.File(f).c_str());
    EXPECT_EQ(Capture(), u"");
    ASSERT_EQ(folder_.Files().size(), 1u);
    ExpectOnlyCompletePictures();
  }

  TTempFolder folder_;
  TImage image_;
  std::u16string name_;
};

// Each allocation of a capture, made to fail alone: the capture either completes or fails with no
// file left, before the file's creation as after it.
TEST_F(CaptureFaults, EveryAllocationEitherCompletesOrLeavesNoFile) {
  ASSERT_EQ(Capture(), u"");  // the capture bitmap made, as at every capture but the first
  unsigned failed = 0, k = 1;
  for (; k <= 200; ++k) {
    SCOPED_TRACE(testing::Message() << "allocation " << k);
    for (const auto& f : folder_.Files()) DeleteFileW(folder_.File(f).c_str());
    faults::Reset();
    faults::SetFault({"malloc", 0, k}, faults::TMode::Once);
    const std::u16string error = Capture();
    const unsigned failures = faults::Failures();
    faults::ClearFault();  // an allocation the capture did not reach would fail the test's own
    if (failures == 0) break;
    if (error.empty()) {
      ExpectOnlyCompletePictures();
    } else {
      EXPECT_EQ(error, u"Out of memory.");
      EXPECT_TRUE(folder_.Files().empty()) << Utf8(folder_.Files().front());
      ++failed;
    }
  }
  EXPECT_LT(k, 200u) << "the capture allocates without end";
  EXPECT_NE(failed, 0u) << "no allocation failed the capture";
  ExpectTheNextCaptureWorks();
}

// A write that fails: the file is removed, whether the failure comes at the first request or after
// the headers, and whether or not the removal by name would work.
TEST_F(CaptureFaults, AFailedWriteRemovesTheFile) {
  struct Case {
    const char* what;
    unsigned write;
    bool deleteFails;
  } cases[] = {
      {"the first write", 1, false},
      {"a write after the headers", 2, false},
      {"a write after the headers, and a removal by name that fails", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    faults::Reset();
    faults::SetFault({"WriteFile", 0, c.write}, faults::TMode::Lasting);
    if (c.deleteFails) faults::AddFault({"DeleteFileW", 0, 1}, faults::TMode::Once);
    EXPECT_EQ(Capture(), u"Stream write error.");
    EXPECT_FALSE(name_.empty());
    EXPECT_TRUE(folder_.Files().empty());
  }
  ExpectTheNextCaptureWorks();
}

// When the file cannot be removed at all, the box says so and names it; the file is then the
// only trace, and nothing else is left.
TEST_F(CaptureFaults, AFileThatCannotBeRemovedIsNamedAsIncomplete) {
  faults::SetFault({"WriteFile", 0, 2}, faults::TMode::Lasting);
  faults::AddFault({"SetFileInformationByHandle", 0, 1}, faults::TMode::Lasting);
  faults::AddFault({"DeleteFileW", 0, 1}, faults::TMode::Lasting);
  const std::u16string error = Capture();
  ASSERT_EQ(folder_.Files().size(), 1u);
  const std::u16string full = Narrow16(folder_.File(folder_.Files().front()));
  EXPECT_EQ(error, u"Stream write error.\nФайл «" + full + u"» записан не полностью, и удалить его не удалось.")
      << Utf8(error);
}

// A network share may report a write's failure only when the file is closed: the picture may not
// be there, so the close counts as the write.
TEST_F(CaptureFaults, AFailedCloseIsAFailedWrite) {
  ASSERT_EQ(Capture(), u"");
  for (const auto& f : folder_.Files()) DeleteFileW(folder_.File(f).c_str());
  faults::Reset();
  faults::SetLandmark({"CreateFileW", 0, 1});
  faults::SetFault({"CloseHandle", 0, 1}, faults::TMode::Once);
  EXPECT_EQ(Capture(), u"Stream write error.");
  EXPECT_EQ(faults::Failures(), 1u);
  EXPECT_TRUE(folder_.Files().empty());
  ExpectTheNextCaptureWorks();
}

TEST_F(CaptureFaults, AFileStreamWhoseCloseFailsRaisesAndCanBeDiscarded) {
  TCurrentDirectory cd(folder_.Path());
  auto file = TFileStream::CreateIfAbsent(u"closed.jpeg");
  ASSERT_NE(file, nullptr);
  rtl::WriteBuffer(*file, "all", 3);
  faults::SetFault({"CloseHandle", 0, 1}, faults::TMode::Once);
  ExpectThrows<rtl::EWriteError>([&] { file->Close(); }, u"Stream write error");
  EXPECT_TRUE(file->Discard());
  EXPECT_TRUE(folder_.Files().empty());
}

// Failures before the file: one error, nothing written, and the next capture as usual. A
// selection that failed is not kept: drawn on unselected, every later capture would be black.
TEST_F(CaptureFaults, AFailureBeforeTheFileLeavesNothingAndIsNotKept) {
  ASSERT_EQ(Capture(), u"");
  struct Case {
    const char* function;
    std::u16string error;
  } cases[] = {
      {"StretchBlt", u"Не удалось скопировать изображение экрана: " + SysErrorMessage(ERROR_ACCESS_DENIED) + u"."},
      {"SelectObject", SysErrorMessage(ERROR_INVALID_HANDLE) + u"."},
      {"GetSystemMetrics", std::u16string(ScreenSizeUnknownMessage) + u"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    for (const auto& f : folder_.Files()) DeleteFileW(folder_.File(f).c_str());
    image_.Picture.Clear();  // the selection is made anew with the bitmap
    faults::Reset();
    faults::SetFault({c.function, 0, 1}, faults::TMode::Once);
    EXPECT_EQ(Capture(), c.error) << Utf8(Capture());
    EXPECT_EQ(faults::Failures(), 1u);
    EXPECT_TRUE(folder_.Files().empty());
    ExpectTheNextCaptureWorks();
    const TBitmap* bitmap = image_.Picture.Bitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(GetCurrentObject(image_.Picture.Bitmap()->Canvas().Handle(), OBJ_BITMAP), bitmap->Handle())
        << "the capture drew into a canvas with no bitmap";
  }
}

// On a screen of 8 bits or less the capture bitmap holds the display's colours: a selection that
// fails before they are read raises, and the next bitmap has them.
TEST_F(CaptureFaults, TheColourTableIsReadOrTheBitmapIsNotMade) {
  const TBitmap probe(4, 4);
  ASSERT_LE(probe.BitCount(), 8) << "to be run on a screen of 8 bits or less";
  faults::SetLandmark({"CreateDIBSection", 0, 1});
  faults::SetFault({"SelectObject", 0, 1}, faults::TMode::Once);
  ExpectThrows<rtl::EOutOfResources>([] { TBitmap(4, 4); }, SysErrorMessage(ERROR_INVALID_HANDLE));
  EXPECT_EQ(faults::Failures(), 1u);
  const TBitmap made(4, 4);
  struct TStringStream : rtl::TStream {
    std::string bytes;
    std::size_t Write(const void* b, std::size_t n) override {
      bytes.append(static_cast<const char*>(b), n);
      return n;
    }
  } file;
  made.SaveToStream(file);
  const std::size_t table = TBitmapFileReader::ColourTableBytes(made.BitCount());
  ASSERT_GE(file.bytes.size(), TBitmapFileReader::kHeaders + table);
  EXPECT_NE(file.bytes.substr(TBitmapFileReader::kHeaders, table), std::string(table, '\0'))
      << "a colour table of black only";
}

}  // namespace
