#pragma once

namespace vcl {

// The primary monitor, in physical pixels.
class TScreen {
public:
  int Width() const;
  int Height() const;
};

extern TScreen* Screen;

}  // namespace vcl
