#pragma once

// Where the chart's notes go over the plot: one column of notes, stacked
// downwards, at the place that hides the fewest of the curves' points. A note
// that would hide too many points, or that has no room left, shrinks to its
// one-line tag, cut to the room's width when wider; a tag with no room below
// the notes above it is left out. Pure arithmetic on boxes.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace ivcurve {

// A note's size drawn whole and as its one-line tag.
struct OverlaySize {
  QSize Whole;
  QSize Tag;
};

// Where a note goes; Box is empty when the note is left out.
struct OverlayPlace {
  QRect Box;
  bool Tagged = false;
};

// The share of the curves' points the notes together may hide; a note that
// would hide more is tagged.
constexpr double MaxHiddenPointShare = 0.05;
// From the plot's edge to a note, and between two notes, in px.
constexpr int OverlayInsetPx = 2;

// The notes in their order from the column's top, placed inside room (each
// box within it, none overlapping another), given the curves' points' pixels.
// Fewest notes left out first, then fewest tagged, then fewest points hidden, then nearest the
// room's top, then its left.
// No note overlaps a box of keepClear (the marks and their tags).
std::vector<OverlayPlace> LayOutOverlays(const QRect& room, const std::vector<OverlaySize>& notes,
                                         const std::vector<QPoint>& points,
                                         const std::vector<QRect>& keepClear = {});

}  // namespace ivcurve
