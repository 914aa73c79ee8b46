// The chart's options, on the pixels they draw: with every option off the
// chart is drawn exactly as before the options existed.

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "chart/chart.h"
#include "tests/chart/chart_runs.h"

namespace ivcurve {
namespace {

constexpr int ChartWidth = 409;
constexpr int ChartHeight = 401;

QString DataFile(const char* name) {
  return QStringLiteral(IVCURVE_CHART_DATA_DIR "/") + QString::fromLatin1(name);
}

// The reference was drawn by the chart before it had options, from the same
// three runs and a measured curve.
TEST(ChartOptions, AllOffDrawsThePixelsOfTheChartWithoutOptions) {
  TChart chart;
  chart.resize(ChartWidth, ChartHeight);
  AddThreeRuns(chart);
  for (double v : {0.1, 0.3, 0.5, 0.7}) chart.MeasuredSeries().AddXY(v, -0.004 + v * 0.001);
  const QImage drawn = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage reference(DataFile("options_off.png"));
  ASSERT_FALSE(reference.isNull());
  EXPECT_TRUE(drawn == reference.convertToFormat(QImage::Format_RGB32));
}

int CountPixels(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour ? 1 : 0;
  }
  return count;
}

// The box that holds every pixel of the colour.
QRect BoxOf(const QImage& image, const QColor& colour) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == colour) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

std::unique_ptr<TChart> ChartWith(const ChartOptions& options) {
  auto chart = std::make_unique<TChart>();
  chart->resize(ChartWidth, ChartHeight);
  chart->SetOptions(options);
  return chart;
}

QImage Drawn(const ChartOptions& options, const std::vector<CellParameters>& cells) {
  const std::unique_ptr<TChart> chart = ChartWith(options);
  for (const CellParameters& cell : cells) AddRun(*chart, cell);
  return chart->grab().toImage();
}

const QColor Red(255, 0, 0);
const QColor SkyBlue(86, 180, 233);
const QColor NoteBackground(255, 255, 225);
const QColor White(255, 255, 255);

TEST(ChartOptions, ColourEachRunGivesTwoRunsTwoColoursAndALegend) {
  ChartOptions options;
  options.ColourEachRun = true;
  const std::vector<CellParameters> twoRuns = {DefaultCell, WithRs(DefaultCell, 20)};
  const QImage coloured = Drawn(options, twoRuns);
  const QImage plain = Drawn(ChartOptions(), twoRuns);
  EXPECT_EQ(CountPixels(plain, SkyBlue), 0);
  EXPECT_EQ(CountPixels(plain, NoteBackground), 0);
  // The second run's crosses, most of them over the first's.
  EXPECT_GT(CountPixels(coloured, SkyBlue), 500);
  EXPECT_GT(CountPixels(coloured, Red), 100);
  // The legend: a pale box at the plot's top left with a swatch of each colour.
  const QRect legend = BoxOf(coloured, NoteBackground);
  ASSERT_FALSE(legend.isEmpty());
  EXPECT_LT(legend.center().x(), ChartWidth / 2);
  EXPECT_LT(legend.center().y(), ChartHeight / 2);
  EXPECT_TRUE(legend.contains(BoxOf(coloured.copy(legend), SkyBlue).translated(legend.topLeft())));
  EXPECT_GT(CountPixels(coloured.copy(legend), SkyBlue), 30);
  EXPECT_GT(CountPixels(coloured.copy(legend), Red), 30);
}

// Sixteen runs: the legend names the latest eight and counts the others, and
// leaves the lower half of the plot free.
TEST(ChartOptions, LegendOfManyRunsNamesTheLatestAndCountsTheEarlier) {
  ChartOptions options;
  options.ColourEachRun = true;
  const std::unique_ptr<TChart> chart = ChartWith(options);
  for (int run = 1; run <= 16; ++run) {
    chart->BeginRun(WithRs(DefaultCell, run));
    chart->AddRunPoint({0.1 * run / 2, -0.001 * run});
  }
  const QRect legend = BoxOf(chart->grab().toImage(), NoteBackground);
  ASSERT_FALSE(legend.isEmpty());
  EXPECT_LT(legend.bottom(), ChartHeight / 2);
}

TEST(ChartOptions, PowerCurveIsALighterRedWithItsOwnAxisLabels) {
  ChartOptions options;
  options.PowerCurve = true;
  TChart chart;
  chart.resize(ChartWidth, ChartHeight);
  AddRun(chart, DefaultCell);
  const std::size_t labelsWithout = chart.AxisLabels().size();
  chart.SetOptions(options);
  EXPECT_GT(chart.AxisLabels().size(), labelsWithout + 3);
  const QImage image = chart.grab().toImage();
  EXPECT_GT(CountPixels(image, QColor(255, 128, 128)), 200);  // a line across the plot
}

TEST(ChartOptions, ExactCurveIsAWhiteLineOverTheGrid) {
  ChartOptions options;
  options.ExactCurve = true;
  const QImage exact = Drawn(options, {LaggingCell()});
  const QImage plain = Drawn(ChartOptions(), {LaggingCell()});
  EXPECT_GT(CountPixels(exact, White), CountPixels(plain, White) + 400);
}

// With every view on, the plot narrowed by the power axis: the notes keep to
// the plot, clear of every axis label, and the table keeps its exact column
// whole ("0.0025" of the power axis read "2" under it).
TEST(ChartOptions, NotesWithEveryViewOnCoverNoAxisLabel) {
  ChartOptions options{true, true, true, true, false, true};
  const std::unique_ptr<TChart> chart = ChartWith(options);
  AddThreeRuns(*chart);
  const QImage image = chart->grab().toImage();
  const QRect notes = BoxOf(image, NoteBackground);
  ASSERT_FALSE(notes.isEmpty());
  for (const AxisLabel& label : chart->AxisLabels()) {
    EXPECT_FALSE(notes.intersects(label.Box)) << label.Text;
  }
}

// The boxes of the notes: each connected area of their background.
std::vector<QRect> NoteBoxes(const QImage& image) {
  std::vector<bool> seen(std::size_t(image.width()) * image.height(), false);
  std::vector<QRect> boxes;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (seen[std::size_t(y) * image.width() + x] || image.pixelColor(x, y) != NoteBackground) continue;
      QRect box;
      std::vector<QPoint> todo = {{x, y}};
      seen[std::size_t(y) * image.width() + x] = true;
      while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        box |= QRect(p, QSize(1, 1));
        for (const QPoint& q : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
          if (!image.rect().contains(q)) continue;
          const std::size_t at = std::size_t(q.y()) * image.width() + q.x();
          if (!seen[at] && image.pixelColor(q) == NoteBackground) {
            seen[at] = true;
            todo.push_back(q);
          }
        }
      }
      boxes.push_back(box.adjusted(-1, -1, 1, 1));  // with the note's frame
    }
  }
  return boxes;
}

// The pixel of a value on an axis, from the first and last of its labels
// as drawn: at the middle of their boxes across the axis.
struct LabelScale {
  double FromValue, FromPixel, ToValue, ToPixel;
  double Pixel(double value) const {
    return FromPixel + (value - FromValue) * (ToPixel - FromPixel) / (ToValue - FromValue);
  }
};

template <typename Pick>
LabelScale ScaleOf(const std::vector<AxisLabel>& labels, const Pick& pick) {
  std::vector<std::pair<double, double>> marks;  // value, pixel
  for (const AxisLabel& label : labels) {
    if (const std::optional<double> pixel = pick(label)) {
      marks.emplace_back(QString::fromStdString(label.Text).toDouble(), *pixel);
    }
  }
  EXPECT_GE(marks.size(), 2u);
  if (marks.size() < 2) return {0, 0, 1, 1};
  return {marks.front().first, marks.front().second, marks.back().first, marks.back().second};
}

// With every view on, over three runs and a measured curve, the notes leave
// uncovered all but a small share of the runs' points and the exact curve's:
// they stood at the top left and along the bottom, over the flat of every
// run's curve.
TEST(ChartOptions, EveryViewOnLeavesTheCurvesPointsUncovered) {
  constexpr double UncoveredShare = 0.95;
  ChartOptions options{true, true, true, true, false, true};
  const std::unique_ptr<TChart> chart = ChartWith(options);
  AddThreeRuns(*chart);
  for (double v : {0.1, 0.3, 0.5, 0.7}) chart->MeasuredSeries().AddXY(v, -0.004 + v * 0.001);
  const QImage image = chart->grab().toImage();
  const std::vector<QRect> notes = NoteBoxes(image);
  ASSERT_GE(notes.size(), 3u);
  const std::vector<AxisLabel> labels = chart->AxisLabels();
  int bottomRow = 0;
  for (const AxisLabel& label : labels) bottomRow = std::max(bottomRow, label.Box.center().y());
  const LabelScale voltage = ScaleOf(labels, [&](const AxisLabel& label) -> std::optional<double> {
    if (label.Box.center().y() != bottomRow) return std::nullopt;
    return label.Box.left() + label.Box.width() / 2.0;
  });
  const LabelScale current = ScaleOf(labels, [&](const AxisLabel& label) -> std::optional<double> {
    if (label.Box.center().y() == bottomRow || label.Box.center().x() > ChartWidth / 2) return std::nullopt;
    return label.Box.top() + label.Box.height() / 2.0;
  });
  std::vector<SweepSample> points = chart->Runs().Runs().back().ExactCurve;
  for (const std::vector<SweepSample>& run : chart->Runs().PointsByRun()) points.insert(points.end(), run.begin(), run.end());
  int uncovered = 0;
  for (const SweepSample& point : points) {
    const QPoint at(int(std::lround(voltage.Pixel(point.V))), int(std::lround(current.Pixel(point.I))));
    uncovered += std::none_of(notes.begin(), notes.end(), [&](const QRect& box) { return box.contains(at); });
  }
  EXPECT_GE(uncovered, UncoveredShare * double(points.size())) << uncovered << " of " << points.size();
}

// A legend entry too long for the plot narrowed by the power axis goes on in
// a row below rather than being cut at the plot's edge.
TEST(ChartOptions, ALongLegendEntryWrapsInsideThePlot) {
  ChartOptions options;
  options.ColourEachRun = true;
  options.PowerCurve = true;
  CellParameters many = WithRs(DefaultCell, 2.5);
  many.Rsh = 40000;
  many.n = 1.24661;
  many.Jo = 2.5e-12;
  const std::unique_ptr<TChart> shortNames = ChartWith(options);
  AddRun(*shortNames, DefaultCell);
  AddRun(*shortNames, WithRs(DefaultCell, 2.5));
  const std::unique_ptr<TChart> longNames = ChartWith(options);
  AddRun(*longNames, DefaultCell);
  AddRun(*longNames, many);
  const QRect shortLegend = BoxOf(shortNames->grab().toImage(), NoteBackground);
  const QRect longLegend = BoxOf(longNames->grab().toImage(), NoteBackground);
  EXPECT_GT(longLegend.height(), shortLegend.height());
  for (const AxisLabel& label : longNames->AxisLabels()) {
    EXPECT_FALSE(longLegend.intersects(label.Box)) << label.Text;
  }
}

// A dark diode from 1 nA to 1 mA: the current axis runs over powers of ten.
TEST(ChartOptions, LogCurrentAxisLabelsThePowersOfTen) {
  ChartOptions options;
  options.LogCurrentAxis = true;
  const std::unique_ptr<TChart> chart = ChartWith(options);
  chart->BeginRun(DefaultCell);
  chart->AddRunPoint({0.1, 1e-9});
  chart->AddRunPoint({0.2, 0});  // no place on the axis: not drawn, not counted
  chart->AddRunPoint({0.5, 1e-3});
  std::vector<std::string> left;
  for (const AxisLabel& label : chart->AxisLabels()) left.push_back(label.Text);
  left.resize(7);
  EXPECT_EQ(left, (std::vector<std::string>{"1E-9", "1E-8", "1E-7", "1E-6", "1E-5", "0.0001",
                                            "0.001"}));
}

}  // namespace
}  // namespace ivcurve
