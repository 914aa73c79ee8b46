#pragma once

// What the chart draws beyond the runs' points. Every option off draws the
// chart as it always was.

namespace ivcurve {

struct ChartOptions {
  // Each run's points in a colour of its own, and a legend naming the runs.
  bool ColourEachRun = false;
  // Each run's delivered power -I*V on an axis of its own at the right.
  bool PowerCurve = false;
  // The last completed run's short-circuit, open-circuit and maximum-power
  // points marked, with their values.
  bool MarkFigures = false;
  // The exact curve of the last run's cell over its grid points, and the exact
  // figures beside those the run shows.
  bool ExactCurve = false;
  // |I| on a logarithmic current axis, for dark curves.
  bool LogCurrentAxis = false;
  // A note where the last run's figures lag its exact curve's by more than 1 %.
  bool GridLagNote = false;
};

}  // namespace ivcurve
