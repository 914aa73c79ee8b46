#include "run/measured_curve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expect_error.h"

namespace ivcurve {
namespace {

constexpr char Rising[] = "V,I\n0,-1\n0.1,-0.9\n0.2,-0.8\n0.3,-0.5\n0.4,0.2\n";
constexpr char Falling[] = "V,I\n0,1\n0.1,0.9\n0.2,0.8\n0.3,0.5\n0.4,-0.2\n";

TEST(ReadMeasuredCurve, TellsTheConventionFromTheTrendUnlessGivenAndSaysWhich) {
  const MeasuredCurve rising = ReadMeasuredCurve(Rising);
  const MeasuredCurve falling = ReadMeasuredCurve(Falling);
  EXPECT_EQ(rising.Convention, CurrentConvention::Forward);
  EXPECT_EQ(falling.Convention, CurrentConvention::Generated);
  EXPECT_EQ(falling.Points[1].I, -0.9);
  EXPECT_EQ(rising.Points[1].I, -0.9);
  EXPECT_EQ(ConventionSentence(falling),
            "the current falls with the voltage: read as generated current (positive for a lit cell)");
  EXPECT_EQ(ConventionSentence(rising),
            "the current rises with the voltage: read as forward current (negative for a lit cell)");
  const MeasuredCurve forced = ReadMeasuredCurve(Falling, {{}, CurrentConvention::Forward});
  EXPECT_EQ(forced.Points[1].I, 0.9);
  EXPECT_EQ(ConventionSentence(forced), "the current is read as forward current (negative for a lit cell), as asked");
}

TEST(ReadMeasuredCurve, WarnsOfCurrentsAndVoltagesThatLookLikeTheWrongUnit) {
  EXPECT_TRUE(ReadMeasuredCurve(Rising).Warnings.empty());
  const std::vector<std::string> warnings =
      ReadMeasuredCurve("V,I\n0,-1000.5\n100,-900\n200,-800\n300,-500\n10000.5,200\n").Warnings;
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].substr(0, 40), "the file holds currents above 1 kA: if t");
  EXPECT_EQ(warnings[1].substr(0, 40), "the file holds voltages above 10 kV: if ");
}

TEST(ReadMeasuredCurve, NeedsFiveDistinctVoltages) {
  EXPECT_ERROR(ReadMeasuredCurve("V,I\n0,-1\n0.1,-0.9\n0.2,-0.8\n0.1,-0.85\n0.3,-0.5\n0,-1.01\n"),
               EMeasuredCurveError, "line 7: the curve ends with 4 distinct voltages; the fit needs at least 5");
  EXPECT_ERROR(ReadMeasuredCurve("V,I\n"), EMeasuredCurveError,
               "line 1: the curve ends with 0 distinct voltages; the fit needs at least 5");
}

}  // namespace
}  // namespace ivcurve
