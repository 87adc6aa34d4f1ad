#pragma once

#include <windows.h>

#include "vcl/Controls.h"

namespace vcl {

// Whether the user has High Contrast on (SPI_GETHIGHCONTRAST, HCF_HIGHCONTRASTON). Asked at every
// paint, so that a switch shows with the next one.
bool HighContrastOn();

// The colours the windows draw in. With High Contrast off, what the description gives; with it on,
// the theme's own pairs, which it defines to be read against each other: the window colour behind
// everything, the window-text colour for text, the hot-tracking colour for text that acts.
COLORREF BackgroundColor(TColor designed);
COLORREF TextColor(TColor designed, bool acts);

// Whether a top-level window's message tells that High Contrast or the system's colours changed:
// the window then repaints whole, its child windows too.
bool ColoursChanged(UINT message, WPARAM wParam);

}  // namespace vcl
