// The icon Windows shows for the program file (Explorer, a shortcut to icon 0, the list of installed
// programs) is its first icon group: it must be MAINICON's camera, not the main window's 16-pixel one,
// which stays the one the main window's description names. Compared with the icon files the groups are
// made from: KDL_PROGRAM names the built program, KDL_RESOURCES the folder of those files.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "rtl/Description.h"
#include "rtl/Text.h"
#include "vcl/Handles.h"

using vcl::TGdiObject;
using vcl::TIconHandle;
using vcl::TWindowDC;

namespace {

// A Unix path from the environment, as Wine's drive Z: shows it.
std::wstring PathFromEnvironment(const char* name) {
  const char* path = std::getenv(name);
  if (!path || !*path) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path, -1, w.data(), n);
  for (auto& c : w)
    if (c == L'/') c = L'\\';
  return L"Z:" + w;
}

// One of an icon's two bitmaps as 32-bit top-down pixels (blue, green, red, alpha).
struct TPixels {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Bits;
};

TPixels Read(HBITMAP bitmap) {
  TPixels p;
  BITMAP bm{};
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return p;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = -bm.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> bits(static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight));
  TWindowDC screen(nullptr);
  if (GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(bm.bmHeight), bits.data(), &info, DIB_RGB_COLORS) !=
      bm.bmHeight)
    return p;
  p.Width = bm.bmWidth;
  p.Height = bm.bmHeight;
  p.Bits = std::move(bits);
  return p;
}

struct TIconPixels {
  TPixels Colour;
  TPixels Mask;
};

TIconPixels Read(HICON icon) {
  ICONINFO ii{};
  if (!icon || !GetIconInfo(icon, &ii)) return {};
  TGdiObject<HBITMAP> colour(ii.hbmColor);
  TGdiObject<HBITMAP> mask(ii.hbmMask);
  return {Read(colour.Get()), Read(mask.Get())};
}

// Empty when the two agree; otherwise how many pixels differ and where the first one is.
std::string Difference(const TPixels& got, const TPixels& want) {
  if (got.Width != want.Width || got.Height != want.Height)
    return "size " + std::to_string(got.Width) + "x" + std::to_string(got.Height) + ", expected " +
           std::to_string(want.Width) + "x" + std::to_string(want.Height);
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < got.Bits.size(); ++i)
    if (got.Bits[i] != want.Bits[i] && differ++ == 0) first = i;
  if (!differ) return {};
  char at[96];
  std::snprintf(at, sizeof at, " (first at %zu,%zu: %08lX, expected %08lX)", first % static_cast<size_t>(got.Width),
                first / static_cast<size_t>(got.Width), static_cast<unsigned long>(got.Bits[first]),
                static_cast<unsigned long>(want.Bits[first]));
  return std::to_string(differ) + " of " + std::to_string(got.Bits.size()) + " pixels differ" + at;
}

struct TSizeCase {
  const char* Name;
  int Metric;  // the system's size for this kind of icon, the one ExtractIconEx makes
  int Pixels;  // what that size is on the tests' 96-dpi screen
};

void PrintTo(const TSizeCase& c, std::ostream* out) { *out << c.Name << " (" << c.Pixels << " px)"; }

class ProgramIcon : public testing::TestWithParam<TSizeCase> {};

TEST_P(ProgramIcon, FirstIconGroupIsMainicon) {
  const TSizeCase& c = GetParam();
  const std::wstring program = PathFromEnvironment("KDL_PROGRAM");
  const std::wstring resources = PathFromEnvironment("KDL_RESOURCES");
  ASSERT_FALSE(program.empty()) << "KDL_PROGRAM is not set";
  ASSERT_FALSE(resources.empty()) << "KDL_RESOURCES is not set";
  const std::wstring file = resources + L"\\MAINICON.ico";
  const int size = GetSystemMetrics(c.Metric);
  // At 32 MAINICON has an image of its own; at 16 both sides scale the same images down.
  ASSERT_EQ(size, c.Pixels) << "the system's " << c.Name << " icon size";

  HICON large = nullptr, small = nullptr;
  // How the two pictures of one icon are counted is not the same everywhere: the handles tell.
  const UINT extracted = ExtractIconExW(program.c_str(), 0, &large, &small, 1);
  TIconHandle largeIcon(large), smallIcon(small);
  ASSERT_NE(extracted, UINT_MAX) << "cannot read the program file, error " << GetLastError();
  ASSERT_TRUE(largeIcon && smallIcon) << "no icon 0 in the program file";
  TIconHandle expected(static_cast<HICON>(LoadImageW(nullptr, file.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE)));
  ASSERT_TRUE(expected) << "cannot load the icon file";

  const TIconPixels got = Read(c.Metric == SM_CXICON ? largeIcon.Get() : smallIcon.Get());
  const TIconPixels want = Read(expected.Get());
  ASSERT_EQ(want.Colour.Width, size) << "the icon file's picture at " << size << " pixels";
  ASSERT_FALSE(got.Colour.Bits.empty()) << "the program's icon 0 has no colour bitmap";
  EXPECT_EQ(Difference(got.Colour, want.Colour), "") << "colour and alpha of icon 0 at " << size << " pixels";
  EXPECT_EQ(Difference(got.Mask, want.Mask), "") << "mask of icon 0 at " << size << " pixels";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProgramIcon,
                         testing::Values(TSizeCase{"large", SM_CXICON, 32}, TSizeCase{"small", SM_CXSMICON, 16}),
                         [](const testing::TestParamInfo<TSizeCase>& c) { return std::string(c.param.Name); });

// The program file's resources, read without running it.
class TResourceModule {
public:
  explicit TResourceModule(const std::wstring& path)
      : module_(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  TResourceModule(const TResourceModule&) = delete;
  TResourceModule& operator=(const TResourceModule&) = delete;
  ~TResourceModule() {
    if (module_) FreeLibrary(module_);
  }
  HMODULE Get() const noexcept { return module_; }

private:
  HMODULE module_;
};

// The main window loads the icon its description names at the small icon size, as Forms does.
TEST(MainWindowIcon, IsTheSmallCameraItsDescriptionNames) {
  const std::wstring program = PathFromEnvironment("KDL_PROGRAM");
  const std::wstring resources = PathFromEnvironment("KDL_RESOURCES");
  ASSERT_FALSE(program.empty()) << "KDL_PROGRAM is not set";
  ASSERT_FALSE(resources.empty()) << "KDL_RESOURCES is not set";
  TResourceModule module(program);
  ASSERT_TRUE(module.Get()) << "cannot read the program file, error " << GetLastError();

  HRSRC info = FindResourceW(module.Get(), L"TFORM2", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL data = info ? LoadResource(module.Get(), info) : nullptr;
  const void* bytes = data ? LockResource(data) : nullptr;
  ASSERT_TRUE(bytes) << "no description TFORM2";
  const rtl::TDescription form = rtl::ParseDescription(
      rtl::Utf8ToUtf16(std::string_view(static_cast<const char*>(bytes), SizeofResource(module.Get(), info))),
      u"TFORM2");
  std::u16string name;
  for (const auto& [property, value] : form.Properties)
    if (property == u"Icon") name = value.Text;
  ASSERT_FALSE(name.empty()) << "the main window's description names no icon";

  const int size = GetSystemMetrics(SM_CXSMICON);
  TIconHandle icon(static_cast<HICON>(
      LoadImageW(module.Get(), reinterpret_cast<const wchar_t*>(name.c_str()), IMAGE_ICON, size, size, 0)));
  ASSERT_TRUE(icon) << "the program file has no icon " << rtl::Utf16ToUtf8(name);
  const std::wstring file = resources + L"\\camera16.ico";
  TIconHandle expected(static_cast<HICON>(LoadImageW(nullptr, file.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE)));
  ASSERT_TRUE(expected) << "cannot load the icon file";
  const TIconPixels got = Read(icon.Get());
  const TIconPixels want = Read(expected.Get());
  ASSERT_FALSE(want.Colour.Bits.empty());
  EXPECT_EQ(Difference(got.Colour, want.Colour), "") << "colour of " << rtl::Utf16ToUtf8(name);
  EXPECT_EQ(Difference(got.Mask, want.Mask), "") << "mask of " << rtl::Utf16ToUtf8(name);
}

}  // namespace
