// The RTC France silicon cell (57 mm diameter, 1000 W/m^2, 33 °C), 26 points
// measured by Easwarakhanthan, Bottin, Bouhouch and Boutrit (Int. J. Solar
// Energy 4, 1986, 1-12), the usual benchmark of single-diode fits. The data
// file holds them as published, in the generated-current convention.
//
// The lowest RMSE of the exact current (the implicit equation solved at every
// measured voltage, as by the Lambert W function) that the literature reports
// for the single-diode model is 7.7301e-4 A (Calasan, Abdel Aleem and Zobaa,
// Energy Conversion and Management 210, 2020, 112716, who recompute the RMSE of
// 69 published fits exactly); figures below it in other papers come from the
// implicit residual, not the current.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fit/fit_cell.h"
#include "run/measured_curve.h"

namespace ivcurve {
namespace {

constexpr double CellTemperature = 306.15;  // K, 33 °C
constexpr double CellArea = 25.52;          // cm^2, a disc of 57 mm
constexpr double BestPublishedRmse = 7.7301e-4;  // A
constexpr double RmseTolerance = 1e-7;           // A

std::string DataFile(const std::string& name) {
  std::ifstream file(std::string(IVCURVE_FIT_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(RtcFrance, TheFitReachesTheBestPublishedRmse) {
  const std::vector<SweepSample> points =
      ReadMeasuredCurve(DataFile("rtc_france.csv"), {{}, CurrentConvention::Generated}).Points;
  ASSERT_EQ(points.size(), 26u);
  const FitResult fit = FitCell(points, CellArea, CellTemperature);
  EXPECT_LE(fit.Rmse, BestPublishedRmse + RmseTolerance);
  EXPECT_GE(fit.Rmse, BestPublishedRmse - RmseTolerance);
  // The published parameters of that minimum. Its n of 1.4773 holds for the
  // CODATA q/k = 11604.5 K/V; with the model's four-digit 11600.3 the same
  // thermal voltage n*k*T/q takes n = 1.4767.
  EXPECT_NEAR(fit.Cell.Jph * CellArea, 0.76079, 1e-5);
  EXPECT_NEAR(fit.Cell.Jo * CellArea, 0.3107e-6, 0.0005e-6);
  EXPECT_NEAR(fit.Cell.Rs, 0.03655, 1e-5);
  EXPECT_NEAR(fit.Cell.Rsh, 52.89, 0.01);
  EXPECT_NEAR(fit.Cell.n, 1.4767, 1e-4);
  for (const ParameterEstimate& e : fit.Estimates) EXPECT_TRUE(e.Determined);
}

}  // namespace
}  // namespace ivcurve
