#pragma once

#include <cstdint>

namespace rtl {

// Scales a picture of premultiplied 4-byte pixels (rows top-down, packed without gaps) to another
// size: each target pixel is the average of the source area it covers where the picture shrinks,
// and the linear blend of its two nearest source pixels along each axis where it grows. Neither
// sharpens, so no colour appears that the picture did not have. Sizes are at least 1.
void ResamplePixels(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* target,
                    int targetWidth, int targetHeight);

}  // namespace rtl
