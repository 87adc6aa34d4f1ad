/*
 * Both colour functions query the High Contrast flag on each call and keep no state, so after
 * ColoursChanged returns true a repaint is enough.
 */
#include "HighContrast.h"

namespace vcl {

bool HighContrastOn() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  // A failed query counts as off, leaving the designed colours.
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

COLORREF BackgroundColor(TColor designed) {
  return HighContrastOn() ? GetSysColor(COLOR_WINDOW) : ColorToRGB(designed);
}

COLORREF TextColor(TColor designed, bool acts) {
  if (!HighContrastOn()) return ColorToRGB(designed);
  return GetSysColor(acts ? COLOR_HOTLIGHT : COLOR_WINDOWTEXT);
}

bool ColoursChanged(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_SETTINGCHANGE:
      // wParam names the setting that changed; other settings need no repaint.
      return wParam == SPI_SETHIGHCONTRAST;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      return true;
    default:
      return false;
  }
}

}  // namespace vcl
