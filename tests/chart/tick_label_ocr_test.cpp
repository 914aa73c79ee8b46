// The axis labels read back as their texts when an OCR engine reads the chart
// as drawn: digits such as 8 and 3, which a poorly hinted face at 12 pixels
// draws alike, must stay apart.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart.h"
#include "support/default_cell.h"

namespace ivcurve {
namespace {

// The labels are 12 pixels high; the engine reads characters of 30 and more.
constexpr int OcrScale = 6;
constexpr int OcrPaddingPx = 8;  // the engine misses glyphs that touch the page's edge
// The engine takes a point close to a digit for a speck; the glyphs are read
// with this room between them, each as drawn.
constexpr int GlyphGapPx = 3;

// The columns of each glyph of a label, first and last: runs of columns with
// some pixel unlike the background.
std::vector<std::pair<int, int>> GlyphColumns(const QImage& text, const QColor& background) {
  std::vector<std::pair<int, int>> glyphs;
  bool inGlyph = false;
  for (int x = 0; x < text.width(); ++x) {
    bool ink = false;
    for (int y = 0; y < text.height() && !ink; ++y) ink = text.pixelColor(x, y) != background;
    if (ink && !inGlyph) glyphs.emplace_back(x, x);
    if (ink) glyphs.back().second = x;
    inGlyph = ink;
  }
  return glyphs;
}

// The labels cut from the chart, one under another with a line's room
// between them, their glyphs spread apart, enlarged, in black on white, as
// one page; the lines the OCR engine
// reads from it. One run of the engine per page: it takes a second to start.
std::vector<std::string> ReadLabels(const QImage& chart, const std::vector<AxisLabel>& labels,
                                    const QString& scratchFolder) {
  int width = 0;
  int height = 0;
  for (const AxisLabel& label : labels) {
    width = std::max(width, label.Box.width() * 2);  // room for the gaps
    height += 2 * label.Box.height();
  }
  const QColor background = chart.pixelColor(labels.front().Box.topLeft());
  QImage page(width + 2 * OcrPaddingPx, height + 2 * OcrPaddingPx, QImage::Format_RGB32);
  page.fill(background);
  QPainter painter(&page);
  int top = OcrPaddingPx;
  for (const AxisLabel& label : labels) {
    const QImage text = chart.copy(label.Box);
    int left = OcrPaddingPx;
    for (const auto& [first, last] : GlyphColumns(text, background)) {
      painter.drawImage(QPoint(left, top), text.copy(first, 0, last - first + 1, text.height()));
      left += last - first + 1 + GlyphGapPx;
    }
    top += 2 * label.Box.height();
  }
  painter.end();
  const QString path = QDir(scratchFolder).filePath(QStringLiteral("labels.png"));
  // Black text on white, as printed pages are, which the engine reads best.
  QImage ink = page.convertToFormat(QImage::Format_Grayscale8);
  const int threshold = qGray(background.rgb()) / 2;
  for (int y = 0; y < ink.height(); ++y) {
    uchar* row = ink.scanLine(y);
    for (int x = 0; x < ink.width(); ++x) row[x] = row[x] < threshold ? 0 : 255;
  }
  EXPECT_TRUE(ink.scaled(ink.size() * OcrScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .save(path));
  QProcess tesseract;
  tesseract.start(QStringLiteral("tesseract"),
                  {path, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("6"),
                   QStringLiteral("-c"), QStringLiteral("tessedit_char_whitelist=0123456789.,-E")});
  EXPECT_TRUE(tesseract.waitForFinished(60000));
  std::vector<std::string> lines;
  for (const QString& line : QString::fromUtf8(tesseract.readAllStandardOutput()).split(u'\n')) {
    const QString read = line.simplified().remove(u' ');
    if (!read.isEmpty()) lines.push_back(read.toStdString());
  }
  return lines;
}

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
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty())
      << "tesseract is missing: scripts/install-deps installs it";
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
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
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
    for (const AxisLabel& label : labels) texts.push_back(label.Text);
    EXPECT_EQ(ReadLabels(image, labels, scratch.path()), texts);
  }
}

}  // namespace
}  // namespace ivcurve
