// The chart's options, on the pixels they draw: with every option off the
// chart is drawn exactly as before the options existed.

#include <QImage>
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

}  // namespace
}  // namespace ivcurve
