/*
 * Checks that a PlotView turned into command-line arguments by PlotViewArguments comes back
 * unchanged through ReadPlotView, and that malformed or unknown arguments give an empty optional.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "io/plot_points.h"

namespace ivcurve {
namespace {

// The views point into the strings of texts, so that vector must outlive them.
std::vector<std::string_view> Views(const std::vector<std::string>& texts) {
  return std::vector<std::string_view>(texts.begin(), texts.end());
}

// What ivcurve-cli writes, the plot helper reads back exactly.
TEST(PlotViewTest, ArgumentsReadBackAsTheView) {
  PlotView view;
  view.SpanGiven = true;
  view.VoltageMinimum = -0.1;
  view.VoltageMaximum = 64.938388462698299;
  view.PowerCurve = true;
  const std::vector<std::string> arguments = PlotViewArguments(view);
  // Seventeen significant digits bring a double back bit for bit, which is why -0.1 is written as
  // -0.10000000000000001 and the limits below are compared with EXPECT_EQ.
  EXPECT_EQ(arguments, (std::vector<std::string>{"--voltage=-0.10000000000000001,64.938388462698299", "--power"}));
  const std::optional<PlotView> read = ReadPlotView(Views(arguments));
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->SpanGiven);
  EXPECT_EQ(read->VoltageMinimum, view.VoltageMinimum);
  EXPECT_EQ(read->VoltageMaximum, view.VoltageMaximum);
  EXPECT_TRUE(read->PowerCurve);
  EXPECT_FALSE(read->MarkFigures);
  EXPECT_TRUE(PlotViewArguments({}).empty());
}

TEST(PlotViewTest, RefusesWhatItDoesNotKnow) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--voltage=1"}, {"--voltage=2,1"}, {"--voltage=0,1x"}, {"--voltage=,1"}, {"--voltage=-inf,1"}, {"--colour"}, {"5"}}) {
    EXPECT_FALSE(ReadPlotView(Views(arguments))) << arguments.front();
  }
}

}  // namespace
}  // namespace ivcurve
