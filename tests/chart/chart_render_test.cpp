#include "chart/chart.h"

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "chart/axis_scale.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

constexpr int ChartWidth = 409;
constexpr int ChartHeight = 401;
const QColor ChartColor(128, 128, 192);
const QColor BackWall(64, 128, 128);
const QColor Red(255, 0, 0);
const QColor Black(0, 0, 0);
const QColor Yellow(255, 255, 0);

// A measured point's hollow circle: its 16 pixels around the centre.
const std::vector<QPoint> RingOffsets = {
    {-1, -3}, {0, -3}, {1, -3}, {-2, -2}, {2, -2}, {-3, -1}, {3, -1}, {-3, 0},
    {3, 0},   {-3, 1}, {3, 1},  {-2, 2},  {2, 2},  {-1, 3},  {0, 3},  {1, 3}};

class ChartRender : public ::testing::Test {
 protected:
  ChartRender() { chart_.resize(ChartWidth, ChartHeight); }

  QImage Grab() { return chart_.grab().toImage(); }

  static QColor At(const QImage& image, QPoint p) { return image.pixelColor(p); }

  static std::vector<QPoint> PixelsOf(const QImage& image, const QColor& color) {
    std::vector<QPoint> found;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) == color) found.emplace_back(x, y);
      }
    }
    return found;
  }

  // The centre of the one marker drawn in colour: the middle of its pixels' box.
  static QPoint MarkerCentre(const QImage& image, const QColor& color) {
    QRect box;
    for (const QPoint& p : PixelsOf(image, color)) box |= QRect(p, QSize(1, 1));
    return box.center();
  }

  // The wall's edge above a point inside it: the first black pixel upwards.
  static int FrameAbove(const QImage& image, QPoint inside) {
    int y = inside.y();
    while (y > 0 && image.pixelColor(inside.x(), y) != Black) --y;
    return y;
  }

  TChart chart_;
};

TEST_F(ChartRender, EmptyChartShowsChartColourAndFramedBackWall) {
  const QImage image = Grab();
  ASSERT_EQ(image.size(), QSize(ChartWidth, ChartHeight));
  EXPECT_EQ(At(image, {5, ChartHeight / 2}), ChartColor);  // inside the bevels, left of the axis
  EXPECT_EQ(At(image, {ChartWidth / 2, ChartHeight - 5}), ChartColor);
  // Across the middle row: chart colour, then the black frame, then the wall.
  const int midY = ChartHeight * 3 / 4;
  int x = ChartWidth - 5;
  EXPECT_EQ(At(image, {x, midY}), ChartColor);
  while (At(image, {x, midY}) == ChartColor) --x;
  EXPECT_EQ(At(image, {x, midY}), Black);
  EXPECT_EQ(At(image, {x - 1, midY}), BackWall);
  EXPECT_TRUE(PixelsOf(image, Red).empty());
}

TEST_F(ChartRender, PointIsARedCrossClippedToThePlotAndHiddenLeftOfTheAxis) {
  chart_.Series(0).AddXY(-0.021, -1);  // counts for the current axis, is not drawn
  chart_.Series(0).AddXY(0.45, 1);
  const QImage image = Grab();
  const std::vector<QPoint> red = PixelsOf(image, Red);
  ASSERT_EQ(red.size(), 13u);  // one 7x7 cross of 1-pixel lines
  QPoint centre;
  for (const QPoint& p : red) centre += p;
  centre /= 13;
  for (int d = -3; d <= 3; ++d) {
    EXPECT_EQ(At(image, centre + QPoint(d, 0)), Red) << d;
    EXPECT_EQ(At(image, centre + QPoint(0, d)), Red) << d;
  }
  // The largest current lies 4 pixels below the top end of the current axis.
  EXPECT_EQ(centre.y() - FrameAbove(image, centre), MarkerMarginPx);
}

TEST_F(ChartRender, PointsAtTheAxisEndsAreDrawnUpToTheFirstAtTheMaximum) {
  chart_.Series(0).AddXY(-0.02, 0);
  chart_.Series(0).AddXY(0.9, 0);
  chart_.Series(0).AddXY(0.9, 0, {}, clBlue);  // after the first at the maximum: not drawn
  const QImage image = Grab();
  // Each cross half clipped away by the wall's edge: 3 + 7 pixels.
  EXPECT_EQ(PixelsOf(image, Red).size(), 20u);
  EXPECT_TRUE(PixelsOf(image, QColor(0, 0, 255)).empty());
}

TEST_F(ChartRender, CrossesOverlapInIndexOrderWhateverTheirColour) {
  chart_.Series(0).AddXY(-0.1, 0);  // these two set the current axis and are not drawn
  chart_.Series(0).AddXY(-0.1, 1);
  chart_.Series(0).AddXY(0.45, 0.5, {}, clRed);
  chart_.Series(0).AddXY(0.45, 0.507, {}, clBlue);  // about 2 pixels higher
  chart_.Series(0).AddXY(0.45, 0.5);                // red again, over the blue cross
  const QImage image = Grab();
  EXPECT_EQ(PixelsOf(image, Red).size(), 13u);
  const std::size_t blue = PixelsOf(image, QColor(0, 0, 255)).size();
  EXPECT_GT(blue, 0u);
  EXPECT_LT(blue, 13u);
}

TEST_F(ChartRender, ClearedChartLooksAsAtStart) {
  const QImage atStart = Grab();
  for (int k = 0; k < 1100; ++k) chart_.Series(0).AddXY(-0.2 + k * 0.001, k * 1e-5);
  ASSERT_NE(Grab(), atStart);
  chart_.Series(0).Clear();
  EXPECT_EQ(Grab(), atStart);
}

TEST_F(ChartRender, MeasuredPointIsAYellowRingOverTheRunsCross) {
  chart_.Series(0).AddXY(-0.1, 0);  // these two set the current axis and are not drawn
  chart_.Series(0).AddXY(-0.1, 1);
  chart_.Series(0).AddXY(0.45, 0.5);
  chart_.MeasuredSeries().AddXY(0.45, 0.5);
  const QImage image = Grab();
  const QPoint centre = MarkerCentre(image, Yellow);
  std::vector<QPoint> ring;
  for (const QPoint& offset : RingOffsets) ring.push_back(centre + offset);
  // PixelsOf finds them row by row, left to right.
  std::sort(ring.begin(), ring.end(), [](QPoint a, QPoint b) {
    return std::make_pair(a.y(), a.x()) < std::make_pair(b.y(), b.x());
  });
  EXPECT_EQ(PixelsOf(image, Yellow), ring);
  // The cross shows inside the ring and where its arms pass between the
  // ring's pixels: 13 less the 4 the ring covers.
  EXPECT_EQ(At(image, centre), Red);
  EXPECT_EQ(PixelsOf(image, Red).size(), 9u);
}

// The current axis scales to both series as it would to one holding all their
// points: every marker stands where it would stand as a run's point.
TEST_F(ChartRender, CurrentAxisScalesToTheRunsAndTheMeasuredPoints) {
  const struct {
    double RunCurrent;
    double MeasuredCurrent;
  } cases[] = {{0, 1}, {1, 0}, {-2e-3, -5e-3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.MeasuredCurrent);
    chart_.Series(0).Clear();
    chart_.MeasuredSeries().Clear();
    chart_.Series(0).AddXY(0.2, c.RunCurrent);
    chart_.MeasuredSeries().AddXY(0.6, c.MeasuredCurrent);
    const QImage both = Grab();
    const QPoint run = MarkerCentre(both, Red);
    const QPoint measured = MarkerCentre(both, Yellow);

    chart_.MeasuredSeries().Clear();
    chart_.Series(0).AddXY(0.6, c.MeasuredCurrent, {}, clBlue);
    const QImage runsAlone = Grab();
    EXPECT_EQ(run, MarkerCentre(runsAlone, Red));
    EXPECT_EQ(measured, MarkerCentre(runsAlone, QColor(0, 0, 255)));
    // The higher current lies 4 pixels below the top end of the current axis.
    const QPoint higher = c.RunCurrent > c.MeasuredCurrent ? run : measured;
    EXPECT_EQ(higher.y() - FrameAbove(both, higher), MarkerMarginPx);
  }
}

TEST_F(ChartRender, ClearedMeasuredPointsLeaveTheRunsAsDrawnWithoutThem) {
  for (int k = 0; k < 1100; ++k) chart_.Series(0).AddXY(-0.2 + k * 0.001, k * 1e-5);
  const QImage runs = Grab();
  chart_.MeasuredSeries().AddXY(0.3, 0.02);  // above every run's point
  chart_.MeasuredSeries().AddXY(0.5, 0.004);
  ASSERT_NE(Grab(), runs);
  chart_.MeasuredSeries().Clear();
  EXPECT_EQ(Grab(), runs);
}

TEST(EmptyChart, CurrentAxisHasTheSingleLabelZero) {
  TPointSeries series;
  const AxisRange range = AutomaticAxisRange(series.MinYValue(), series.MaxYValue(), 300);
  EXPECT_EQ(LabelValues(range, LabelIncrement(range, 300, [](const LabelStep&) { return 13.0; })),
            std::vector<double>{0});
  EXPECT_EQ(FormatAxisLabel(0, LeftAxisLabelDecimals, ",", "."), "0");
}

// A counting chart: how often the window system has it paint.
class CountingChart : public TChart {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    TChart::paintEvent(event);
  }
};

TEST(ChartRepaint, ARunOfPointsCostsOneDrawingAfterIt) {
  CountingChart chart;
  chart.resize(ChartWidth, ChartHeight);
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  QCoreApplication::processEvents();
  chart.paints = 0;
  for (int k = 0; k < 1100; ++k) chart.Series(0).AddXY(-0.2 + k * 0.001, k * 1e-5);
  EXPECT_EQ(chart.paints, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(chart.paints, 1);
}

TEST(ChartSeries, NumberZeroIsTheOnlySeries) {
  TChart chart;
  EXPECT_EQ(chart.SeriesCount(), 1);
  EXPECT_EQ(&chart.Series(0), &chart.Series(0));
  try {
    chart.Series(1);
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(WindowText(error), "List index out of bounds (1)");
  }
}

}  // namespace
}  // namespace ivcurve
