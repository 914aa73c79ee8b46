#include "fit/measured_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ivcurve {
namespace {

// A cell without series resistance, whose current is explicit:
// I = I0 (exp(V / (n Vt)) - 1) + V / Rsh - Iph, forward.
constexpr double Iph = 0.01;    // A
constexpr double I0 = 1e-9;     // A
constexpr double N = 1.5;
constexpr double Rsh = 200;     // Ohm
constexpr double Vt = 0.0258519997864355323;  // V, kT/q at 300 K

// Its figures, from 40-digit arithmetic (mpmath: the roots of I and of dP/dV).
constexpr double ReferenceIsc = 0.01;
constexpr double ReferenceVoc = 0.61089345942450299622;
constexpr double ReferenceVmp = 0.49661265897049533106;
constexpr double ReferencePmax = 0.0035519413100660613776;
constexpr double ReferenceImp = 0.0071523374322141247021;
constexpr double ReferenceFF = 0.58143384173931011077;

std::vector<SweepSample> Curve(double first, double last, double step) {
  std::vector<SweepSample> points;
  for (int k = 0; first + k * step <= last + step / 2; ++k) {
    const double V = first + k * step;
    points.push_back({V, I0 * std::expm1(V / (N * Vt)) + V / Rsh - Iph});
  }
  return points;
}

TEST(ComputeMeasuredFigures, LocalFitsGiveTheCurvesFiguresAtItsSampling) {
  // As a curve tracer samples it, every 5 mV, and more sparsely, every 20 mV,
  // in any order: the local fits stay within a part in 10^4, Voc within the
  // cubic's error over its four points.
  struct Sampling {
    double Step;        // V
    double VocError;    // relative
  };
  for (const Sampling sampling : {Sampling{0.005, 1e-5}, Sampling{0.02, 2e-4}}) {
    const double step = sampling.Step;
    SCOPED_TRACE(step);
    std::vector<SweepSample> points = Curve(-0.1, 0.7, step);
    std::swap(points.front(), points.back());
    const MeasuredFigures figures = ComputeMeasuredFigures(points, 0.25, 1000);
    EXPECT_TRUE(figures.Missing.empty());
    EXPECT_NEAR(figures.Isc / ReferenceIsc, 1, 1e-6);
    EXPECT_NEAR(figures.Voc / ReferenceVoc, 1, sampling.VocError);
    EXPECT_NEAR(figures.Pmax / ReferencePmax, 1, 1e-4);
    EXPECT_NEAR(figures.Vmp / ReferenceVmp, 1, 1e-3);
    EXPECT_NEAR(figures.Imp / ReferenceImp, 1, 1e-3);
    EXPECT_NEAR(figures.FF / ReferenceFF, 1, 1e-4);
    EXPECT_NEAR(figures.Jsc / (ReferenceIsc / 0.25), 1, 1e-6);
    // 1000 W/m2 on 0.25 cm2 is 25 mW.
    EXPECT_NEAR(figures.Efficiency / (100 * ReferencePmax / 0.025), 1, 1e-4);
  }
}

TEST(ComputeMeasuredFigures, WithoutTheAreaOrTheIrradianceTheirFiguresAreUndefined) {
  const MeasuredFigures withoutArea = ComputeMeasuredFigures(Curve(-0.1, 0.7, 0.01), std::nullopt, 1000);
  EXPECT_TRUE(std::isnan(withoutArea.Jsc) && std::isnan(withoutArea.Efficiency));
  const MeasuredFigures withoutLight = ComputeMeasuredFigures(Curve(-0.1, 0.7, 0.01), 1, std::nullopt);
  EXPECT_FALSE(std::isnan(withoutLight.Jsc));
  EXPECT_TRUE(std::isnan(withoutLight.Efficiency));
}

struct Unreached {
  const char* Name;
  std::vector<SweepSample> Points;
  std::vector<std::string> Missing;
  bool IscGiven;
};

void PrintTo(const Unreached& c, std::ostream* os) { *os << c.Name; }

class MeasuredFiguresNotReached : public ::testing::TestWithParam<Unreached> {};

TEST_P(MeasuredFiguresNotReached, AreUndefinedAndSayWhy) {
  const MeasuredFigures figures = ComputeMeasuredFigures(GetParam().Points, std::nullopt, std::nullopt);
  EXPECT_EQ(figures.Missing, GetParam().Missing);
  EXPECT_EQ(std::isnan(figures.Isc), !GetParam().IscGiven);
  EXPECT_TRUE(std::isnan(figures.FF));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MeasuredFiguresNotReached,
    ::testing::Values(
        Unreached{"StartsAboveShortCircuit", Curve(0.2, 0.7, 0.01),
                  {"Isc: the curve does not reach short circuit (0 V); its voltages run from 0.2 V to 0.7 V"}, false},
        Unreached{"EndsBeforeOpenCircuit", Curve(-0.1, 0.45, 0.01),
                  {"Voc: the current does not change sign; the curve does not reach open circuit",
                   "Pmax: the power is largest at the curve's last voltage; the curve does not reach past the "
                   "maximum-power point"},
                  true},
        Unreached{"Dark",
                  {{-0.1, -1e-4}, {0, 0}, {0.1, 1e-4}, {0.2, 3e-4}, {0.3, 1e-3}},
                  {"Voc: the current changes sign at no positive voltage",
                   "Pmax: the curve delivers no power (V times the generated current is never positive)"},
                  true}),
    [](const ::testing::TestParamInfo<Unreached>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ivcurve
