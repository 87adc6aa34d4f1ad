#pragma once

namespace vcl {

// The primary monitor, in physical pixels.
class TScreen {
public:
  int Width() const;
  int Height() const;
  // The system's dpi: window descriptions are laid out for 96.
  int PixelsPerInch() const;
};

extern TScreen* Screen;

}  // namespace vcl
