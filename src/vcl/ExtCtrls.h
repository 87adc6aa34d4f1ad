#pragma once

#include "vcl/Graphics.h"

namespace vcl {

// An image control: a picture and the size it is shown at.
class TImage {
public:
  int Width = 0;
  int Height = 0;
  TPicture Picture;

  // The canvas of the picture's bitmap; an empty picture first gets a bitmap of the image's size.
  TCanvas& Canvas();
};

}  // namespace vcl
