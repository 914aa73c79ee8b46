#include "chart/overlay_layout.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>

namespace ivcurve {

namespace {

// Steps of the column's candidate places, in px: fine enough to find a gap
// between curves, coarse enough to try them all on each paint.
constexpr int PlaceStepPx = 4;

// The count of points in any box in constant time: sums over the room's
// pixels from its top left, one row and column of zeros first.
class PointCounts {
 public:
  PointCounts(const QRect& room, const std::vector<QPoint>& points)
      : room_(room), stride_(room.width() + 1), sums_(std::size_t(stride_) * (room.height() + 1), 0) {
    for (const QPoint& p : points) {
      if (room.contains(p)) ++sums_[Index(p.x() - room.left() + 1, p.y() - room.top() + 1)];
    }
    for (int y = 1; y <= room.height(); ++y) {
      for (int x = 1; x <= room.width(); ++x) {
        sums_[Index(x, y)] += sums_[Index(x - 1, y)] + sums_[Index(x, y - 1)] - sums_[Index(x - 1, y - 1)];
      }
    }
  }

  // The points in box, which lies within the room.
  int In(const QRect& box) const {
    const int left = box.left() - room_.left();
    const int top = box.top() - room_.top();
    const int right = box.right() - room_.left() + 1;
    const int bottom = box.bottom() - room_.top() + 1;
    return sums_[Index(right, bottom)] - sums_[Index(left, bottom)] - sums_[Index(right, top)] +
           sums_[Index(left, top)];
  }

 private:
  std::size_t Index(int x, int y) const { return std::size_t(y) * std::size_t(stride_) + std::size_t(x); }
  QRect room_;
  int stride_;
  std::vector<int> sums_;
};

struct Column {
  std::vector<OverlayPlace> Places;
  int LeftOut = 0;
  int Tagged = 0;
  int Hidden = 0;  // points under the notes
};

// The notes stacked downwards from topLeft; each takes its whole size while
// it fits in the room left and keeps the hidden points within budget.
Column StackFrom(QPoint topLeft, const QRect& inner, const std::vector<OverlaySize>& notes,
                 const PointCounts& counts, int budget) {
  Column column;
  int top = topLeft.y();
  const auto fits = [&](const QRect& box) { return !box.isEmpty() && inner.contains(box); };
  for (const OverlaySize& note : notes) {
    OverlayPlace place;
    const QRect whole(QPoint(topLeft.x(), top), note.Whole);
    const QRect tag(QPoint(topLeft.x(), top), note.Tag);
    if (fits(whole) && column.Hidden + counts.In(whole) <= budget) {
      place.Box = whole;
    } else if (fits(tag)) {
      place = {tag, true};
    }
    if (place.Box.isEmpty()) ++column.LeftOut;
    if (place.Tagged) ++column.Tagged;
    if (!place.Box.isEmpty()) {
      column.Hidden += counts.In(place.Box);
      top = place.Box.bottom() + 1 + OverlayInsetPx;
    }
    column.Places.push_back(place);
  }
  return column;
}

}  // namespace

std::vector<OverlayPlace> LayOutOverlays(const QRect& room, const std::vector<OverlaySize>& notes,
                                         const std::vector<QPoint>& points) {
  const QRect inner = room.adjusted(OverlayInsetPx, OverlayInsetPx, -OverlayInsetPx, -OverlayInsetPx);
  if (inner.isEmpty()) return std::vector<OverlayPlace>(notes.size());
  const PointCounts counts(inner, points);
  const int budget = static_cast<int>(MaxHiddenPointShare * static_cast<double>(points.size()));
  // Every column's left edge and top on the step's grid, and flush with the
  // room's right and bottom edges; the first best wins, nearest the top left.
  std::vector<int> lefts;
  std::vector<int> tops;
  for (int x = inner.left(); x <= inner.right(); x += PlaceStepPx) lefts.push_back(x);
  for (int y = inner.top(); y <= inner.bottom(); y += PlaceStepPx) tops.push_back(y);
  int widest = 0;
  for (const OverlaySize& note : notes) widest = std::max(widest, note.Whole.width());
  lefts.push_back(std::max(inner.left(), inner.right() + 1 - widest));
  Column best;
  bool first = true;
  for (int top : tops) {
    for (int left : lefts) {
      Column column = StackFrom({left, top}, inner, notes, counts, budget);
      const bool better = std::tie(column.LeftOut, column.Tagged, column.Hidden) <
                          std::tie(best.LeftOut, best.Tagged, best.Hidden);
      if (first || better) best = std::move(column);
      first = false;
    }
  }
  return best.Places;
}

}  // namespace ivcurve
