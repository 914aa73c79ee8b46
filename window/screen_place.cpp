#include "window/screen_place.h"

#include <algorithm>
#include <cmath>

namespace ivcurve {

QPoint PlaceOnScreen(const QRect& designed, const QRect& available, double ratio) {
  if (!(ratio > 1)) return designed.topLeft();
  const int scaledLeft = available.left() + static_cast<int>(std::lround((designed.left() - available.left()) / ratio));
  const int scaledTop = available.top() + static_cast<int>(std::lround((designed.top() - available.top()) / ratio));
  // Past the right or bottom edge: moved back; then never before the left or
  // top edge, which a window larger than the screen keeps in view.
  const int left = std::max(available.left(), std::min(scaledLeft, available.right() + 1 - designed.width()));
  const int top = std::max(available.top(), std::min(scaledTop, available.bottom() + 1 - designed.height()));
  return {left, top};
}

}  // namespace ivcurve
