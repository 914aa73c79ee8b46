/*
 * Checks two text formatters: a sample line must carry enough digits for each double to read back
 * with the same bits, and the figures of merit must come out in a fixed order with the requested
 * decimal separator.
 */
#include "cli/output_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace ivcurve::cli {
namespace {

TEST(FormatSampleLineTest, WritesSeventeenSignificantDigitsWithAPoint) {
  EXPECT_EQ(FormatSampleLine({-0.2, -0.005}), "-0.20000000000000001,-0.0050000000000000001");
  EXPECT_EQ(FormatSampleLine({0.5, 0}), "0.5,0");
  EXPECT_EQ(FormatSampleLine({0.9, 1e300}), "0.90000000000000002,1.0000000000000001e+300");
}

// Compares bits because == holds 0.0 and -0.0 equal and would hide a lost sign.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(FormatSampleLineTest, EveryValueReadsBackExactly) {
  const double values[] = {0.1,
                           -0.0,
                           1.0 / 3,
                           std::nextafter(0.001, 1.0),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           -4.9999989999999998e-3};
  for (const double value : values) {
    // The negated value fills the second place, so both places on the line are read back.
    const std::string line = FormatSampleLine({value, -value});
    const std::size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    EXPECT_TRUE(SameBits(std::strtod(line.substr(0, comma).c_str(), nullptr), value)) << line;
    EXPECT_TRUE(SameBits(std::strtod(line.substr(comma + 1).c_str(), nullptr), -value)) << line;
  }
}

// The figures all differ, so two that changed places would show; the expected order is not the
// order of the assignments.
TEST(FormatFiguresTest, ShownFiguresFirstThenIscAndVocWithTheSeparator) {
  FiguresOfMerit figures{};
  figures.Pmax = 0.5;
  figures.Isc = 1.25;
  figures.Voc = 0.875;
  figures.FF = 0.001;
  figures.Efficiency = 2.5;
  figures.Roc = -17.75;
  figures.Rsc = 50000;
  EXPECT_EQ(FormatFigures(figures, ','),
            (FigureTexts{"0,5", "0,001", "2,5", "-17,75", "50000", "1,25", "0,875"}));
}

}  // namespace
}  // namespace ivcurve::cli
