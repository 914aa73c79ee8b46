#include "chart/overlay_layout.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

namespace ivcurve {

namespace {

// Steps of the column's candidate places, in px: fine enough to find a gap
// between curves, coarse enough to try them all on each paint.
constexpr int PlaceStepPx = 8;
// The notes whose whole or tagged sizes are all tried together (2^n
// choices); later ones are whole where they fit. The chart has four.
constexpr std::size_t MaxChoosableNotes = 6;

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

// The notes stacked downwards from topLeft; each note that mayBeWhole allows
// takes its whole size while it fits in the room left and keeps the hidden
// points within budget, the others their tags.
// Fills column, whose places keep their room from one call to the next.
void StackFrom(QPoint topLeft, const QRect& inner, const std::vector<OverlaySize>& notes,
               unsigned mayBeWhole, const PointCounts& counts, int budget,
               const std::vector<QRect>& keepClear, Column& column) {
  column.Places.clear();
  column.LeftOut = column.Tagged = column.Hidden = 0;
  int top = topLeft.y();
  const auto fits = [&](const QRect& box) {
    return !box.isEmpty() && inner.contains(box) &&
           std::none_of(keepClear.begin(), keepClear.end(), [&](const QRect& clear) { return box.intersects(clear); });
  };
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const OverlaySize& note = notes[i];
    OverlayPlace place;
    const QRect whole(QPoint(topLeft.x(), top), note.Whole);
    // A tag wider than the room is cut to the room's width.
    const QRect tag(QPoint(topLeft.x(), top), QSize(std::min(note.Tag.width(), inner.width()), note.Tag.height()));
    const bool chosenWhole = i >= MaxChoosableNotes || (mayBeWhole >> i & 1U) != 0;
    if (chosenWhole && fits(whole) && column.Hidden + counts.In(whole) <= budget) {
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
}

}  // namespace

std::vector<OverlayPlace> LayOutOverlays(const QRect& room, const std::vector<OverlaySize>& notes,
                                         const std::vector<QPoint>& points,
                                         const std::vector<QRect>& keepClear) {
  const QRect inner = room.adjusted(OverlayInsetPx, OverlayInsetPx, -OverlayInsetPx, -OverlayInsetPx);
  if (inner.isEmpty()) return std::vector<OverlayPlace>(notes.size());
  const PointCounts counts(inner, points);
  const int budget = static_cast<int>(MaxHiddenPointShare * static_cast<double>(points.size()));
  // Every column's left edge and top on the step's grid, and the left edge
  // that sets the widest note flush with the room's right; the first best
  // wins, nearest the top left.
  std::vector<int> lefts;
  std::vector<int> tops;
  for (int x = inner.left(); x <= inner.right(); x += PlaceStepPx) lefts.push_back(x);
  for (int y = inner.top(); y <= inner.bottom(); y += PlaceStepPx) tops.push_back(y);
  int widest = 0;
  for (const OverlaySize& note : notes) widest = std::max(widest, note.Whole.width());
  lefts.push_back(std::max(inner.left(), inner.right() + 1 - widest));
  // Every choice of the notes that may be whole: tagging an early note can
  // leave room for a later one.
  const std::size_t choosable = std::min(notes.size(), MaxChoosableNotes);
  const unsigned everyChoice = 1U << choosable;
  Column best;
  Column column;
  bool first = true;
  for (int top : tops) {
    for (int left : lefts) {
      // All whole first; the other choices only when that tags or leaves out a note.
      for (unsigned mayBeWhole = everyChoice; mayBeWhole-- > 0;) {
        StackFrom({left, top}, inner, notes, mayBeWhole, counts, budget, keepClear, column);
        const bool allWhole = column.LeftOut == 0 && column.Tagged == 0;
        const bool better = std::tie(column.LeftOut, column.Tagged, column.Hidden) <
                            std::tie(best.LeftOut, best.Tagged, best.Hidden);
        if (first || better) best = column;
        first = false;
        if (allWhole) break;
      }
    }
  }
  return best.Places;
}

}  // namespace ivcurve
