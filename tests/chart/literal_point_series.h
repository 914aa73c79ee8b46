#pragma once

// The add-point rule written out literally: four plain lists, a backward scan
// over the X values and an insert that moves every later point. The reference
// for the series' storage in the tests, and its yardstick in the benchmarks.

#include <string>
#include <vector>

#include "chart/point_series.h"

namespace ivcurve {

struct LiteralPointSeries {
  std::vector<double> X, Y;
  std::vector<TColor> Color;
  std::vector<std::string> Label;

  int AddXY(double newX, double newY, const std::string& newLabel = {},
            TColor newColor = clTeeColor) {
    const int n = static_cast<int>(X.size());
    int index = n;
    if (n > 0 && !(newX >= X[n - 1])) {
      int t = n - 1;
      while (t >= 0 && X[t] > newX) --t;
      index = t + 1;
    }
    X.insert(X.begin() + index, newX);
    Y.insert(Y.begin() + index, newY);
    Color.insert(Color.begin() + index, newColor);
    Label.insert(Label.begin() + index, newLabel);
    return index;
  }
};

}  // namespace ivcurve
