// The road of a fit from a measured curve and the S and T texts to the texts
// of the five fitted fields.

#include "run/field_fit.h"
#include "run/fit_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/field_text.h"
#include "support/default_cell.h"
#include "support/expect_error.h"
#include "support/separator.h"
#include "tests/fit/synthetic_curves.h"

namespace ivcurve {
namespace {

// What a fit to a noise-free curve reaches (relative, every parameter).
constexpr double RoundTripTolerance = 1e-9;
constexpr int CurvePoints = 100;

std::vector<SweepSample> DefaultCellCurve() {
  return testing::ExactCurveToVoc(DefaultCell, CurvePoints);
}

// A field wide enough for every text: the fit's 15 digits.
bool EveryTextFits(FittedParameter, std::string_view) { return true; }

// A shunt too weak to tell from the noise-free curve: the fit finds none.
std::vector<SweepSample> CurveWithoutShunt() {
  std::vector<SweepSample> points;
  for (int i = 0; i < 20; ++i) points.push_back({0.03 * i, -0.03});
  return points;
}

class FitToFieldsTest : public ::testing::TestWithParam<char> {
 protected:
  char Separator() const { return GetParam(); }
  std::string Text(const std::string& dotted) const { return WithSeparator(dotted, Separator()); }
};

TEST_P(FitToFieldsTest, WritesTheFittedCellAsTheFieldsReadIt) {
  const FittedTexts texts = FitToFields(DefaultCellCurve(), Text("0.5"), "300", Separator(),
                                          EveryTextFits).Texts;
  const double truth[] = {DefaultCell.Jph, DefaultCell.Rs, DefaultCell.Rsh, DefaultCell.n,
                          DefaultCell.Jo};
  for (int i = 0; i < FittedParameterCount; ++i) {
    SCOPED_TRACE(texts[i]);
    const double read = ParseFieldNumber(texts[i], Separator());
    EXPECT_NEAR(read / truth[i], 1, RoundTripTolerance);
    // The result fields' 15 digits: the text is the one the value's own text gives.
    EXPECT_EQ(FormatFieldNumber(read, Separator()), texts[i]);
  }
  EXPECT_EQ(texts[static_cast<int>(FittedParameter::Jph)].find(Separator() == '.' ? ',' : '.'),
            std::string::npos);
}

TEST_P(FitToFieldsTest, ANoShuntFitGetsTheLargestNumberAFieldReadsBack) {
  const FittedTexts texts =
      FitToFields(CurveWithoutShunt(), "1", "300", Separator(), EveryTextFits).Texts;
  const std::string& rsh = texts[static_cast<int>(FittedParameter::Rsh)];
  EXPECT_EQ(rsh, Text("1.79769313486231E308"));
  EXPECT_EQ(ParseFieldNumber(rsh, Separator()), LargestFieldNumber);
}

// A field that shows texts of up to Width characters.
ShowsWhole FieldOf(std::size_t width) {
  return [width](std::string_view text) { return text.size() <= width; };
}

// The furthest a shortened text may read from its value: a unit in the last of
// the fewest digits.
const double ShortenedTolerance = std::pow(10.0, 1 - FewestFittedDigits);

TEST_P(FitToFieldsTest, ANarrowFieldGetsTheMostDigitsWhoseTextFits) {
  const struct {
    double Value;
    std::size_t Width;  // characters
    const char* Text;
  } cases[] = {
      {1.23456789012345e-12, 20, "1.23456789012345E-12"},
      {1.23456789012345e-12, 12, "1.234568E-12"},
      {1.23456789012345e-12, 11, "1.23457E-12"},
      {-9.87654321098765e-300, 12, "-9.8765E-300"},
      {6.02214076e23, 8, "6.022E23"},
      {std::numeric_limits<double>::denorm_min(), 10, "4.941E-324"},
      {0.0100063376012345, 11, "0.010006338"},
      {0.000123456789012345, 10, "0.00012346"},
      {7540.91436123456, 8, "7540.914"},
      {-7540.91436123456, 8, "-7540.91"},
      // Fixed notation up to 10 to the number of digits, scientific beyond.
      {123456789012.345, 12, "123456789012"},
      {123456789012.345, 11, "1.234568E11"},
      // A carry through every digit kept, with the notation of its result.
      {9.99999999999999e-5, 10, "0.0001"},
      {99999.9999999999, 6, "100000"},
      {999999999999999, 6, "1E15"},
      {1.00000000000005, 4, "1"},
      // Rounded up, the largest number would overflow: it is cut instead.
      {LargestFieldNumber, 11, "1.79769E308"},
      {LargestFieldNumber, 10, "1.7976E308"},
      {-LargestFieldNumber, 11, "-1.7976E308"},
  };
  for (const auto& c : cases) {
    const std::string expected = Text(c.Text);
    SCOPED_TRACE(expected);
    const std::string text = FieldTextShownWhole(c.Value, Separator(), FieldOf(c.Width));
    EXPECT_EQ(text, expected);
    EXPECT_LE(text.size(), c.Width);
    EXPECT_NEAR(ParseFieldNumber(text, Separator()) / c.Value, 1, ShortenedTolerance);
  }
}

TEST_P(FitToFieldsTest, AFieldTooNarrowForTheFewestDigitsGetsThem) {
  const struct {
    double Value;
    const char* Text;
  } cases[] = {
      {1.23456789012345e-100, "1.235E-100"},
      {-LargestFieldNumber, "-1.797E308"},
      {0.0100063376012345, "0.01001"},
  };
  for (const auto& c : cases) {
    const std::string text = FieldTextShownWhole(c.Value, Separator(), FieldOf(0));
    EXPECT_EQ(text, Text(c.Text));
    EXPECT_NEAR(ParseFieldNumber(text, Separator()) / c.Value, 1, ShortenedTolerance);
  }
}

TEST_P(FitToFieldsTest, EachFittedFieldGetsTheDigitsItShows) {
  constexpr std::size_t JoWidth = 10;  // characters; the other fields show every text
  const auto narrowJo = [](FittedParameter field, std::string_view text) {
    return field != FittedParameter::Jo || text.size() <= JoWidth;
  };
  const FittedTexts full =
      FitToFields(DefaultCellCurve(), Text("0.5"), "300", Separator(), EveryTextFits).Texts;
  const FittedTexts shown =
      FitToFields(DefaultCellCurve(), Text("0.5"), "300", Separator(), narrowJo).Texts;
  const int jo = static_cast<int>(FittedParameter::Jo);
  for (int i = 0; i < FittedParameterCount; ++i) {
    if (i == jo) continue;
    EXPECT_EQ(shown[i], full[i]);
  }
  EXPECT_GT(full[jo].size(), JoWidth);
  EXPECT_EQ(shown[jo], FieldTextShownWhole(ParseFieldNumber(full[jo], Separator()), Separator(),
                                           FieldOf(JoWidth)));

  const FittedTexts noShunt =
      FitToFields(CurveWithoutShunt(), "1", "300", Separator(),
                    [](FittedParameter, std::string_view text) { return text.size() <= 10; }).Texts;
  EXPECT_EQ(noShunt[static_cast<int>(FittedParameter::Rsh)], Text("1.7976E308"));
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, FitToFieldsTest, ::testing::Values('.', ','),
                         [](const auto& info) {
                           return std::string(info.param == '.' ? "Point" : "Comma");
                         });

TEST(LargestFieldNumber, IsTheLastTextThatReadsBack) {
  const std::string text = FormatFieldNumber(LargestFieldNumber, '.');
  EXPECT_EQ(text, "1.79769313486231E308");
  EXPECT_EQ(ParseFieldNumber(text, '.'), LargestFieldNumber);
  EXPECT_ERROR(ParseFieldNumber("1.79769313486232E308", '.'), EOverflow, "浮動小数点数のオーバーフロー");
}

// The chart keeps the measured points by ascending V; a file gives them in any
// order. The fit of a noisy curve depends on the order of its points in the
// last digits (here of a test diode's, in the ninth), so both are fitted in
// the chart's order.
TEST(FitToFields, PointsInAnyOrderFitAsTheChartKeepsThem) {
  const CellParameters& diode = testing::PlausibleCells[10];
  testing::GaussianNoise noise(11);
  const std::vector<SweepSample> points = testing::NoisyCurveToVoc(diode, CurvePoints, noise);
  std::vector<SweepSample> shuffled = points;
  std::reverse(shuffled.begin(), shuffled.end());
  std::rotate(shuffled.begin(), shuffled.begin() + 17, shuffled.end());
  EXPECT_EQ(FitToFields(shuffled, "0.1", "300", '.', EveryTextFits).Texts,
            FitToFields(points, "0.1", "300", '.', EveryTextFits).Texts);
}

TEST(FitToFields, ReadsSThenTAsARunDoesAndPassesOnTheFitsErrors) {
  const std::vector<SweepSample> curve = DefaultCellCurve();
  EXPECT_ERROR(FitToFields(curve, "0.5x", "300y", '.', EveryTextFits).Texts, EConvertError,
               "'0.5x' は浮動小数点数ではありません");
  EXPECT_ERROR(FitToFields(curve, "0.5", "300y", '.', EveryTextFits).Texts, EConvertError,
               "'300y' は浮動小数点数ではありません");
  EXPECT_ERROR(FitToFields(curve, "0,5", "300", '.', EveryTextFits).Texts, EConvertError,
               "'0,5' は浮動小数点数ではありません");
  EXPECT_ERROR(FitToFields(curve, "1e500", "300", '.', EveryTextFits).Texts, EOverflow,
               "浮動小数点数のオーバーフロー");
  EXPECT_ERROR(FitToFields(curve, "0", "300", '.', EveryTextFits).Texts, EFitError,
               "the cell area S must be positive, not 0");
  EXPECT_ERROR(FitToFields(curve, "0.5", "-1", '.', EveryTextFits).Texts, EFitError,
               "the temperature T must be positive, not -1");
  const std::vector<SweepSample> fourVoltages(curve.begin(), curve.begin() + 4);
  EXPECT_ERROR(FitToFields(fourVoltages, "0.5", "300", '.', EveryTextFits).Texts, EFitError,
               "the curve has 4 distinct voltages; the fit needs at least 5");
}

// Curves whose units or cells are not what the fit was told: each fits, and
// warns with what to check.
struct UnlikelyFit {
  const char* Name;
  double CurrentScale;  // the measured currents, times this
  double VoltageScale;  // the measured voltages, times this
  std::string Warning;  // the start of the one warning, or empty for none
};

void PrintTo(const UnlikelyFit& c, std::ostream* os) { *os << c.Name; }

class UnlikelyFitTest : public ::testing::TestWithParam<UnlikelyFit> {};

TEST_P(UnlikelyFitTest, WarnsWithWhatToCheck) {
  const UnlikelyFit& c = GetParam();
  std::vector<SweepSample> points = DefaultCellCurve();
  for (SweepSample& point : points) point = {point.V * c.VoltageScale, point.I * c.CurrentScale};
  const CheckedFit fit = FitMeasuredCurve(points, DefaultCell.S, DefaultCell.T);
  if (c.Warning.empty()) {
    EXPECT_TRUE(fit.Warnings.empty()) << fit.Warnings.front();
    return;
  }
  ASSERT_EQ(fit.Warnings.size(), 1u);
  EXPECT_EQ(fit.Warnings.front().substr(0, c.Warning.size()), c.Warning);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnlikelyFitTest,
    ::testing::Values(
        UnlikelyFit{"AsMeasured", 1, 1, ""},
        UnlikelyFit{"MilliamperesReadAsAmperes", 1e3, 1,
                    "Jph = 10 A/cm2 is more than sunlight gives (about 0.07 A/cm2 at 1000 W/m2): if the currents "
                    "are in mA, give the unit in the header (I [mA])"},
        UnlikelyFit{"MillivoltsReadAsVolts", 1, 1e3,
                    "n = 1.5e+03 is far above a cell's (1 to 2): if the voltages are in mV, give the unit"},
        UnlikelyFit{"AModuleOf60ReadAsOneCell", 1, 60, "n = 90 is far above a cell's (1 to 2)"}),
    [](const ::testing::TestParamInfo<UnlikelyFit>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ivcurve
