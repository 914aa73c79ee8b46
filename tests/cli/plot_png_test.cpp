// The chart as a PNG picture: drawn directly, and written by ivcurve-cli
// --plot, read back and checked by its pixels.

#include "chart/plot_png.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run_cli.h"
#include "chart/chart.h"

namespace ivcurve {
namespace {

constexpr int ChartWidthPx = 409;  // the window's chart
constexpr int ChartHeightPx = 401;
// Inside the three 1-pixel rings of the chart's frame: outer bevel, band, inner bevel.
constexpr int InsideFramePx = 3;
const QColor ChartColor(128, 128, 192);
const QColor BackWallColor(64, 128, 128);
const QColor Red(255, 0, 0);
// 920 crosses of 13 pixels overlap along the curve, yet cover far more than this.
constexpr int ManyRedPixels = 1000;

QImage PngImage(const std::string& bytes) {
  return QImage::fromData(QByteArray(bytes.data(), static_cast<int>(bytes.size())), "PNG");
}

struct RedPixels {
  int Count = 0;
  int LeftmostX = -1;
};

RedPixels FindRed(const QImage& image) {
  RedPixels red;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) != Red) continue;
      ++red.Count;
      if (red.LeftmostX < 0 || x < red.LeftmostX) red.LeftmostX = x;
    }
  }
  return red;
}

// The left frame line of the plot rectangle: just left of the back wall's
// first pixel in the middle row. The point at -0.02 V stands on it.
int PlotLeftFrameX(const QImage& image) {
  const int y = image.height() / 2;
  for (int x = 0; x < image.width(); ++x) {
    if (image.pixelColor(x, y) == BackWallColor) return x - 1;
  }
  ADD_FAILURE() << "no back wall in the middle row";
  return -1;
}

void ExpectChartColourInsideTheCorners(const QImage& image) {
  const int right = image.width() - 1 - InsideFramePx;
  const int bottom = image.height() - 1 - InsideFramePx;
  EXPECT_EQ(image.pixelColor(InsideFramePx, InsideFramePx), ChartColor);
  EXPECT_EQ(image.pixelColor(right, InsideFramePx), ChartColor);
  EXPECT_EQ(image.pixelColor(InsideFramePx, bottom), ChartColor);
  EXPECT_EQ(image.pixelColor(right, bottom), ChartColor);
}

// --- Drawn directly

TEST(RenderChartPngTest, IsTheChartWidgetDrawnWithThePoints) {
  const std::vector<SweepSample> points = {{-0.1, -0.004}, {0.2, -0.003}, {0.45, 0.001}, {0.95, 0.002}};
  const QImage image = PngImage(RenderChartPng(points, 300, 200));
  ASSERT_EQ(image.size(), QSize(300, 200));
  TChart chart;
  chart.resize(300, 200);
  for (const SweepSample& point : points) chart.Series(0).AddXY(point.V, point.I);
  EXPECT_EQ(image, chart.grab().toImage().convertToFormat(image.format()));
  // Two whole crosses: -0.1 V lies left of the voltage axis, 0.95 V beyond its end.
  EXPECT_EQ(FindRed(image).Count, 2 * 13);
}

TEST(RenderChartPngTest, AnEmptyRunGivesTheEmptyChart) {
  const QImage image = PngImage(RenderChartPng({}, ChartWidthPx, ChartHeightPx));
  ASSERT_EQ(image.size(), QSize(ChartWidthPx, ChartHeightPx));
  ExpectChartColourInsideTheCorners(image);
  EXPECT_EQ(FindRed(image).Count, 0);
}

// --- Written by ivcurve-cli --plot

class PlotOptionTest : public ::testing::Test {
 protected:
  PlotOptionTest() : file_(scratch_.Path() + ".png") {}
  ~PlotOptionTest() override { unlink(file_.c_str()); }

  QImage Picture() const { return QImage(QString::fromStdString(file_), "PNG"); }

  const ScratchFile scratch_;  // reserves a unique name for the picture
  const std::string file_;
};

TEST_F(PlotOptionTest, DrawsTheSweepAtTheWindowsChartSize) {
  const Finished run = RunCli({"--plot=" + file_});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(Lines(run.Out).size(), 7u);
  EXPECT_EQ(run.Err, "");
  const QImage image = Picture();
  ASSERT_EQ(image.size(), QSize(ChartWidthPx, ChartHeightPx));
  ExpectChartColourInsideTheCorners(image);
  const RedPixels red = FindRed(image);
  EXPECT_GT(red.Count, ManyRedPixels);
  // The 180 points left of -0.02 V are not drawn, and no cross reaches out.
  EXPECT_GE(red.LeftmostX, PlotLeftFrameX(image));
}

// --fit --plot: the helper gets both series and draws the measured points as
// yellow rings beside the red crosses of the fitted curve.
TEST_F(PlotOptionTest, DrawsAFitsMeasuredPointsInYellowBesideTheFittedCurve) {
  const Finished samples = RunCli({"--method=exact", "--samples"});
  ASSERT_EQ(samples.Status, 0);
  // Every 25th point, so that the rings leave most of the curve's crosses in view.
  const std::vector<std::string> lines = Lines(samples.Out);
  std::string sparse = lines[0] + "\n";
  int rings = 0;
  for (std::size_t i = 25; i < lines.size(); i += 25, ++rings) sparse += lines[i] + "\n";
  const ScratchFile curve(sparse);
  const Finished run = RunCli({"--fit=" + curve.Path(), "--plot=" + file_});
  EXPECT_EQ(run.Status, 0) << run.Err;
  const QImage image = Picture();
  ASSERT_EQ(image.size(), QSize(ChartWidthPx, ChartHeightPx));
  EXPECT_GT(FindRed(image).Count, ManyRedPixels);
  int yellow = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) yellow += image.pixelColor(x, y) == QColor(Qt::yellow);
  }
  EXPECT_GT(yellow, 10 * rings);  // a ring is 16 pixels, a few hidden by the frame or a neighbour
}

// A module's curve of 26 points from -1 V to 32 V: the fit's picture follows
// the data, so that its yellow rings span the picture's width (on the
// window's chart, at -0.02 to 0.9 V, two of them would show), and the blue
// residual dots lie in the panel below the curve only.
TEST_F(PlotOptionTest, AFitsPictureFollowsTheMeasuredPointsAndShowsTheResidualsBelow) {
  for (const bool log : {false, true}) {
    SCOPED_TRACE(log);
    std::vector<std::string> arguments = {"--fit=" + std::string(IVCURVE_CLI_DATA_DIR) + "/module_tracer.csv",
                                          "--Ns=36", "--plot=" + file_};
    if (log) arguments.push_back("--log-current");
    const Finished run = RunCli(arguments);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const QImage image = Picture();
    ASSERT_EQ(image.size(), QSize(ChartWidthPx, ChartHeightPx));
    int left = image.width(), right = -1, highestBlue = image.height(), red = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor colour = image.pixelColor(x, y);
        if (colour == QColor(Qt::yellow)) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
        if (colour == QColor(0, 0, 255)) highestBlue = std::min(highestBlue, y);
        red += colour == Red;
      }
    }
    EXPECT_LT(left, image.width() / 4);
    EXPECT_GT(right, 3 * image.width() / 4);
    EXPECT_GT(highestBlue, image.height() / 2);
    EXPECT_LT(highestBlue, image.height());
    EXPECT_GT(red, ManyRedPixels / 2);
  }
}

TEST_F(PlotOptionTest, TakesTheGivenSize) {
  const Finished run = RunCli({"--plot=" + file_, "--size=640x300", "--method=exact"});
  EXPECT_EQ(run.Status, 0);
  const QImage image = Picture();
  ASSERT_EQ(image.size(), QSize(640, 300));
  ExpectChartColourInsideTheCorners(image);
  EXPECT_GT(FindRed(image).Count, ManyRedPixels);
}

TEST_F(PlotOptionTest, DrawsTheExactCurveWhereTheSweepFailsAtOnce) {
  // A photocurrent of 50 MA: the 1 nA search step vanishes against the
  // current, while the exact curve has no trouble.
  const Finished exact = RunCli({"--plot=" + file_, "--Jph=1e8", "--method=exact"});
  EXPECT_EQ(exact.Status, 0);
  EXPECT_GT(FindRed(Picture()).Count, ManyRedPixels);
  const Finished sweep = RunCli({"--plot=" + file_, "--Jph=1e8"});
  EXPECT_EQ(sweep.Status, 1);
  EXPECT_EQ(sweep.Err, "ivcurve-cli: the current search does not converge (V = -0.2 V)\n");
  // The failed run's chart is written all the same, with the points it found: none.
  const QImage image = Picture();
  ASSERT_EQ(image.size(), QSize(ChartWidthPx, ChartHeightPx));
  EXPECT_EQ(FindRed(image).Count, 0);
}

TEST_F(PlotOptionTest, APictureThatCannotBeWrittenLeavesNothingAndFailsTheRun) {
  const std::string underAFile = scratch_.Path() + "/iv.png";
  const Finished run = RunCli({"--plot=" + underAFile});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(Lines(run.Out).size(), 7u);  // the run itself completed
  EXPECT_EQ(run.Err, "ivcurve-cli: cannot write '" + underAFile + "': Not a directory.\n");
  // The helper speaks the language of the environment it shares with the tool.
  EXPECT_EQ(RunCli({"--plot=" + underAFile}, "", "", "ja_JP.UTF-8").Err,
            "ivcurve-cli: '" + underAFile + "' に書き込めません: Not a directory.\n");
  EXPECT_EQ(ReadWhole(scratch_.Path()), "");
}

// Unsets an environment variable for its lifetime.
class UnsetVariable {
 public:
  explicit UnsetVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) before_ = value;
    unsetenv(name);
  }
  ~UnsetVariable() {
    if (before_) setenv(name_, before_->c_str(), 1);
  }
  UnsetVariable(const UnsetVariable&) = delete;
  UnsetVariable& operator=(const UnsetVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

TEST_F(PlotOptionTest, NeedsNoScreenAndNamesNoPlatform) {
  const UnsetVariable platform("QT_QPA_PLATFORM");
  const UnsetVariable display("DISPLAY");
  const Finished run = RunCli({"--plot=" + file_, "--Jph=1e-6", "--Jo=1e-20"});
  EXPECT_EQ(run.Status, 0);
  // Nothing of Qt; only the grid's lag on a cell of 0.5 uA.
  EXPECT_EQ(run.Err, "ivcurve-cli: the 1 nA grid lags the exact curve by over 1 %: FF exact 0.25, Rsc exact 50010 Ohm\n");
  EXPECT_EQ(Picture().size(), QSize(ChartWidthPx, ChartHeightPx));
}

// Puts a folder in front of PATH for its lifetime.
class PathInFront {
 public:
  explicit PathInFront(const std::string& folder) {
    if (const char* path = std::getenv("PATH")) before_ = path;
    setenv("PATH", (folder + ":" + before_).c_str(), 1);
  }
  ~PathInFront() { setenv("PATH", before_.c_str(), 1); }
  PathInFront(const PathInFront&) = delete;
  PathInFront& operator=(const PathInFront&) = delete;

 private:
  std::string before_;
};

TEST_F(PlotOptionTest, TheHelperIsTakenFromItsFolderBesideTheToolAndNowhereElse) {
  // A copy of the tool in a folder of its own, while the folder of the built
  // helper stands first on PATH.
  const std::filesystem::path alone = scratch_.Path() + "-alone";
  std::filesystem::create_directories(alone / "bin");
  const std::filesystem::path tool = alone / "bin" / "ivcurve-cli";
  std::filesystem::copy_file(CliPath(), tool);
  const std::filesystem::path helperFolder = IVCURVE_PLOT_HELPER_FOLDER;
  const PathInFront builtFolder(std::filesystem::path(CliPath()).parent_path() / helperFolder);
  const Finished run = RunProgram(tool, {"--plot=" + file_});
  std::filesystem::remove_all(alone);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(Lines(run.Out).size(), 7u);  // the run itself completed
  const std::filesystem::path helper = (alone / "bin" / helperFolder / "ivcurve-plot").lexically_normal();
  EXPECT_EQ(run.Err, "ivcurve-cli: cannot write '" + file_ + "': " + helper.string() +
                         " cannot be started: No such file or directory.\n");
  EXPECT_FALSE(std::filesystem::exists(file_));
}

}  // namespace
}  // namespace ivcurve
