/*
 * Drives RunTool inside the test process, with string streams in place of the console, and checks
 * the exit status and the exact text of both output streams. Plain runs go through Run. Chart runs
 * go through RunPlotting, which passes a callback that records each drawing in place of a real
 * chart writer, so a test can compare the points with ones it computes itself. The failure cases
 * throw from that callback or pass unusable parameters, then check which message and status come
 * out and whether a chart was still asked for.
 */
#include "cli/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>
#include <sstream>
#include <string>
#include <vector>

#include "core/exact_curve.h"
#include "core/math_error_report.h"
#include "io/atomic_file.h"
#include "io/curve_csv.h"
#include "run/simulation.h"
#include "support/swept_samples.h"

namespace ivcurve::cli {
namespace {

// A cell whose exponential overflows at the start of the sweep and that
// sweeps in a few ten thousand evaluations.
const std::vector<std::string> OverflowingCell = {"--Rs=1e6", "--Jph=1e-4"};

// GoogleTest builds a new fixture for each test, so the streams start empty. Within one test they
// accumulate, so a test that runs the tool repeatedly has to reset them itself.
class RunToolTest : public ::testing::Test {
 protected:
  std::istringstream in_;
  std::ostringstream out_;
  std::ostringstream err_;

  int Run(const std::vector<std::string>& arguments, const std::string& input = "") {
    in_.str(input);
    return RunTool(arguments, {in_, out_, err_, false});
  }
};

// The batch holds three sets, and only the two with Rs = 1e6 overflow, so two lines are expected.
// One line would mean the report-once state outlived a set; more would mean it reported repeated
// overflows within a set.
TEST_F(RunToolTest, EachSetOfABatchReportsItsOverflowOnce) {
  EXPECT_EQ(Run({"--batch=-", "--Jph=1e-4", "--Jo=1e-20"}, "Rs\n1e6\n10\n1e6\n"), ExitSuccess);
  EXPECT_EQ(err_.str(), "exp: OVERFLOW error\nexp: OVERFLOW error\n");
}

TEST_F(RunToolTest, TheReportInstalledBeforeIsBackAfterwards) {
  std::vector<std::string> outerReports;
  // The callback holds outerReports by reference, so the earlier report must be put back before
  // that vector goes out of scope.
  const MathErrorReport before = InstallMathErrorReport(
      [&](std::string_view function, std::string_view) { outerReports.emplace_back(function); });
  EXPECT_EQ(Run(OverflowingCell), ExitSuccess);
  EXPECT_EQ(err_.str(), "exp: OVERFLOW error\n");
  // Called by hand after the run, this must reach the outer callback. The single "exp" expected
  // below therefore proves two things: the run's own overflow stayed out of outerReports, and the
  // outer report was reinstalled.
  CallMathErrorReport("exp", "OVERFLOW");
  InstallMathErrorReport(before);
  EXPECT_EQ(outerReports, std::vector<std::string>{"exp"});
}

// The window's defaults, except a cell small and dark enough to sweep in a few
// thousand evaluations.
const std::vector<std::string> QuickCell = {"--Jph=1e-6", "--Jo=1e-20"};
// The same cell as QuickCell, written out in the field order of CellParameters with the defaults
// filled in. Change both together, or the expected sweep belongs to another cell.
const InputTexts QuickCellTexts = {"0.5", "1e-6", "10", "50e3", "1.5", "300", "1e-20"};
// The quick cell's 0.5 uA is too little for the 1 nA grid to follow: its sweep says so.
const std::string QuickCellLag = "ivcurve-cli: the 1 nA grid lags the exact curve by over 1 %: FF exact 0.25, Rsc exact 50010 Ohm\n";

// Takes the first list by value, so the shared QuickCell constant stays unchanged.
std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

std::size_t LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// Stricter than ==: 0.0 and -0.0 differ here, while a NaN matches a NaN with the same bits.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Keeps what the tool hands to the chart writer instead of drawing it.
class ChartPlotTest : public RunToolTest {
 protected:
  struct Drawing {
    std::vector<SweepSample> Points;
    std::vector<SweepSample> Measured;
    std::string File;
    int Width;
    int Height;
  };

  // Leaves in_ alone, so a test that reads standard input must fill in_ before calling this.
  int RunPlotting(const std::vector<std::string>& arguments) {
    return RunTool(arguments, {in_, out_, err_, false},
                   [this](const std::vector<SweepSample>& points, const std::vector<SweepSample>& measured,
                          const std::string& file, int width, int height, const PlotView&) {
                     drawings_.push_back({points, measured, file, width, height});
                     // Thrown after the drawing is recorded, so drawings_ also shows calls that
                     // failed.
                     if (failDrawing_) throw EFileWriteError(file, "Disk full");
                   });
  }

  static std::vector<SweepSample> SweptPoints(const InputTexts& texts) {
    return SweptSamples(ParseCellParameters(texts, '.'));
  }

  // A failed ASSERT leaves only this helper, and the calling test goes on. The size check comes
  // first because the loop indexes both vectors by the same i.
  static void ExpectSamePoints(const std::vector<SweepSample>& actual, const std::vector<SweepSample>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
      ASSERT_TRUE(SameBits(actual[i].V, expected[i].V) && SameBits(actual[i].I, expected[i].I)) << i;
    }
  }

  std::vector<Drawing> drawings_;
  bool failDrawing_ = false;
};

TEST_F(ChartPlotTest, TheSweepsPointsGoToTheChartAtTheWindowsChartSize) {
  EXPECT_EQ(RunPlotting(With(QuickCell, {"--plot=iv.png"})), ExitSuccess);
  ASSERT_EQ(drawings_.size(), 1u);
  EXPECT_EQ(drawings_[0].File, "iv.png");
  EXPECT_EQ(drawings_[0].Width, 409);
  EXPECT_EQ(drawings_[0].Height, 401);
  ExpectSamePoints(drawings_[0].Points, SweptPoints(QuickCellTexts));
  EXPECT_EQ(LineCount(out_.str()), 7u);  // the figures as without --plot
  EXPECT_EQ(err_.str(), QuickCellLag);
}

TEST_F(ChartPlotTest, TheExactCurvesPointsGoToTheChartAtTheGivenSize) {
  EXPECT_EQ(RunPlotting({"--method=exact", "--plot=iv.png", "--size=640x480"}), ExitSuccess);
  ASSERT_EQ(drawings_.size(), 1u);
  EXPECT_EQ(drawings_[0].Width, 640);
  EXPECT_EQ(drawings_[0].Height, 480);
  const CellParameters cell = ParseCellParameters(DefaultInputTexts, '.');
  std::vector<SweepSample> exact;
  for (const double V : SweepVoltages()) exact.push_back({V, ExactCurrent(cell, V)});
  ExpectSamePoints(drawings_[0].Points, exact);
  EXPECT_EQ(LineCount(out_.str()), 11u);
}

// A fit draws the file's points, in the file's order, in the measured series
// and the fitted cell's exact curve in the run's series; the report is printed
// as without --plot.
TEST_F(ChartPlotTest, AFitDrawsTheMeasuredPointsAndTheFittedCurve) {
  const CellParameters cell = ParseCellParameters(DefaultInputTexts, '.');
  std::vector<SweepSample> measured;
  std::string csv = "V,I\n";
  // Runs from about 0.9 V down to 0 V in 31 points; the descending order would expose a reader
  // that sorts the file.
  for (int i = 30; i >= 0; --i) {
    const double V = 0.03 * i;
    measured.push_back({V, ExactCurrent(cell, V)});
    csv += CurveCsvLine(measured.back()) + "\n";
  }
  in_.str(csv);
  EXPECT_EQ(RunPlotting({"--fit=-", "--plot=fit.png"}), ExitSuccess) << err_.str();
  ASSERT_EQ(drawings_.size(), 1u);
  // Compared bit by bit, so the CSV text must carry enough digits to give back the same doubles.
  ExpectSamePoints(drawings_[0].Measured, measured);
  ASSERT_EQ(drawings_[0].Points.size(), SweepVoltages().size());
  EXPECT_EQ(drawings_[0].Points.front().V, SweepVoltages().front());
  // The curve comes from fitted parameters, so it is held to a tolerance rather than to equal
  // bits.
  EXPECT_NEAR(drawings_[0].Points[700].I, ExactCurrent(cell, SweepVoltages()[700]), 1e-12);
  EXPECT_EQ(out_.str().substr(0, 6), "S 0.5\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(ChartPlotTest, ARunThatFailsAfterItsCurveBeganStillDrawsItsPoints) {
  EXPECT_EQ(RunPlotting({"--S=0", "--Jo=1e-20", "--plot=iv.png"}), ExitRunFailed);
  ASSERT_EQ(drawings_.size(), 1u);
  ExpectSamePoints(drawings_[0].Points, SweptPoints({"0", "10e-3", "10", "50e3", "1.5", "300", "1e-20"}));
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "ivcurve-cli: floating-point division by zero.\n");
}

// The search already fails at -0.2 V, the sweep's first voltage, yet the writer is still called
// once, with no points.
TEST_F(ChartPlotTest, ARunThatFailsAtItsFirstSampleDrawsAnEmptyChart) {
  EXPECT_EQ(RunPlotting({"--Jph=1e8", "--plot=iv.png"}), ExitRunFailed);
  ASSERT_EQ(drawings_.size(), 1u);
  EXPECT_TRUE(drawings_[0].Points.empty());
  EXPECT_EQ(err_.str(), "ivcurve-cli: the current search does not converge (V = -0.2 V)\n");
}

// Here the failure comes before any curve begins, so the writer is not called at all.
TEST_F(ChartPlotTest, UnreadableParametersDrawNothing) {
  EXPECT_EQ(RunPlotting({"--Rs=x", "--plot=iv.png"}), ExitRunFailed);
  EXPECT_TRUE(drawings_.empty());
  EXPECT_EQ(err_.str(), "ivcurve-cli: --Rs: 'x' is not a number.\n");
}

TEST_F(ChartPlotTest, AChartThatCannotBeWrittenFailsTheRunWithItsMessage) {
  failDrawing_ = true;
  EXPECT_EQ(RunPlotting(With(QuickCell, {"--plot=iv.png", "--samples"})), ExitRunFailed);
  // The samples are already printed in full when the chart fails; the failure does not take them
  // back.
  EXPECT_EQ(LineCount(out_.str()), 1101u);
  EXPECT_EQ(err_.str(), "ivcurve-cli: cannot write 'iv.png': Disk full.\n");
}

// This cell alone ends with the convergence error and the same exit status, so only the text of
// err_ shows which failure won.
TEST_F(ChartPlotTest, WhenThePictureFailsAfterTheRunItsErrorIsTheOneReported) {
  failDrawing_ = true;
  EXPECT_EQ(RunPlotting({"--Jph=1e8", "--plot=iv.png"}), ExitRunFailed);
  EXPECT_EQ(err_.str(), "ivcurve-cli: cannot write 'iv.png': Disk full.\n");
}

TEST_F(RunToolTest, FailuresOfTheSystemEndTheRunWithTheirMessageAndExitOne) {
  struct Case {
    std::function<void()> Raise;
    std::string Message;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); },
       "ivcurve-cli: out of memory; a smaller input, fewer --jobs or a higher memory limit (ulimit -v) lets it run\n"},
      {[] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread"); },
       "ivcurve-cli: thread: Resource temporarily unavailable\n"},
      {[] { throw std::length_error("vector::reserve"); }, "ivcurve-cli: vector::reserve\n"},
  };
  for (const Case& c : cases) {
    out_.str("");
    err_.str("");
    const int status =
        RunTool(With(QuickCell, {"--plot=iv.png"}), {in_, out_, err_, false},
                [&c](const std::vector<SweepSample>&, const std::vector<SweepSample>&, const std::string&, int,
                     int, const PlotView&) { c.Raise(); });
    EXPECT_EQ(status, ExitRunFailed) << c.Message;
    // The lag warning comes first because the writer throws only after the run has printed it.
    EXPECT_EQ(err_.str(), QuickCellLag + c.Message);
  }
}

// Run passes no chart callback, which is what makes --plot a usage error here.
TEST_F(RunToolTest, PlotWithoutAChartWriterIsAUsageMistake) {
  EXPECT_EQ(Run({"--plot=iv.png"}), ExitUsageError);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(),
            "ivcurve-cli: --plot needs the window's chart, and this ivcurve-cli was built without the "
            "window.\n"
            "ivcurve-cli: see ivcurve-cli --help\n");
}

}  // namespace
}  // namespace ivcurve::cli
