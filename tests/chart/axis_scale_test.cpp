/*
 * Checks the arithmetic behind the chart's axes, without drawing anything. The functions form a
 * chain: a range is widened around the data, values are mapped to pixels, a label step is chosen
 * by the room it leaves, and the labels and minor ticks are then listed and formatted. Most checks
 * are tables of named cases run through parameterised tests. A step is a mantissa and an exponent,
 * so {5, -2} means 0.05, and {0, 0} stands for a range of one value. Logarithmic axes take their
 * ranges as powers of ten and are tested last.
 */
#include "chart/axis_scale.h"

#include <gtest/gtest.h>
#include <cmath>

#include <ostream>
#include <string>
#include <vector>

namespace ivcurve {
namespace {

// Each case is named by its own name in test listings.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  // GoogleTest accepts only unique names of letters, digits and underscores here, so the case
  // names hold no spaces.
  return info.param.Name;
}

struct RangeCase {
  const char* Name;
  double smallest, Largest;
  int LengthPx;
  double expectedMinimum, ExpectedMaximum;
};

// Names the case in test listings.
void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.Name; }

class AutomaticRange : public ::testing::TestWithParam<RangeCase> {};

// The margin is a share of the widened range, which is why both margins leave the length before
// the division. For 0 to 1 over 108 pixels it is 0.04; the range then spans 1.08, and 4 of 108
// pixels are 0.04 again. At 8 pixels the divisor would be zero, so the range must come back
// unchanged.
TEST_P(AutomaticRange, WidensByTheMarkerMargin) {
  const RangeCase& c = GetParam();
  const AxisRange range = AutomaticAxisRange(c.smallest, c.Largest, c.LengthPx);
  EXPECT_DOUBLE_EQ(range.Minimum, c.expectedMinimum);
  EXPECT_DOUBLE_EQ(range.Maximum, c.ExpectedMaximum);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutomaticRange,
    ::testing::Values(RangeCase{"ZeroToOne", 0, 1, 108, -0.04, 1.04},    // 4 * 1 / (108 - 8)
                      RangeCase{"AcrossZero", -2, 6, 208, -2.16, 6.16},  // 4 * 8 / 200
                      RangeCase{"NoPoints", 0, 0, 300, 0, 0},  // no points: a single value
                      RangeCase{"AllEqual", -0.005, -0.005, 300, -0.005, -0.005},
                      RangeCase{"NoRoomForTheMargins", 0, 1, 8, 0, 1}),  // no room for the margins
    CaseName<RangeCase>);

// The margin puts the largest value 4 pixels below the top end of the axis and
// the smallest 4 pixels above its bottom end.
TEST(AutomaticRange, ExtremesLieFourPixelsInsideTheEnds) {
  constexpr int AxisLengthPx = 301;
  const AxisRange range = AutomaticAxisRange(-0.0050000, 0.00033747800011206476, AxisLengthPx);
  // The minimum maps to pixel 301 and the maximum to 0, since pixels count downwards; the largest
  // value therefore lands on 4 and the smallest on 297.
  const AxisMapping left{range, AxisLengthPx, 0};
  EXPECT_NEAR(left.ToPixel(0.00033747800011206476), MarkerMarginPx, 1e-9);
  EXPECT_NEAR(left.ToPixel(-0.0050000), AxisLengthPx - MarkerMarginPx, 1e-9);
}

TEST(AxisMapping, PlacesValuesLinearlyAndASingleValueAtTheMiddle) {
  const AxisMapping bottom{{-0.02, 0.9}, 40, 408};
  EXPECT_EQ(bottom.ToPixel(-0.02), 40);
  EXPECT_EQ(bottom.ToPixel(0.9), 408);
  // 0.44 lies 0.46 into a span of 0.92, so it falls halfway along the 368 pixels: 40 + 184.
  EXPECT_NEAR(bottom.ToPixel(0.44), 224, 1e-9);
  // A range of one value has no scale to divide by, so each value goes to the middle, (300 + 20) /
  // 2.
  const AxisMapping left{{0, 0}, 300, 20};
  EXPECT_EQ(left.ToPixel(0), 160);
  EXPECT_EQ(left.ToPixel(-1e6), 160);
}

struct IncrementCase {
  const char* Name;
  AxisRange Range;
  double LengthPx;
  double LabelSizePx;
  int expectedMantissa, ExpectedExponent;
};

// Names the case in test listings.
void PrintTo(const IncrementCase& c, std::ostream* out) { *out << c.Name; }

class Increment : public ::testing::TestWithParam<IncrementCase> {};

// Steps are 1, 2 or 5 times a power of ten, and one fits when its distance in pixels is at least
// the label size. For Milliamperes, 0.0005 of a 0.0056 span over 300 pixels is about 26.8 pixels,
// while 0.0002 gives only 10.7, below the 13.2 needed.
TEST_P(Increment, IsTheSmallestRoundStepWhoseLabelsFit) {
  const IncrementCase& c = GetParam();
  const LabelStep step =
      LabelIncrement(c.Range, c.LengthPx, [&c](const LabelStep&) { return c.LabelSizePx; });
  EXPECT_EQ(step.Mantissa, c.expectedMantissa);
  EXPECT_EQ(step.Exponent, c.ExpectedExponent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Increment,
    ::testing::Values(
        // 0.92 over 368 px: 0.1 is 40 px apart, 0.05 only 20.
        IncrementCase{"TenthsForWideLabels", {-0.02, 0.9}, 368, 30, 1, -1},
        IncrementCase{"FiveHundredthsForNarrowLabels", {-0.02, 0.9}, 368, 19.5, 5, -2},
        IncrementCase{"FiveHundredthsJustTooClose", {-0.02, 0.9}, 368, 21, 1, -1},
        IncrementCase{"FifthsForWiderLabels", {-0.02, 0.9}, 368, 41, 2, -1},
        IncrementCase{"NothingFits", {-0.02, 0.9}, 368, 5000, 1, 0},  // one step spans the range
        IncrementCase{"Milliamperes", {-0.0052, 0.0004}, 300, 13.2, 5, -4},
        IncrementCase{"Millions", {0, 2e6}, 300, 13.2, 1, 5},
        IncrementCase{"SingleValue", {3, 3}, 300, 13.2, 0, 0}),  // a single value has no increment
    CaseName<IncrementCase>);

TEST(Increment, MeasuresTheLabelsOfEachCandidate) {
  // Labels of finer steps need more room, as more decimals do.
  const LabelStep step = LabelIncrement({0, 1}, 100, [](const LabelStep& s) {
    return s.Exponent < -1 ? 100.0 : 10.0;
  });
  EXPECT_EQ(step.Mantissa, 1);
  EXPECT_EQ(step.Exponent, -1);
}

struct LabelsCase {
  const char* Name;
  AxisRange Range;
  LabelStep Step;
  std::vector<double> Expected;
};

// Names the case in test listings.
void PrintTo(const LabelsCase& c, std::ostream* out) { *out << c.Name; }

class Labels : public ::testing::TestWithParam<LabelsCase> {};

TEST_P(Labels, AreTheMultiplesWithinTheRange) {
  const LabelsCase& c = GetParam();
  // The doubles are compared exactly. Multiplying 3 by 0.1 gives 0.30000000000000004 and would
  // fail, so each value has to be the double nearest to its decimal text.
  EXPECT_EQ(LabelValues(c.Range, c.Step), c.Expected);
}

// Labels on the ends of the range count. In doubles 0.7 / 0.1 is just under 7, so plain rounding
// down would lose the last label of RangeEndsOnLabels.
INSTANTIATE_TEST_SUITE_P(
    Cases, Labels,
    ::testing::Values(
        LabelsCase{"FifthsFromZero", {-0.02, 0.45}, {2, -1}, {0, 0.2, 0.4}},
        LabelsCase{"TenthsOfTheVoltageAxis",
                   {-0.02, 0.9},
                   {1, -1},
                   {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}},
        LabelsCase{
            "NegativeHalfTenThousandths", {-0.0061, -0.0049}, {5, -4}, {-0.006, -0.0055, -0.005}},
        LabelsCase{"RangeEndsOnLabels", {0.3, 0.7}, {1, -1}, {0.3, 0.4, 0.5, 0.6, 0.7}},
        LabelsCase{"ThousandsAcrossZero", {-1500, 2500}, {1, 3}, {-1000, 0, 1000, 2000}},
        LabelsCase{"NoMultipleInTheRange", {0.01, 0.09}, {1, -1}, {}},
        LabelsCase{"MoreThanAThousand", {0, 2000}, {1, 0}, {}},  // more than a thousand: none
        LabelsCase{"TooFarFromZero",
                   {1e20, 1.0000000001e20},
                   {5, 3},
                   {}},                                 // too far from zero to count exactly
        LabelsCase{"EmptyChart", {0, 0}, {0, 0}, {0}},  // the empty chart's one label
        LabelsCase{"SingleNegativeValue", {-0.005, -0.005}, {0, 0}, {-0.005}}),
    CaseName<LabelsCase>);

TEST(MinorTicks, FillEachIntervalAndThePartsAtTheEnds) {
  EXPECT_EQ(MinorTickValues({0, 1}, {5, -1}, 1), (std::vector<double>{0.25, 0.75}));
  // Three ticks split each step of 0.5 into parts of 0.125. Below zero only -0.125 is inside the
  // range, and 0, 0.5 and 1 are left out because labels stand there.
  EXPECT_EQ(MinorTickValues({-0.2, 1}, {5, -1}, 3),
            (std::vector<double>{-0.125, 0.125, 0.25, 0.375, 0.625, 0.75, 0.875}));
  EXPECT_EQ(MinorTickValues({0, 0}, {0, 0}, 2), std::vector<double>{});
}

struct FormatCase {
  const char* Name;
  double Value;
  // An upper limit, not a fixed count: trailing zeros are dropped, so 0.5 with 3 decimals stays
  // 0.5.
  int MaxDecimals;
  // A string and not a character, because it may be empty and a no-break space takes two bytes in
  // UTF-8.
  const char* Thousands;
  const char* Decimal;
  const char* Expected;
};

// Names the case in test listings.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.Name; }

class Format : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Format, WritesTheLabelText) {
  const FormatCase& c = GetParam();
  // Rounding has to come before the sign and the grouping: 999.9996 becomes 1,000 with its
  // separator, and -0.00001 becomes 0 without a minus.
  EXPECT_EQ(FormatAxisLabel(c.Value, c.MaxDecimals, c.Thousands, c.Decimal), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Format,
    ::testing::Values(FormatCase{"Half", 0.5, 3, ",", ".", "0.5"},
                      FormatCase{"NegativeHundredths", -0.02, 3, ",", ".", "-0.02"},
                      FormatCase{"Thousands", 1234.5, 3, ",", ".", "1,234.5"},
                      FormatCase{"Zero", 0, 4, ",", ".", "0"},
                      FormatCase{"NineTenths", 0.9, 3, ",", ".", "0.9"},
                      FormatCase{"NegativeFourDecimals", -0.0055, 4, ",", ".", "-0.0055"},
                      FormatCase{"RoundedToFourDecimals", 0.00012345, 4, ",", ".", "0.0001"},
                      FormatCase{"RoundedToThreeDecimals", 0.00012345, 3, ",", ".", "0"},
                      FormatCase{"RoundsToZeroWithoutSign", -0.00001, 4, ",", ".",
                                 "0"},  // rounds to zero: no sign
                      FormatCase{"RoundsUpToOne", 0.9999, 3, ",", ".", "1"},
                      FormatCase{"RoundsUpToAThousand", 999.9996, 3, ",", ".", "1,000"},
                      FormatCase{"Millions", -1234567.25, 4, ",", ".", "-1,234,567.25"},
                      FormatCase{"HundredThousand", 100000, 3, ",", ".", "100,000"},
                      FormatCase{"DotGroupsCommaDecimals", 1234.5, 3, ".", ",", "1.234,5"},
                      FormatCase{"NoBreakSpaceGroups", 1234.5, 3, "\u00a0", ",", "1\u00a0234,5"},
                      FormatCase{"NoGroupSeparator", 1234.5, 3, "", ".", "1234.5"}),
    CaseName<FormatCase>);

}  // namespace
}  // namespace ivcurve

namespace ivcurve {
namespace {

TEST(LogLabelValues, PowersOfTenEveryStrideOrTwoAndFiveWithinADecade) {
  struct Case {
    AxisRange Range;
    double LengthPx;
    std::vector<double> Expected;
  };
  // Over 300 pixels, 6.3 decades get about 48 pixels each, so every power is labelled. With 21
  // decades over 100 pixels, two decades span 9.5 pixels and three 14.3, so 13-pixel labels need a
  // stride of 3, counted from zero. Ranges of a decade or less add 2 and 5 times a power: -3.5 to
  // -2.5 runs from about 0.00032 to 0.0032 and holds 0.0005, 0.001 and 0.002.
  const Case cases[] = {
      {{-9.2, -2.9}, 300, {-9, -8, -7, -6, -5, -4, -3}},
      {{-20.5, 0.5}, 100, {-18, -15, -12, -9, -6, -3, 0}},  // under 5 px a decade
      {{-3.9, -3.1}, 300, {std::log10(2e-4), std::log10(5e-4)}},
      {{-3.5, -2.5}, 300, {std::log10(5e-4), -3, std::log10(2e-3)}},
      {{-4, -4}, 300, {-4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Range.Minimum) + ".." + std::to_string(c.Range.Maximum));
    const std::vector<double> values = LogLabelValues(c.Range, c.LengthPx, 13);
    // The loop indexes both lists by one counter, so a difference in size has to stop the test
    // first.
    ASSERT_EQ(values.size(), c.Expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_DOUBLE_EQ(values[i], c.Expected[i]);
  }
  // The logarithm of zero is minus infinity; such a range must give no labels instead of an
  // endless count.
  EXPECT_TRUE(LogLabelValues({-INFINITY, 0}, 300, 13).empty());
}

}  // namespace
}  // namespace ivcurve
