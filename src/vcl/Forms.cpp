#include "Forms.h"

#include <windows.h>

namespace vcl {

namespace {
TScreen screen;
}

TScreen* Screen = &screen;

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

}  // namespace vcl
