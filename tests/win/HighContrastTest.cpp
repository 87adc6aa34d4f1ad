// Both windows in High Contrast and out of it, built from the program's own descriptions. Wine
// always says High Contrast is off, so the class library's own question is answered here through
// its import (ImportPatch.h); the theme's colours come from the session (KDL_SYSCOLORS, run once
// with High Contrast Black's and once with White's). Every text against its background at 7:1 or
// more with it on; the pictures as they are; the designed colours with it off; a switch while the
// windows are up repaints them at once.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ImportPatch.h"
#include "WinTestSupport.h"
#include "app/Кадрилон2.h"
#include "app/опр.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Pictures.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

using namespace vcl;

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

bool highContrast = false;
decltype(&SystemParametersInfoW) systemParametersInfo = nullptr;

BOOL WINAPI AnsweredSystemParametersInfo(UINT action, UINT param, PVOID data, UINT update) {
  if (action == SPI_GETHIGHCONTRAST && data) {
    auto* contrast = static_cast<HIGHCONTRASTW*>(data);
    contrast->dwFlags = HCF_AVAILABLE | (highContrast ? HCF_HIGHCONTRASTON : 0);
    contrast->lpszDefaultScheme = nullptr;
    return TRUE;
  }
  return systemParametersInfo(action, param, data, update);
}

double Luminance(COLORREF c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
}

double Contrast(COLORREF a, COLORREF b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Hex(COLORREF c) {
  char s[8];
  wsprintfA(s, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return s;
}

// What the screen shows of a window's client area, children included.
class TShot {
public:
  explicit TShot(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT client;
    GetClientRect(window, &client);
    width_ = client.right;
    height_ = client.bottom;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::uint32_t* bits = nullptr;
    bitmap_ = TGdiObject<HBITMAP>(TopDownSection(width_, height_, bits));
    bits_ = bits;
    TWindowDC screen(nullptr);
    TMemoryDC dc(CreateCompatibleDC(screen.Get()));
    TSelection selected(dc.Get(), bitmap_.Get());
    BitBlt(dc.Get(), 0, 0, width_, height_, screen.Get(), origin.x, origin.y, SRCCOPY);
    GdiFlush();
  }
  COLORREF At(int x, int y) const {
    const std::uint32_t p = bits_[static_cast<std::size_t>(y) * width_ + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The commonest colour in the rectangle other than `background`: a text's own ink.
  COLORREF Ink(const RECT& r, COLORREF background, int* count = nullptr) const {
    std::map<COLORREF, int> seen;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, height_); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, width_); ++x)
        if (At(x, y) != background) ++seen[At(x, y)];
    COLORREF best = background;
    int most = 0;
    for (const auto& [colour, n] : seen)
      if (n > most) best = colour, most = n;
    if (count) *count = most;
    return best;
  }
  // A BMP file of it, for a person to look at.
  void Save(const std::string& name) const {
    const char* folder = std::getenv("KDL_SCREENSHOTS");
    if (!folder) return;
    std::string path = "Z:";
    for (const char* p = folder; *p; ++p) path += *p == '/' ? '\\' : *p;
    CreateDirectoryA(path.c_str(), nullptr);
    path += "\\" + name + ".bmp";
    const std::uint32_t pixels = static_cast<std::uint32_t>(width_) * height_ * 4;
    std::string file(54, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, 54 + pixels);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width_));
    put32(22, static_cast<std::uint32_t>(-height_));  // rows top-down
    file[26] = 1, file[28] = 32;
    put32(34, pixels);
    // Opaque: the screen's fourth byte means nothing, and a viewer would take it for alpha.
    std::vector<std::uint32_t> opaque(bits_, bits_ + static_cast<std::size_t>(width_) * height_);
    for (auto& p : opaque) p |= 0xFF000000u;
    file.append(reinterpret_cast<const char*>(opaque.data()), pixels);
    WriteFileBytes(std::wstring(path.begin(), path.end()), file);
  }

private:
  int width_ = 0, height_ = 0;
  TGdiObject<HBITMAP> bitmap_;
  const std::uint32_t* bits_ = nullptr;
};

RECT Bounds(const TControl& c) { return RECT{c.Left, c.Top, c.Left + c.Width, c.Top + c.Height}; }

std::vector<TControl*> Shown(TForm& form) {
  std::vector<TControl*> shown;
  for (const auto& component : form.Components())
    if (auto* c = dynamic_cast<TControl*>(component.get()); c && c->Visible()) shown.push_back(c);
  return shown;
}

// What of a picture is its own: inside its control, its picture and the client area, and under no
// control drawn after it.
bool PicturePixel(TForm& form, const TImage& image, int x, int y) {
  const TGraphic* g = image.Picture.Graphic();
  if (!g || x < image.Left || y < image.Top || x >= image.Left + std::min(image.Width, g->Width()) ||
      y >= image.Top + std::min(image.Height, g->Height()))
    return false;
  bool after = false;
  for (TControl* c : Shown(form)) {
    if (c == &image) {
      after = true;
      continue;
    }
    const RECT r = Bounds(*c);
    const POINT p{x, y};
    if ((after || c->Windowed()) && PtInRect(&r, p)) return false;
  }
  return true;
}

std::string ThemeName() { return GetSysColor(COLOR_WINDOW) == RGB(0, 0, 0) ? "hc-black" : "hc-white"; }

class HighContrast : public testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    systemParametersInfo = &SystemParametersInfoW;
    patch = std::make_unique<TImportPatch>("user32.dll", "SystemParametersInfoW",
                                           reinterpret_cast<void*>(&AnsweredSystemParametersInfo));
    ASSERT_TRUE(patch->Patched()) << "the test does not import SystemParametersInfoW";
    systemParametersInfo = reinterpret_cast<decltype(&SystemParametersInfoW)>(patch->Original());
    highContrast = false;
  }
  void TearDown() override {
    highContrast = false;
    patch.reset();
  }
  std::unique_ptr<TImportPatch> patch;
};

// Every text of `form` in the theme's pair, at 7:1 or more; every picture as it is without High
// Contrast; a bare spot of the window in the theme's window colour.
void ExpectThemesPairs(TForm& form, const char* window, POINT bare) {
  SCOPED_TRACE(window);
  const TShot designed(form.Handle());
  designed.Save(ThemeName() + "-off-" + window);
  highContrast = true;
  const TShot shot(form.Handle());
  shot.Save(ThemeName() + "-" + window);
  const COLORREF background = GetSysColor(COLOR_WINDOW);
  EXPECT_EQ(Hex(shot.At(bare.x, bare.y)), Hex(background)) << "the window's background";
  for (TControl* c : Shown(form)) {
    SCOPED_TRACE(Utf8(c->Name));
    if (auto* label = dynamic_cast<TLabel*>(c)) {
      const COLORREF want = GetSysColor(label->OnClick ? COLOR_HOTLIGHT : COLOR_WINDOWTEXT);
      int inked = 0;
      const COLORREF ink = shot.Ink(Bounds(*label), background, &inked);
      EXPECT_GT(inked, 10) << "no text drawn";
      EXPECT_EQ(Hex(ink), Hex(want));
      const double contrast = Contrast(ink, background);
      EXPECT_GE(contrast, 7.0) << Hex(ink) << " on " << Hex(background);
      std::printf("%s %s: %s on %s, %.2f:1\n", window, Utf8(label->Name).c_str(), Hex(ink).c_str(),
                  Hex(background).c_str(), contrast);
    } else if (auto* image = dynamic_cast<TImage*>(c)) {
      int same = 0, own = 0;
      for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
          if (PicturePixel(form, *image, x, y)) {
            ++own;
            same += shot.At(x, y) == designed.At(x, y);
          }
      EXPECT_GT(own, 0);
      EXPECT_EQ(same, own) << "the picture changed";
    } else if (auto* edit = dynamic_cast<TEdit*>(c)) {
      edit->SetText(u"12");
      const TShot typed(form.Handle());
      RECT inside = Bounds(*edit);
      InflateRect(&inside, -3, -3);
      EXPECT_EQ(Hex(typed.At(inside.right - 2, inside.top + 1)), Hex(background)) << "the box's background";
      const COLORREF ink = typed.Ink(inside, background);
      EXPECT_EQ(Hex(ink), Hex(GetSysColor(COLOR_WINDOWTEXT))) << "the box's text";
      EXPECT_GE(Contrast(ink, background), 7.0);
      edit->SetText(u"");
    }
  }
  highContrast = false;
  // Off again: as designed, pixel for pixel.
  const TShot again(form.Handle());
  int differ = 0;
  for (int y = 0; y < again.Height(); ++y)
    for (int x = 0; x < again.Width(); ++x) differ += again.At(x, y) != designed.At(x, y);
  EXPECT_EQ(differ, 0) << "pixels not as designed with High Contrast off";
}

TEST_F(HighContrast, TheMainWindowDrawsWithTheThemesPairs) {
  TForm2 form;
  form.Create();
  form.ShowWithCommand(SW_SHOWNORMAL);
  ExpectThemesPairs(form, "main", POINT{200, 50});
}

TEST_F(HighContrast, TheAboutWindowDrawsWithTheThemesPairs) {
  TForm6 form;
  form.Create();
  form.ShowWithCommand(SW_SHOWNORMAL);
  ExpectThemesPairs(form, "about", POINT{300, 300});
}

// Off, the colours are the description's: the background the window-text colour, the texts the
// highlight colour, whatever the theme.
TEST_F(HighContrast, OffTheWindowsKeepTheirDesignedColours) {
  TForm2 form;
  form.Create();
  form.ShowWithCommand(SW_SHOWNORMAL);
  const TShot shot(form.Handle());
  const COLORREF background = GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_EQ(Hex(shot.At(200, 50)), Hex(background));
  EXPECT_EQ(Hex(shot.Ink(Bounds(*form.Label1), background)), Hex(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(Hex(shot.Ink(Bounds(*form.Label4), background)), Hex(GetSysColor(COLOR_HIGHLIGHT)));
}

TEST_F(HighContrast, ASwitchWhileTheWindowIsUpRepaintsItAtOnce) {
  TForm2 form;
  form.Create();
  form.ShowWithCommand(SW_SHOWNORMAL);
  const struct {
    const char* what;
    UINT message;
    WPARAM wParam;
    bool repaints;
  } cases[] = {
      {"WM_SETTINGCHANGE SPI_SETHIGHCONTRAST", WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, true},
      {"WM_SYSCOLORCHANGE", WM_SYSCOLORCHANGE, 0, true},
      {"WM_THEMECHANGED", WM_THEMECHANGED, 0, true},
      {"WM_SETTINGCHANGE of another setting", WM_SETTINGCHANGE, SPI_SETWORKAREA, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool on : {true, false}) {
      UpdateWindow(form.Handle());
      UpdateWindow(form.Edit1->Handle());
      ASSERT_FALSE(GetUpdateRect(form.Handle(), nullptr, FALSE));
      highContrast = on;
      SendMessageW(form.Handle(), c.message, c.wParam, 0);
      EXPECT_EQ(GetUpdateRect(form.Handle(), nullptr, FALSE) != FALSE, c.repaints) << "the window";
      EXPECT_EQ(GetUpdateRect(form.Edit1->Handle(), nullptr, FALSE) != FALSE, c.repaints) << "the edit box";
      if (!c.repaints) continue;
      UpdateWindow(form.Handle());
      TWindowDC dc(form.Handle());
      EXPECT_EQ(Hex(GetPixel(dc.Get(), 200, 50)), Hex(on ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_WINDOWTEXT)));
    }
  }
}

}  // namespace
