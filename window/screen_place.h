#pragma once

// Where the window opens. Its designed place is in the pixels of a desktop at
// 96 pixels per inch, and there it stays on such a screen. On a screen whose
// logical pixel is several device pixels (QT_SCALE_FACTOR=2, a HiDPI
// desktop) the place is kept in device pixels, so that the window is not
// pushed twice as far from the corner, and then moved only as far as needed
// to lie whole on the screen's free area: a 1394 x 902 window at (450, 342)
// ran off a 1600 x 1000 screen.
//   (225, 171, 705, 478) on (0, 0, 800, 500), ratio 2   -> (95, 22)
//   (225, 171, 705, 478) on (0, 0, 1280, 800), ratio 1.5 -> (150, 114)
//   (225, 171, 705, 478) on any screen, ratio 1          -> (225, 171)

#include <QPoint>
#include <QRect>

namespace ivcurve {

// designed and available in logical pixels; ratio the device pixels of one.
QPoint PlaceOnScreen(const QRect& designed, const QRect& available, double ratio);

}  // namespace ivcurve
