// The windows at every display scale: started at the session's dpi (the test runs once per dpi),
// and after WM_DPICHANGED to each of the others. The expected layout comes from the designed
// 96-dpi values below, and the expected extent of each picture from its own 96-dpi pixels; what is
// compared is what the window holds and what it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <cstdint>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "app/Кадрилон2.h"
#include "app/опр.h"
#include "vcl/DisplayScale.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Pictures.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

int Scaled(int value, int dpi) { return MulDiv(value, dpi, 96); }

struct TBox {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // Right and Bottom exclusive
  bool Empty() const { return Right <= Left || Bottom <= Top; }
};

std::string Describe(const TBox& b) {
  return std::to_string(b.Left) + "," + std::to_string(b.Top) + " - " + std::to_string(b.Right) + "," +
         std::to_string(b.Bottom);
}

// 32-bit pixels of a device context's area, rows top-down.
class TPixels {
public:
  TPixels(HDC source, int x, int y, int width, int height) : width_(width), height_(height) {
    std::uint32_t* bits = nullptr;
    bitmap_ = TGdiObject<HBITMAP>(TopDownSection(width, height, bits));
    bits_ = bits;
    dc_ = TMemoryDC(CreateCompatibleDC(source));
    selection_ = std::make_unique<TSelection>(dc_.Get(), bitmap_.Get());
    BitBlt(dc_.Get(), 0, 0, width, height, source, x, y, SRCCOPY);
    GdiFlush();
  }
  HDC DC() const { return dc_.Get(); }
  std::uint32_t At(int x, int y) const { return bits_[static_cast<std::size_t>(y) * width_ + x]; }
  // Whether the pixel is more than a faint shade of black (JPEG leaves a little noise there).
  bool Lit(int x, int y) const {
    const std::uint32_t p = bits_[static_cast<std::size_t>(y) * width_ + x];
    return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 96;
  }
  // The smallest box holding every lit pixel of `area`, leaving out what lies in `covered`.
  TBox LitBox(const TBox& area, const std::vector<TBox>& covered = {}) const {
    TBox box{area.Right, area.Bottom, area.Left, area.Top};
    auto hidden = [&](int x, int y) {
      return std::any_of(covered.begin(), covered.end(),
                         [&](const TBox& b) { return x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom; });
    };
    for (int y = std::max(area.Top, 0); y < std::min(area.Bottom, height_); ++y)
      for (int x = std::max(area.Left, 0); x < std::min(area.Right, width_); ++x)
        if (Lit(x, y) && !hidden(x, y)) {
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1);
          box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box;
  }

private:
  int width_, height_;
  TGdiObject<HBITMAP> bitmap_;
  const std::uint32_t* bits_ = nullptr;
  TMemoryDC dc_;
  std::unique_ptr<TSelection> selection_;
};

// What a picture covers at 96 dpi, relative to its own top-left corner, inside `size`.
TBox PictureContent(const std::u16string& name, int width, int height) {
  const auto picture = LoadPictureResource(name);
  TWindowDC screen(nullptr);
  TPixels canvas(screen.Get(), 0, 0, width, height);
  PatBlt(canvas.DC(), 0, 0, width, height, BLACKNESS);
  picture->Draw(canvas.DC(), 0, 0, RECT{0, 0, width, height});
  GdiFlush();
  return canvas.LitBox(TBox{0, 0, width, height});
}

struct TDesigned {
  const char* Name;
  int Left, Top, Width, Height;
  const char16_t* Picture = nullptr;  // resource of the picture, for drawn extent
  int FontHeight = 0;                 // a label's own font (0: the window's, -11)
};

// The main window and the About window as designed.
const TDesigned MainControls[] = {
    {"Image4", 260, 8, 38, 33, u"TRAY"},
    {"Image1", 304, 8, 41, 33, u"ABOUT"},
    {"Image3", -2, -1, 150, 65, u"BANNER"},
    {"Label1", 8, 80, 134, 13, nullptr, -11},
    {"Label4", 158, 72, 113, 23, nullptr, -19},
    {"Image5", -73, 99, 458, 94, u"STRIP"},
    {"Label3", 8, 120, 88, 13},
    {"Label5", 133, 120, 44, 13},
    {"Label6", 190, 115, 113, 23, nullptr, -19},
    {"Edit1", 102, 117, 25, 21},
};
const TDesigned AboutControls[] = {
    {"Label1", 120, 16, 94, 16, nullptr, -13},   {"Label2", 152, 38, 28, 16, nullptr, -13},
    {"Image1", 71, 208, 185, 161, u"LOGO"},      {"Label3", 135, 399, 57, 16, nullptr, -13},
    {"Label4", 103, 456, 119, 30, nullptr, -25}, {"Label5", 8, 68, 233, 16, nullptr, -13},
    {"Label6", 8, 90, 339, 16, nullptr, -13},    {"Label7", 8, 112, 319, 16, nullptr, -13},
    {"Label8", 8, 134, 196, 16, nullptr, -13},   {"Image5", 210, 134, 46, 41, u"TRAY"},
};

TControl* Find(TForm& form, const char* name) {
  const std::u16string wanted(name, name + std::char_traits<char>::length(name));
  for (const auto& c : form.Components())
    if (c->Name == wanted) return dynamic_cast<TControl*>(c.get());
  return nullptr;
}

int FontHeightOf(HFONT font) {
  LOGFONTW lf{};
  GetObjectW(font, sizeof lf, &lf);
  return lf.lfHeight;
}

int IconWidth(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return 0;
  BITMAP bm{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bm.bmWidth;
}

// The icon a window shows in a size: its own (WM_SETICON), or else its class's, as Windows takes it.
HICON ShownIcon(HWND window, bool big) {
  if (auto own = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0))) return own;
  return reinterpret_cast<HICON>(GetClassLongPtrW(window, big ? GCLP_HICON : GCLP_HICONSM));
}

// Checks the whole layout of `form` against its design at `dpi`.
template <std::size_t N>
void ExpectLayout(TForm& form, const TDesigned (&design)[N], int designWidth, int designHeight, int dpi) {
  SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
  EXPECT_EQ(form.Dpi(), dpi);
  RECT client;
  GetClientRect(form.Handle(), &client);
  EXPECT_EQ(client.right, Scaled(designWidth, dpi));
  EXPECT_EQ(client.bottom, Scaled(designHeight, dpi));

  InvalidateRect(form.Handle(), nullptr, FALSE);
  UpdateWindow(form.Handle());
  TWindowDC window(form.Handle());
  const TPixels shown(window.Get(), 0, 0, client.right, client.bottom);

  for (const TDesigned& d : design) {
    SCOPED_TRACE(d.Name);
    // What the controls drawn after this one, and the windowed ones, cover of it.
    std::vector<TBox> covered;
    for (const TDesigned* other = &d + 1; other != std::end(design); ++other)
      if (const TControl* o = Find(form, other->Name))
        covered.push_back(TBox{o->Left, o->Top, o->Left + o->Width, o->Top + o->Height});
    for (const auto& component : form.Components())
      if (const auto* o = dynamic_cast<const TControl*>(component.get()); o && o->Windowed() && o->Visible())
        covered.push_back(TBox{o->Left, o->Top, o->Left + o->Width, o->Top + o->Height});
    TControl* c = Find(form, d.Name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Left, Scaled(d.Left, dpi));
    EXPECT_EQ(c->Top, Scaled(d.Top, dpi));
    if (auto* label = dynamic_cast<TLabel*>(c)) {
      // Sized to its text in its font at that dpi, drawn whole inside that.
      const int height = Scaled(d.FontHeight ? d.FontHeight : -11, dpi);
      HFONT font = label->Font.Handle(dpi);
      EXPECT_EQ(FontHeightOf(font), height);
      TWindowDC screen(nullptr);
      TSelection selected(screen.Get(), font);
      SIZE text{};
      GetTextExtentPoint32W(screen.Get(), W(label->Caption()), static_cast<int>(label->Caption().size()), &text);
      EXPECT_EQ(c->Width, text.cx);
      EXPECT_EQ(c->Height, text.cy);
      continue;
    }
    EXPECT_EQ(c->Width, Scaled(d.Width, dpi));
    EXPECT_EQ(c->Height, Scaled(d.Height, dpi));
    if (auto* edit = dynamic_cast<TEdit*>(c)) {
      RECT r;
      GetWindowRect(edit->Handle(), &r);
      MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
      EXPECT_EQ(r.left, c->Left);
      EXPECT_EQ(r.top, c->Top);
      EXPECT_EQ(r.right - r.left, c->Width);
      EXPECT_EQ(r.bottom - r.top, c->Height);
      EXPECT_EQ(FontHeightOf(reinterpret_cast<HFONT>(SendMessageW(edit->Handle(), WM_GETFONT, 0, 0))),
                Scaled(-11, dpi));
    }
    if (d.Picture) {
      // The picture's content at 96 dpi, scaled, from the control's corner and clipped to it.
      const TBox content = PictureContent(d.Picture, d.Width, d.Height);
      ASSERT_FALSE(content.Empty());
      TBox want{c->Left + Scaled(content.Left, dpi), c->Top + Scaled(content.Top, dpi),
                c->Left + Scaled(content.Right, dpi), c->Top + Scaled(content.Bottom, dpi)};
      want.Left = std::max(want.Left, 0);
      want.Top = std::max(want.Top, 0);
      want.Right = std::min<int>(want.Right, client.right);
      want.Bottom = std::min<int>(want.Bottom, client.bottom);
      const TBox drawn = shown.LitBox(TBox{c->Left, c->Top, c->Left + c->Width, c->Top + c->Height}, covered);
      SCOPED_TRACE("drawn " + Describe(drawn) + ", expected " + Describe(want));
      // Resampled pictures land within a pixel; art drawn at its own size has its hinted lettering
      // and lines within two.
      const int slack = dpi == 96 ? 0 : 2;
      EXPECT_NEAR(drawn.Left, want.Left, slack);
      EXPECT_NEAR(drawn.Top, want.Top, slack);
      EXPECT_NEAR(drawn.Right, want.Right, slack);
      EXPECT_NEAR(drawn.Bottom, want.Bottom, slack);
    }
  }
}

int SessionDpi() {
  TWindowDC screen(nullptr);
  return GetDeviceCaps(screen.Get(), LOGPIXELSY);
}

// What Windows suggests with WM_DPICHANGED: the window's place, its size for the new dpi.
void ChangeDpi(TForm& form, int dpi, int designWidth, int designHeight) {
  // Wine keeps a window's frame as it is whatever the dpi, where Windows scales it with the rest:
  // the suggestion here keeps the frame the window has, so that the client area it leaves is what
  // it would be on Windows.
  RECT window, client;
  GetWindowRect(form.Handle(), &window);
  GetClientRect(form.Handle(), &client);
  const int frameWidth = (window.right - window.left) - client.right;
  const int frameHeight = (window.bottom - window.top) - client.bottom;
  RECT suggested{window.left, window.top, window.left + Scaled(designWidth, dpi) + frameWidth,
                 window.top + Scaled(designHeight, dpi) + frameHeight};
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  RECT now;
  GetWindowRect(form.Handle(), &now);
  EXPECT_EQ(now.left, suggested.left);
  EXPECT_EQ(now.top, suggested.top);
  EXPECT_EQ(now.right, suggested.right);
  EXPECT_EQ(now.bottom, suggested.bottom);
}

class DisplayScale : public testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
};

// A window started at the session's dpi, then taken through every other dpi in `order` and back:
// each layout is made from the design, so the round ends where it began. `check` looks at what
// else must hold at each dpi.
template <typename TWindow, std::size_t N>
void StartAndFollowEachChange(const TDesigned (&design)[N], int width, int height, std::initializer_list<int> order,
                              const std::function<void(TWindow&, int)>& check) {
  const int start = SessionDpi();
  TWindow form;
  form.Create();
  form.ShowWithCommand(SW_SHOWNORMAL);
  ExpectLayout(form, design, width, height, start);
  check(form, start);
  for (int dpi : order) {
    ChangeDpi(form, dpi, width, height);
    ExpectLayout(form, design, width, height, dpi);
    check(form, dpi);
  }
  ChangeDpi(form, start, width, height);
  ExpectLayout(form, design, width, height, start);
}

}  // namespace

TEST_F(DisplayScale, MainWindowStartsAtTheSessionsDpiAndFollowsEachChange) {
  StartAndFollowEachChange<TForm2>(MainControls, 345, 176, {120, 192, 96, 144}, [](TForm2& form, int dpi) {
    // The capture image has the screen's size, in pixels whatever the dpi.
    EXPECT_EQ(form.Image2->Width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(form.Image2->Height, GetSystemMetrics(SM_CYSCREEN));
    // The window's icons in the sizes of that dpi.
    EXPECT_EQ(IconWidth(ShownIcon(form.Handle(), false)), Scaled(16, dpi));
    EXPECT_EQ(IconWidth(ShownIcon(form.Handle(), true)), Scaled(32, dpi));
  });
}

// A change of scale there and back loads no icon anew: at a dpi it has been at, the window shows
// the very icons it had there.
TEST_F(DisplayScale, AChangeOfScaleThereAndBackShowsTheIconsItHadThere) {
  TForm2 form;
  form.Create();
  form.ShowWithCommand(SW_SHOWNORMAL);
  const int start = SessionDpi();
  const int other = start == 144 ? 96 : 144;
  ChangeDpi(form, other, 345, 176);
  const HICON smallIcon = ShownIcon(form.Handle(), false);
  const HICON bigIcon = ShownIcon(form.Handle(), true);
  ChangeDpi(form, start, 345, 176);
  ChangeDpi(form, other, 345, 176);
  EXPECT_EQ(ShownIcon(form.Handle(), false), smallIcon);
  EXPECT_EQ(ShownIcon(form.Handle(), true), bigIcon);
  EXPECT_EQ(IconWidth(ShownIcon(form.Handle(), true)), Scaled(32, other));
}

TEST_F(DisplayScale, AboutWindowStartsAtTheSessionsDpiAndFollowsEachChange) {
  StartAndFollowEachChange<TForm6>(AboutControls, 348, 560, {144, 96, 192, 120}, [](TForm6& form, int) {
    // The two black squares are one picture, decoded once for both at each dpi.
    ASSERT_NE(form.Image2->Picture.Graphic(), nullptr);
    EXPECT_EQ(form.Image2->Picture.Graphic(), form.Image3->Picture.Graphic());
  });
}

// A window other than the main one is made only when it is first wanted: until then there is no
// window to hide or close, and then it is laid out for its dpi as one made at once, whether it is
// made ahead (HandleNeeded, as the application does once its main window is up) or by being shown.
TEST_F(DisplayScale, AWindowMadeWhenFirstWantedIsLaidOutAsOneMadeAtOnce) {
  const struct {
    const char* how;
    bool madeAhead;
  } cases[] = {{"made ahead, then shown", true}, {"made by Show", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TForm6 form;
    form.CreateWithoutHandle();
    form.Hide();
    form.Close();
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(form.Handle(), nullptr);
    if (c.madeAhead) {
      form.HandleNeeded();
      const HWND made = form.Handle();
      ASSERT_NE(made, nullptr);
      EXPECT_FALSE(IsWindowVisible(made)) << "made hidden";
      form.HandleNeeded();
      EXPECT_EQ(form.Handle(), made) << "made once";
    }
    form.Show();
    ASSERT_NE(form.Handle(), nullptr);
    EXPECT_TRUE(form.Visible());
    ExpectLayout(form, AboutControls, 348, 560, SessionDpi());
  }
}

TEST(DisplayScalePictures, DrawnArtIsTakenAsMadeAndOtherPicturesAreResampledToTheScaledSize) {
  struct TCase {
    const char16_t* Name;
    int Dpi;
  };
  for (const TCase& c : {TCase{u"BANNER", 144}, TCase{u"TRAY", 192}, TCase{u"STRIP", 120}, TCase{u"LOGO", 144},
                         TCase{u"SQUARE", 192}, TCase{u"ABOUT", 110}, TCase{u"BANNER", 400}, TCase{u"LOGO", 72}}) {
    SCOPED_TRACE(Utf8(c.Name) + " at " + std::to_string(c.Dpi));
    const auto base = LoadPictureResource(c.Name);
    const auto scaled = LoadPictureResource(c.Name, c.Dpi);
    EXPECT_EQ(scaled->Width(), Scaled(base->Width(), c.Dpi));
    EXPECT_EQ(scaled->Height(), Scaled(base->Height(), c.Dpi));
  }
  // At 96 dpi the picture is the one designed, pixel for pixel.
  const auto base = LoadPictureResource(u"BANNER");
  const auto same = LoadPictureResource(u"BANNER", 96);
  TWindowDC screen(nullptr);
  TPixels a(screen.Get(), 0, 0, base->Width(), base->Height()), b(screen.Get(), 0, 0, base->Width(), base->Height());
  base->Draw(a.DC(), 0, 0, RECT{0, 0, base->Width(), base->Height()});
  same->Draw(b.DC(), 0, 0, RECT{0, 0, base->Width(), base->Height()});
  GdiFlush();
  for (int y = 0; y < base->Height(); ++y)
    for (int x = 0; x < base->Width(); ++x) ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
}

TEST(DisplayScalePictures, APictureStillHeldIsHandedOutAgainAndOneLetGoIsNotKept) {
  auto first = LoadPictureResource(u"SQUARE", 96);
  auto again = LoadPictureResource(u"SQUARE", 96);
  EXPECT_EQ(first.get(), again.get());
  const auto larger = LoadPictureResource(u"SQUARE", 192);
  EXPECT_NE(larger.get(), first.get());
  EXPECT_EQ(larger->Width(), Scaled(first->Width(), 192));
  const std::weak_ptr<const TGraphic> held = first;
  first.reset();
  again.reset();
  EXPECT_TRUE(held.expired()) << "a picture that nothing shows any more is freed";
  EXPECT_EQ(LoadPictureResource(u"SQUARE", 192).get(), larger.get());
}

TEST_F(DisplayScale, TheNotificationIconHasTheSmallIconSizeOfTheDpi) {
  TTrayIcon icon;
  icon.SetVisible(true);
  ASSERT_NE(icon.IconHandle(), nullptr);
  EXPECT_EQ(IconWidth(icon.IconHandle()), Scaled(16, SessionDpi()));
  icon.SetVisible(false);
}
