#include "ExtCtrls.h"

namespace vcl {

TCanvas& TImage::Canvas() {
  if (Picture.Empty()) Picture.SetBitmap(std::make_unique<TBitmap>(Width, Height));
  return Picture.Bitmap()->Canvas();
}

}  // namespace vcl
