#include "window/explore_scales.h"

#include <algorithm>
#include <cmath>

namespace ivcurve {

double SliderValue(const SliderScale& scale, int position) {
  const double share = static_cast<double>(std::clamp(position, 0, SliderSteps)) / SliderSteps;
  if (scale.Logarithmic) {
    return std::pow(10.0, std::log10(scale.Low) + share * (std::log10(scale.High) - std::log10(scale.Low)));
  }
  return scale.Low + share * (scale.High - scale.Low);
}

int SliderPosition(const SliderScale& scale, double value) {
  if (std::isnan(value)) return 0;
  double share = 0;
  if (scale.Logarithmic) {
    share = value > 0 ? (std::log10(value) - std::log10(scale.Low)) / (std::log10(scale.High) - std::log10(scale.Low))
                      : 0;
  } else {
    share = (value - scale.Low) / (scale.High - scale.Low);
  }
  return static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * SliderSteps));
}

}  // namespace ivcurve
