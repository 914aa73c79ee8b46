// The axis labels read back as their texts when an OCR engine reads the chart
// as drawn: digits such as 8 and 3, which a poorly hinted face at 12 pixels
// draws alike, must stay apart.

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "chart/chart.h"
#include "support/ocr_reader.h"
#include "support/default_cell.h"

namespace ivcurve {
namespace {

struct Case {
  const char* Name;
  std::vector<std::pair<double, double>> Points;
  ChartOptions Options;
};

ChartOptions PowerAndLogAxes() {
  ChartOptions options;
  options.PowerCurve = true;
  options.LogCurrentAxis = true;
  return options;
}

TEST(TickLabelOcr, EveryLabelReadsBackAsItsText) {
  ASSERT_TRUE(OcrEngineFound()) << "tesseract is missing: scripts/install-deps installs it";
  const Case cases[] = {
      {"no points", {}},
      {"tenths with 8s and 3s", {{0.1, -0.09}, {0.8, 0.083}}},
      {"ten-thousandths", {{0.1, -0.00088}, {0.8, 0.00033}}},
      {"thirds of a milliampere", {{0.1, -0.0039}, {0.8, 0.0038}}},
      {"large currents", {{0.1, -3800}, {0.8, 8300}}},
      // Powers of ten at the left, the power's labels at the right.
      {"logarithmic and power axes", {{0.1, -3.8e-9}, {0.5, -0.0083}, {0.8, 0.0035}},
       PowerAndLogAxes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TChart chart;
    chart.resize(409, 401);
    chart.SetOptions(c.Options);
    chart.BeginRun(DefaultCell);
    for (const auto& [v, i] : c.Points) chart.AddRunPoint({v, i});
    const QImage image = chart.grab().toImage();
    const std::vector<AxisLabel> labels = chart.AxisLabels();
    ASSERT_FALSE(labels.empty());
    std::vector<std::string> texts;
    std::vector<QRect> boxes;
    for (const AxisLabel& label : labels) {
      texts.push_back(label.Text);
      boxes.push_back(label.Box);
    }
    EXPECT_EQ(ReadTexts(image, boxes, image.pixelColor(labels.front().Box.topLeft())), texts);
  }
}

}  // namespace
}  // namespace ivcurve
