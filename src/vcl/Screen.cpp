/*
 * Asks the system afresh at each call, through one stateless object that Screen points to.
 */
#include "Screen.h"

#include <windows.h>

#include "vcl/Handles.h"

namespace vcl {

namespace {
TScreen screen;
}  // namespace

TScreen* Screen = &screen;

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }
int TScreen::PixelsPerInch() const {
  TWindowDC dc(nullptr);
  // Without a device context, 96 leaves designed sizes unscaled.
  return dc ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 96;
}

}  // namespace vcl
