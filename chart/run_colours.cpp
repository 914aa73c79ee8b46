#include "chart/run_colours.h"

#include <array>

namespace ivcurve {

namespace {

constexpr TColor Rgb(unsigned red, unsigned green, unsigned blue) {
  return red | (green << 8) | (blue << 16);
}

constexpr std::array<TColor, 7> Palette = {
    clRed,
    Rgb(86, 180, 233),   // sky blue
    Rgb(0, 0, 0),        // black
    Rgb(240, 228, 66),   // yellow
    Rgb(255, 255, 255),  // white
    Rgb(204, 121, 167),  // reddish purple
    Rgb(230, 159, 0),    // orange
};

}  // namespace

TColor RunColour(int number) {
  const int count = static_cast<int>(Palette.size());
  return Palette[static_cast<std::size_t>(((number - 1) % count + count) % count)];
}

TColor LighterShade(TColor colour) {
  TColor lighter = 0;
  for (int shift : {0, 8, 16}) {
    const unsigned part = (colour >> shift) & 0xFF;
    lighter |= ((part + 255 + 1) / 2) << shift;
  }
  return lighter;
}

}  // namespace ivcurve
