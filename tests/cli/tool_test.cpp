#include "cli/tool.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/math_error_report.h"

namespace ivcurve::cli {
namespace {

// A cell whose exponential overflows at the start of the sweep and that
// sweeps in a few ten thousand evaluations.
const std::vector<std::string> OverflowingCell = {"--Rs=1e6", "--Jph=1e-4"};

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

TEST_F(RunToolTest, EachSetOfABatchReportsItsOverflowOnce) {
  EXPECT_EQ(Run({"--batch=-", "--Jph=1e-4", "--Jo=1e-20"}, "Rs\n1e6\n10\n1e6\n"), ExitSuccess);
  EXPECT_EQ(err_.str(), "exp: OVERFLOW error\nexp: OVERFLOW error\n");
}

TEST_F(RunToolTest, TheReportInstalledBeforeIsBackAfterwards) {
  std::vector<std::string> outerReports;
  const MathErrorReport before = InstallMathErrorReport(
      [&](std::string_view function, std::string_view) { outerReports.emplace_back(function); });
  EXPECT_EQ(Run(OverflowingCell), ExitSuccess);
  EXPECT_EQ(err_.str(), "exp: OVERFLOW error\n");
  CallMathErrorReport("exp", "OVERFLOW");
  InstallMathErrorReport(before);
  EXPECT_EQ(outerReports, std::vector<std::string>{"exp"});
}

}  // namespace
}  // namespace ivcurve::cli
