#include "chart/residual_plot.h"

#include <QImage>
#include <gtest/gtest.h>
#include <vector>

#include "support/default_cell.h"

namespace ivcurve {
namespace {

// The default cell's current at three voltages from 40-digit mpmath, each
// measured with an offset that the residual must give back.
TEST(FitResiduals, AreTheMeasuredCurrentLessTheCellsExactCurrent) {
  const struct {
    double V;
    double Exact;   // A, mpmath
    double Offset;  // A
  } cases[] = {
      {0, -0.004999000198646303742, 2e-6},
      {0.5, -0.004988285964107342047, -3e-7},
      {0.8, -0.003783918568944735581, 0},
  };
  std::vector<SweepSample> measured;
  for (const auto& c : cases) measured.push_back({c.V, c.Exact + c.Offset});
  const std::vector<SweepSample> residuals = FitResiduals(measured, DefaultCell);
  ASSERT_EQ(residuals.size(), std::size(cases));
  for (std::size_t i = 0; i < residuals.size(); ++i) {
    EXPECT_EQ(residuals[i].V, cases[i].V);
    EXPECT_NEAR(residuals[i].I, cases[i].Offset, 1e-17);
  }
}

int RedIn(const QImage& image, const QRect& part) {
  int count = 0;
  for (int y = part.top(); y <= part.bottom(); ++y) {
    for (int x = part.left(); x <= part.right(); ++x) count += image.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
  }
  return count;
}

// The first residual, positive, at the left end and the top; the second,
// negative, at the right end and the bottom.
TEST(ResidualPlot, DrawsEachResidualAboveOrBelowTheZeroLineByItsSign) {
  TResidualPlot plot;
  plot.resize(plot.sizeHint());
  plot.SetResiduals({{0.1, 1e-5}, {0.5, -1e-5}});
  const QImage image = plot.grab().toImage();
  const int midX = image.width() / 2;
  const int midY = image.height() / 2;
  EXPECT_GT(RedIn(image, QRect(0, 0, midX, midY)), 0);
  EXPECT_GT(RedIn(image, QRect(midX, midY, image.width() - midX, image.height() - midY)), 0);
  EXPECT_EQ(RedIn(image, QRect(0, midY + 1, midX, image.height() - midY - 1)), 0);
  EXPECT_EQ(RedIn(image, QRect(midX, 0, image.width() - midX, midY - 1)), 0);
}

}  // namespace
}  // namespace ivcurve
