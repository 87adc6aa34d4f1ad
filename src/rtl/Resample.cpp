#include "Resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace rtl {
namespace {

constexpr int Channels = 4;

// The source pixels and weights that make one target pixel along one axis.
struct TTap {
  int First = 0;
  std::vector<double> Weights;
};

std::vector<TTap> Taps(int from, int to) {
  std::vector<TTap> taps(static_cast<std::size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    TTap& tap = taps[static_cast<std::size_t>(i)];
    if (to <= from) {
      // Shrinking: the share of each source pixel in the interval [i, i + 1) maps to.
      const double begin = i * step, end = (i + 1) * step;
      tap.First = static_cast<int>(std::floor(begin));
      const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
      for (int j = tap.First; j <= last; ++j)
        tap.Weights.push_back((std::min<double>(j + 1, end) - std::max<double>(j, begin)) / step);
    } else {
      // Growing: between the two source pixels whose centres the target's centre lies between.
      const double centre = std::clamp((i + 0.5) * step - 0.5, 0.0, from - 1.0);
      tap.First = std::min(static_cast<int>(centre), from - 1);
      const double f = centre - tap.First;
      tap.Weights.push_back(1 - f);
      if (tap.First + 1 < from) tap.Weights.push_back(f);
    }
  }
  return taps;
}

}  // namespace

void ResamplePixels(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* target,
                    int targetWidth, int targetHeight) {
  const std::vector<TTap> across = Taps(sourceWidth, targetWidth);
  const std::vector<TTap> down = Taps(sourceHeight, targetHeight);

  // Across first, into a row-major buffer of the target's width and the source's height.
  std::vector<double> middle(static_cast<std::size_t>(targetWidth) * sourceHeight * Channels);
  for (int y = 0; y < sourceHeight; ++y) {
    const std::uint8_t* row = source + static_cast<std::size_t>(y) * sourceWidth * Channels;
    double* out = middle.data() + static_cast<std::size_t>(y) * targetWidth * Channels;
    for (const TTap& tap : across) {
      for (std::size_t k = 0; k < tap.Weights.size(); ++k) {
        const std::uint8_t* pixel = row + static_cast<std::size_t>(tap.First + static_cast<int>(k)) * Channels;
        for (int c = 0; c < Channels; ++c) out[c] += tap.Weights[k] * pixel[c];
      }
      out += Channels;
    }
  }
  for (int y = 0; y < targetHeight; ++y) {
    const TTap& tap = down[static_cast<std::size_t>(y)];
    std::uint8_t* out = target + static_cast<std::size_t>(y) * targetWidth * Channels;
    for (int x = 0; x < targetWidth * Channels; ++x) {
      double value = 0;
      for (std::size_t k = 0; k < tap.Weights.size(); ++k)
        value += tap.Weights[k] *
                 middle[(static_cast<std::size_t>(tap.First) + k) * static_cast<std::size_t>(targetWidth) * Channels +
                        static_cast<std::size_t>(x)];
      out[x] = static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    }
  }
}

}  // namespace rtl
