#include "io/curve_csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace ivcurve {
namespace {

TEST(CurveCsvLineTest, WritesSeventeenSignificantDigitsWithAPoint) {
  EXPECT_EQ(CurveCsvLine({-0.2, -0.005}), "-0.20000000000000001,-0.0050000000000000001");
  EXPECT_EQ(CurveCsvLine({0.5, 0}), "0.5,0");
  EXPECT_EQ(CurveCsvLine({0.9, 1e300}), "0.90000000000000002,1.0000000000000001e+300");
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const double AwkwardValues[] = {0.1,
                                -0.0,
                                1.0 / 3,
                                std::nextafter(0.001, 1.0),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::max(),
                                -4.9999989999999998e-3,
                                1e-5,
                                123456789012345678.0};

TEST(CurveCsvLineTest, EveryValueReadsBackExactly) {
  for (const double value : AwkwardValues) {
    const std::string line = CurveCsvLine({value, -value});
    const std::size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    EXPECT_TRUE(SameBits(std::strtod(line.substr(0, comma).c_str(), nullptr), value)) << line;
    EXPECT_TRUE(SameBits(std::strtod(line.substr(comma + 1).c_str(), nullptr), -value)) << line;
  }
}

TEST(RoundTripNumberTextTest, IsWhatPercentPoint17gWrites) {
  for (const double value : AwkwardValues) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.17g", value);
    EXPECT_EQ(RoundTripNumberText(value), expected);
  }
}

TEST(CurveCsvTextTest, HeaderThenOneLinePerPointInTheGivenOrder) {
  EXPECT_EQ(CurveCsvText({}), "V,I\n");
  EXPECT_EQ(CurveCsvText({{0.5, -0.25}, {-0.125, 0.0}, {0.5, 2e-9}}),
            "V,I\n"
            "0.5,-0.25\n"
            "-0.125,0\n"
            "0.5,2.0000000000000001e-09\n");
}

}  // namespace
}  // namespace ivcurve
