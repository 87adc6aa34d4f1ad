#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "WinTestSupport.h"
#include "app/Capture.h"
#include "capture/CaptureName.h"
#include "rtl/Exceptions.h"
#include "rtl/Text.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

int ScreenDepth() {
  HDC dc = GetDC(nullptr);
  const int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(nullptr, dc);
  return depth;
}

// A colour for every pixel that every depth can show exactly: at 16 bits each channel has five
// significant bits; at 8 bits or less the colours are those of the standard palette.
COLORREF PatternColour(int x, int y, int depth) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  if (depth <= 8) {
    static const COLORREF standard[] = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                                        RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
                                        RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                                        RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
    return standard[h % 16];
  }
  int r = h & 0xFF, g = (h >> 8) & 0xFF, b = (h >> 16) & 0xFF;
  if (depth == 16) {
    auto five = [](int v) {
      v >>= 3;
      return (v << 3) | (v >> 2);
    };
    r = five(r), g = five(g), b = five(b);
  }
  return RGB(r, g, b);
}

// A window over the whole screen showing the pattern: the known picture that a capture must give.
class TPatternWindow {
public:
  TPatternWindow() {
    width_ = GetSystemMetrics(SM_CXSCREEN);
    height_ = GetSystemMetrics(SM_CYSCREEN);
    depth_ = ScreenDepth();
    pixels_.resize(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const COLORREF c = PatternColour(x, y, depth_);
        pixels_[static_cast<std::size_t>(y) * width_ + x] = GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
      }
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KdlPattern";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(WS_EX_TOPMOST, L"KdlPattern", L"pattern", WS_POPUP | WS_VISIBLE, 0, 0, width_, height_,
                              nullptr, nullptr, wc.hInstance, this);
  }
  ~TPatternWindow() { DestroyWindow(window_); }

  // Pumps messages until the screen shows the pattern at a set of probe points.
  bool WaitUntilShown() {
    return PumpUntil([&] { return OnScreen(); }, 20000);
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Depth() const { return depth_; }
  COLORREF At(int x, int y) const {
    const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * width_ + x];
    return RGB(p >> 16, (p >> 8) & 0xFF, p & 0xFF);
  }

private:
  bool OnScreen() const {
    HDC dc = GetDC(nullptr);
    bool all = true;
    for (auto [x, y] : {std::pair{0, 0}, {width_ - 1, height_ - 1}, {width_ / 2, height_ / 3}, {width_ - 1, 0}})
      all = all && SameAtDepth(GetPixel(dc, x, y), At(x, y));
    ReleaseDC(nullptr, dc);
    return all;
  }

  // A 5-6-5 display reads green back with its sixth bit; five bits per channel are what counts.
  bool SameAtDepth(COLORREF a, COLORREF b) const { return depth_ == 16 ? (a & 0xF8F8F8) == (b & 0xF8F8F8) : a == b; }

  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NCCREATE)
      SetWindowLongPtrW(w, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<TPatternWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (m == WM_PAINT && self) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = self->width_;
      bi.bmiHeader.biHeight = -self->height_;
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      SetDIBitsToDevice(dc, 0, 0, self->width_, self->height_, 0, 0, 0, self->height_, self->pixels_.data(), &bi,
                        DIB_RGB_COLORS);
      EndPaint(w, &ps);
      return 0;
    }
    if (m == WM_ERASEBKGND) return 1;
    return DefWindowProcW(w, m, wp, lp);
  }

  HWND window_ = nullptr;
  int width_ = 0, height_ = 0, depth_ = 0;
  std::vector<std::uint32_t> pixels_;
};

struct TCaptured {
  std::u16string name;
  std::string bytes;
};

TCaptured CaptureInto(const TTempFolder& folder, TImage& image) {
  TCurrentDirectory cd(folder.Path());
  TCaptured result;
  CaptureScreenToFile(image, [&](const std::u16string& n) { result.name = n; });
  result.bytes = ReadFileBytes(folder.File(Wide(result.name)));
  return result;
}

void ExpectPicture(const std::string& f, const TPatternWindow& screen) {
  const int w = screen.Width(), h = screen.Height(), d = screen.Depth();
  ASSERT_GE(f.size(), 54u);
  ASSERT_EQ(f.substr(0, 2), "BM");
  EXPECT_EQ(U32(f, 18), static_cast<std::uint32_t>(w));
  EXPECT_EQ(U32(f, 22), static_cast<std::uint32_t>(h));
  EXPECT_EQ(U16(f, 28), d);
  const TBitmapFileReader file(f);
  EXPECT_EQ(file.Compression(), 0u);
  const std::size_t stride = TBitmapFileReader::Stride(w, d);
  const std::size_t table = TBitmapFileReader::ColourTableBytes(d);
  EXPECT_EQ(file.PixelOffset(), TBitmapFileReader::kHeaders + table);
  EXPECT_EQ(file.ImageSize(), stride * h);
  ASSERT_EQ(f.size(), TBitmapFileReader::FileSize(w, h, d));
  EXPECT_EQ(file.DeclaredFileSize(), f.size());

  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (file.Pixel(x, y) != screen.At(x, y) && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": file " << std::hex << file.Pixel(x, y) << ", screen "
                      << screen.At(x, y);
  EXPECT_EQ(wrong, 0);

  // The bytes between a row's last pixel and the end of its stride are zero.
  const std::size_t used = TBitmapFileReader::UsedBytes(w, d);
  for (int row = 0; row < h && used < stride; ++row)
    for (std::size_t at = used; at < stride; ++at) ASSERT_EQ(f[file.RowAt(row) + at], 0) << "row " << row;
}

}  // namespace

TEST(ScreenCompare, CaptureIsTheScreenPixelForPixel) {
  TPatternWindow screen;
  ASSERT_TRUE(screen.WaitUntilShown()) << "the pattern never reached the screen";
  TTempFolder folder;
  TImage image;
  const TCaptured first = CaptureInto(folder, image);
  std::printf("captured %dx%d at %d bits into %s (%zu bytes)\n", screen.Width(), screen.Height(), screen.Depth(),
              Utf8(first.name).c_str(), first.bytes.size());
  EXPECT_EQ(image.Width, screen.Width());
  EXPECT_EQ(image.Height, screen.Height());
  ExpectPicture(first.bytes, screen);

  // The second capture reuses the capture bitmap and gives the same picture.
  const TBitmap* bitmap = image.Picture.Bitmap();
  const TCaptured second = CaptureInto(folder, image);
  EXPECT_EQ(image.Picture.Bitmap(), bitmap);
  EXPECT_EQ(second.bytes, first.bytes);
}

TEST(Capture, BitmapOfAnotherSizeIsMadeAnewAtTheScreensSize) {
  TPatternWindow screen;
  ASSERT_TRUE(screen.WaitUntilShown());
  TTempFolder folder;
  TImage image;
  image.Width = 100;
  image.Height = 50;
  image.Canvas();  // a capture bitmap from an earlier screen size
  const TCaptured c = CaptureInto(folder, image);
  EXPECT_EQ(image.Width, screen.Width());
  EXPECT_EQ(image.Height, screen.Height());
  EXPECT_EQ(image.Picture.Bitmap()->Width(), screen.Width());
  ExpectPicture(c.bytes, screen);
}

namespace {
// The system gives no device context for a window that is gone, as it may give none for the screen.
TWindowDC NoScreenDC() {
  static const HWND gone = [] {
    HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(w);
    return w;
  }();
  return TWindowDC(gone);
}
}  // namespace

// At the first capture and after a change of screen size the capture bitmap is still to be made:
// without the screen's device context it is not, and the error is the canvas's, as at any other.
TEST(Capture, NoDeviceContextForTheScreenIsTheCanvasRefusal) {
  ASSERT_FALSE(NoScreenDC()) << "the system gave a device context for a window that is gone";
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    const char* what;
    int width, height;
    bool keepsBitmap;
  } cases[] = {
      {"the first capture", 0, 0, false},
      {"a capture bitmap of the screen's size", w, h, true},
      {"a capture bitmap of an earlier screen size", 100, 50, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    TCurrentDirectory cd(folder.Path());
    TImage image;
    if (c.width != 0) {
      image.Width = c.width;
      image.Height = c.height;
      image.Canvas();
    }
    const TBitmap* before = image.Picture.Bitmap();
    std::u16string name;
    ExpectThrows<rtl::EInvalidOperation>(
        [&] {
          CaptureScreenToFile(
              image, [&](const std::u16string& n) { name = n; }, &NoScreenDC);
        },
        u"Canvas does not allow drawing", "captured without the screen's device context");
    EXPECT_EQ(image.Picture.Bitmap(), c.keepsBitmap ? before : nullptr) << "a capture bitmap from elsewhere";
    EXPECT_TRUE(name.empty()) << Utf8(name);
    EXPECT_TRUE(folder.Files().empty());
  }
}

TEST(Capture, TakenNameGetsANumberAndNothingIsReplaced) {
  TTempFolder folder;
  // Occupy the names of this second and the next few, so the capture meets a taken name.
  std::vector<std::wstring> occupied;
  SYSTEMTIME st;
  GetLocalTime(&st);
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  for (int s = 0; s < 4; ++s) {
    ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
    t.QuadPart += static_cast<ULONGLONG>(s) * 10000000ULL;
    FILETIME later{t.LowPart, t.HighPart};
    SYSTEMTIME ls;
    FileTimeToSystemTime(&later, &ls);
    const rtl::TMoment m{ls.wYear, ls.wMonth, ls.wDay, ls.wHour, ls.wMinute, ls.wSecond, 0};
    occupied.push_back(Wide(capture::CaptureFileName(m, FormatSettings())));
    ASSERT_TRUE(WriteFileBytes(folder.File(occupied.back()), "keep me"));
  }
  TImage image;
  const TCaptured c = CaptureInto(folder, image);
  bool numbered = false;
  for (const auto& o : occupied) numbered = numbered || c.name == capture::NumberedFileName(Narrow16(o), 2);
  EXPECT_TRUE(numbered) << Utf8(c.name);
  EXPECT_EQ(c.bytes.substr(0, 2), "BM");
  for (const auto& o : occupied) EXPECT_EQ(ReadFileBytes(folder.File(o)), "keep me");

  // Within one second the next capture takes the next number; one that has crossed into a later
  // second takes that second's first free one.
  TCaptured again = CaptureInto(folder, image);
  bool next = false;
  for (const auto& o : occupied) {
    const std::u16string name = Narrow16(o);
    next = next || again.name == capture::NumberedFileName(name, c.name == capture::NumberedFileName(name, 2) ? 3 : 2);
  }
  EXPECT_TRUE(next) << Utf8(again.name) << " after " << Utf8(c.name);
  EXPECT_EQ(folder.Files().size(), occupied.size() + 2);
}

namespace {

// The moment every capture of a test takes: one second, again and again, as for a burst of
// captures within it, for two programs capturing together, or for the hour a clock set back gives
// a second time.
const rtl::TMoment kSecond{2013, 1, 28, 2, 30, 15, 0};
rtl::TMoment FixedSecond() { return kSecond; }

std::u16string NameOfTheSecond(int n = 1) {
  return capture::NumberedFileName(capture::CaptureFileName(kSecond, FormatSettings()), n);
}

// Captures into the current folder at the fixed second; the name it was saved (or meant to be
// saved) under.
std::u16string CaptureAtTheSecond(TImage& image) {
  std::u16string name;
  CaptureScreenToFile(
      image, [&](const std::u16string& n) { name = n; }, &WholeScreenDC, &FixedSecond);
  return name;
}

std::size_t ScreenFileSize() {
  return TBitmapFileReader::FileSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), ScreenDepth());
}

// A whole bitmap file of the screen: as long as its header says and as a picture of it must be.
void ExpectCompleteFile(const std::string& f) {
  ASSERT_GE(f.size(), 54u);
  EXPECT_EQ(f.substr(0, 2), "BM");
  EXPECT_EQ(U32(f, 2), f.size());
  EXPECT_EQ(f.size(), ScreenFileSize());
}

}  // namespace

// The clock set back an hour gives the names of that hour a second time: each capture is numbered
// past the pictures of the first time through, which stay as they were; a gap in the numbers is
// filled, and nothing that exists is ever opened.
TEST(Capture, ClockSetBackNumbersTheRepeatedHourAndKeepsTheFirst) {
  struct Case {
    std::vector<int> existing;
    int expected;
  } cases[] = {
      {{1}, 2},
      {{1, 2}, 3},
      {{2}, 1},
      {{1, 3}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "first time through: " << c.existing.size() << " pictures");
    TTempFolder folder;
    TCurrentDirectory cd(folder.Path());
    for (int n : c.existing)
      ASSERT_TRUE(WriteFileBytes(folder.File(Wide(NameOfTheSecond(n))), "first time " + std::to_string(n)));
    TImage image;
    const std::u16string name = CaptureAtTheSecond(image);
    EXPECT_EQ(name, NameOfTheSecond(c.expected)) << Utf8(name);
    ExpectCompleteFile(ReadFileBytes(folder.File(Wide(name))));
    for (int n : c.existing)
      EXPECT_EQ(ReadFileBytes(folder.File(Wide(NameOfTheSecond(n)))), "first time " + std::to_string(n));
    EXPECT_EQ(folder.Files().size(), c.existing.size() + 1);
  }
}

// Every numbered name of one second taken: one error that names the file and says why, and not
// one of the files that were there is touched, nor any other made.
TEST(Capture, EveryNumberedNameTakenIsOneErrorThatChangesNothing) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  for (int n = 1; n <= capture::MaxNumberedNames; ++n)
    ASSERT_TRUE(WriteFileBytes(folder.File(Wide(NameOfTheSecond(n))), "")) << n;
  TImage image;
  std::u16string kept;
  const std::u16string reason =
      u"Это имя и все его номера до (" + rtl::IntToStr(capture::MaxNumberedNames) + u") уже заняты";
  ExpectThrows<rtl::EFCreateError>(
      [&] {
        CaptureScreenToFile(
            image, [&](const std::u16string& n) { kept = n; }, &WholeScreenDC, &FixedSecond);
      },
      u"Cannot create file \"" + Narrow16(folder.File(Wide(NameOfTheSecond()))) + u"\". " + reason,
      "saved with every name taken");
  EXPECT_EQ(kept, NameOfTheSecond());
  // The folder's listing tells each file's size without opening 10000 files once more.
  std::size_t files = 0;
  int written = 0;
  const auto listed = ListFiles(folder.File(L"*"));
  ASSERT_TRUE(listed);
  for (const auto& fd : *listed) {
    ++files;
    if ((fd.nFileSizeLow != 0 || fd.nFileSizeHigh != 0) && ++written <= 3)
      ADD_FAILURE() << Utf8(fd.cFileName) << " was written";
  }
  EXPECT_EQ(files, static_cast<std::size_t>(capture::MaxNumberedNames));
  EXPECT_EQ(written, 0);
}

// Two copies of the program capturing into one folder within the same second race for each name;
// CREATE_NEW gives each name to one of them only, so every picture is kept, complete, under a name
// of its own: as many files as captures, numbered without a gap.
TEST(Capture, RacingCapturesWithinOneSecondKeepEveryPicture) {
  constexpr int kThreads = 2, kRounds = 8;
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  std::atomic<int> arrived{0};
  std::vector<std::u16string> names[kThreads];
  std::string errors[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      TImage image;
      for (int round = 0; round < kRounds; ++round) {
        // Every round starts together, so that both copies ask for the same name.
        ++arrived;
        while (arrived.load() < (round + 1) * kThreads) std::this_thread::yield();
        try {
          names[t].push_back(CaptureAtTheSecond(image));
        } catch (const rtl::Exception& e) {
          errors[t] += Utf8(e.Message()) + "\n";
        }
      }
    });
  for (auto& thread : threads) thread.join();
  std::set<std::u16string> all;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(errors[t], "") << "thread " << t;
    all.insert(names[t].begin(), names[t].end());
  }
  std::set<std::u16string> expected;
  for (int n = 1; n <= kThreads * kRounds; ++n) expected.insert(NameOfTheSecond(n));
  EXPECT_EQ(all, expected);
  EXPECT_EQ(folder.Files().size(), expected.size());
  for (const auto& name : expected) {
    SCOPED_TRACE(Utf8(name));
    ExpectCompleteFile(ReadFileBytes(folder.File(Wide(name))));
  }
}

// A current folder so deep that the capture's full name does not fit MAX_PATH: Windows refuses
// such a name and so does the capture, also under Wine, naming the file; nothing is written, and a
// picture that was there stays.
TEST(Capture, FullNameLongerThanMaxPathIsRefusedNamingTheFile) {
  struct Case {
    const char* what;
    bool plainTaken;
  } cases[] = {
      {"the name one character too long", false},
      {"the name fits, its number does not", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    const std::size_t plain = NameOfTheSecond().size();
    // MAX_PATH - 1 characters fit: one more does not, nor do the 4 of " (2)".
    TDeepFolder deep(folder.Path(), (c.plainTaken ? MAX_PATH - 1 : MAX_PATH) - 1 - plain);
    TCurrentDirectory cd(deep.Path());
    const std::wstring taken = deep.Path() + L"\\" + Wide(NameOfTheSecond());
    if (c.plainTaken) {
      ASSERT_TRUE(WriteFileBytes(taken, "kept")) << "no file of " << taken.size() << " characters";
    }
    const std::u16string refused = NameOfTheSecond(c.plainTaken ? 2 : 1);
    TImage image;
    std::u16string kept;
    ExpectThrows<rtl::EFCreateError>(
        [&] {
          CaptureScreenToFile(
              image, [&](const std::u16string& n) { kept = n; }, &WholeScreenDC, &FixedSecond);
        },
        u"Cannot create file \"" + Narrow16(deep.Path()) + u"\\" + refused + u"\". " +
            SysErrorMessage(ERROR_FILENAME_EXCED_RANGE),
        "saved under a full name of " + std::to_string(deep.Path().size() + 1 + refused.size()) + " characters");
    EXPECT_EQ(kept, NameOfTheSecond());
    EXPECT_EQ(ReadFileBytes(taken), c.plainTaken ? "kept" : "");
    EXPECT_EQ(FileNames(deep.Path() + L"\\*.jpeg").size(), c.plainTaken ? 1u : 0u);
  }
}

TEST(Capture, SavesIntoTheCurrentFolderUnderTheSettingsName) {
  TTempFolder folder;
  TImage image;
  const rtl::TMoment before = Now();
  const TCaptured c = CaptureInto(folder, image);
  const rtl::TMoment after = Now();
  EXPECT_TRUE(c.name == capture::CaptureFileName(before, FormatSettings()) ||
              c.name == capture::CaptureFileName(after, FormatSettings()))
      << Utf8(c.name);
  EXPECT_EQ(c.name.find_first_of(u"\\/:"), std::u16string::npos);
  ASSERT_EQ(folder.Files().size(), 1u);
  EXPECT_EQ(folder.Files()[0], Wide(c.name));
}

namespace {
std::wstring TestDir() {
  const char* dir = std::getenv("KDL_TEST_DIR");
  return dir ? std::wstring(dir, dir + std::strlen(dir)) : std::wstring();
}

// The first picture in `dir`, or nothing.
std::wstring AnyPictureIn(const std::wstring& dir) {
  const std::vector<std::wstring> names = FileNames(dir + L"\\*.jpeg");
  return names.empty() ? std::wstring() : names.front();
}
}  // namespace

// Run by with-mounts: KDL_TEST_DIR is a read-only folder.
TEST(ReadOnlyFolder, CaptureReportsTheFullPathAndLeavesNothing) {
  const std::wstring dir = TestDir();
  ASSERT_FALSE(dir.empty()) << "KDL_TEST_DIR is not set";
  TCurrentDirectory cd(dir);
  TImage image;
  std::u16string name;
  try {
    CaptureScreenToFile(image, [&](const std::u16string& n) { name = n; });
    FAIL() << "saved into a read-only folder";
  } catch (const rtl::EFCreateError& e) {
    ASSERT_FALSE(name.empty());
    const std::u16string prefix = u"Cannot create file \"" + Narrow16(dir) + u"\\" + name + u"\". ";
    EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix) << Utf8(e.Message());
    EXPECT_GT(e.Message().size(), prefix.size());
  }
  EXPECT_EQ(AnyPictureIn(dir), L"") << "created a file";
}

// Run by with-mounts: KDL_TEST_DIR holds 1 MiB, far less than a picture of the screen.
TEST(FullDisk, FailedWriteRemovesTheIncompleteFile) {
  const std::wstring dir = TestDir();
  ASSERT_FALSE(dir.empty()) << "KDL_TEST_DIR is not set";
  TCurrentDirectory cd(dir);
  TImage image;
  std::u16string name;
  ExpectThrows<rtl::EWriteError>([&] { CaptureScreenToFile(image, [&](const std::u16string& n) { name = n; }); },
                                 u"Stream write error", "a whole picture fitted into 1 MiB");
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(AnyPictureIn(dir), L"") << "left an incomplete file behind";
}
