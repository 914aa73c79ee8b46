/*
 * Checks where PlaceOnScreen puts the designed window on screens of several sizes and scales,
 * given as available rectangles in logical pixels.
 */
#include "window/screen_place.h"

#include <gtest/gtest.h>

namespace ivcurve {
namespace {

// The designed window: 705 x 478 outside, at (225, 171).
constexpr QRect Designed(225, 171, 705, 478);

TEST(PlaceOnScreen, KeepsTheDesignedPlaceInDevicePixelsAndTheWindowOnTheScreen) {
  const struct {
    const char* Name;
    QRect Available;  // logical pixels
    double Ratio;
    // With 1600 x 1000 scaled by 2, halving (225, 171) gives about (113, 86), but in 800 x 500 the
    // window fits only up to (800 - 705, 500 - 478) = (95, 22).
    QPoint Place;
  } cases[] = {
      {"a desktop screen", {0, 0, 1920, 1080}, 1, {225, 171}},
      {"an unscaled small screen keeps the designed place", {0, 0, 800, 600}, 1, {225, 171}},
      {"1600 x 1000 scaled by 2", {0, 0, 800, 500}, 2, {95, 22}},
      {"1920 x 1200 scaled by 1.5", {0, 0, 1280, 800}, 1.5, {150, 114}},
      {"3840 x 2160 scaled by 2", {0, 0, 1920, 1080}, 2, {113, 86}},
      {"a panel at the top", {0, 30, 800, 470}, 2, {95, 30}},
      {"smaller than the window", {0, 0, 640, 400}, 2, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QPoint place = PlaceOnScreen(Designed, c.Available, c.Ratio);
    EXPECT_EQ(place, c.Place);
    const bool fits = c.Available.width() >= Designed.width() && c.Available.height() >= Designed.height();
    // At ratio 1 the designed place wins even where the window hangs over: 225 + 705 = 930 passes
    // 800.
    if (c.Ratio > 1 && fits) EXPECT_TRUE(c.Available.contains(QRect(place, Designed.size())));
  }
}

}  // namespace
}  // namespace ivcurve
