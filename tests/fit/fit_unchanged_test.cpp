// The fit's results, digit for digit, on a table of curves: the bounds on its
// memory (how the residuals, their slopes and the points are kept) must leave
// every sum the fit forms, and so every result, exactly as it was.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fit/fit_cell.h"
#include "run/measured_curve.h"
#include "tests/fit/synthetic_curves.h"

namespace ivcurve {
namespace {

constexpr int CurvePoints = 100;
constexpr unsigned NoiseSeed = 20270104;
constexpr double DarkNoiseShare = 0.01;  // of each current: a meter's gain error

std::vector<SweepSample> RtcFrance() {
  std::ifstream file(std::string(IVCURVE_FIT_DATA_DIR) + "/rtc_france.csv", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return ReadMeasuredCurve(text.str(), {{}, CurrentConvention::Generated}).Points;
}

std::vector<SweepSample> Noisy(const CellParameters& cell) {
  testing::GaussianNoise noise(NoiseSeed);
  return testing::NoisyCurveToVoc(cell, CurvePoints, noise);
}

// Every voltage read twice, the second pass in reverse: repeated voltages in no order.
std::vector<SweepSample> Repeated(const CellParameters& cell) {
  std::vector<SweepSample> points = Noisy(cell);
  testing::GaussianNoise noise(NoiseSeed + 1);
  const double sigma = testing::TracerNoiseShare * points.front().I;
  for (std::size_t i = points.size(); i-- > 0;) points.push_back({points[i].V, points[i].I + noise(sigma)});
  return points;
}

std::vector<SweepSample> DarkSilicon() {
  CellParameters dark{1, 0, 0.5, 1e5, 1.0, 300, 1e-12};
  dark.Jo2 = 1e-8;
  dark.n2 = 2;
  testing::GaussianNoise noise(3);
  std::vector<SweepSample> points;
  for (const SweepSample& p : testing::ExactCurve(dark, 0.05, 0.7, 60)) points.push_back({p.V, p.I * (1 + noise(DarkNoiseShare))});
  return points;
}

HeldParameters Holding(FittedParameter parameter, double value) {
  HeldParameters held;
  held[static_cast<int>(parameter)] = value;
  return held;
}

std::string Hex(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

// Every figure of a fit, in hexadecimal: equal texts are equal bits.
std::string Digits(const FitResult& fit) {
  std::string text = StopReasonName(fit.Stop) + " " + Hex(fit.Rmse) + " " + Hex(fit.WeightedRmse);
  for (const ParameterEstimate& e : fit.Estimates) text += " " + Hex(e.Value) + " " + Hex(e.Low) + " " + Hex(e.High);
  return text;
}

struct Case {
  const char* Name;
  std::vector<SweepSample> Points;
  double S, T, Ns;
  HeldParameters Held;
  Weights Weighting;
  int Diodes;
  std::string Expected;
};

TEST(FitUnchanged, EveryResultKeepsEveryBit) {
  const CellParameters& window = testing::PlausibleCells[0];
  const CellParameters& wafer = testing::PlausibleCells[7];
  const CellParameters& thin = testing::PlausibleCells[10];
  const std::vector<Case> cases{
      {"default cell, noisy", Noisy(window), window.S, window.T, 1, {}, Weights::Absolute, 1,
       "gain-below-noise 0x1.3b58885e02b65p-18 0x1.3b58885e02b65p-18 0x1.47a8374446ae1p-7 0x1.477e53af65544p-7 0x1.47d21ad92807ep-7 0x1.43138f57283d6p+3 0x1.3de4168466322p+3 0x1.48430829ea48ap+3 0x1.b3cd619e51ed3p+15 0x1.46aacb21fd01cp+15 0x1.4738ae6a5e085p+16 0x1.7e5865599ce13p+0 0x1.7a43a8eca2639p+0 0x1.826d21c6975edp+0 0x1.fd01cb4ab0b24p-41 0x1.8cf74f473f4cbp-41 0x1.4655db59f5e07p-40"},
      {"wafer, noisy, relative", Noisy(wafer), wafer.S, wafer.T, 1, {}, Weights::Relative, 1,
       "gain-below-noise 0x1.766e2d3768375p-11 0x1.9e659e21c3e53p-10 0x1.eb8738ca54c4ap-6 0x1.eb1893fe653cdp-6 0x1.ebf5dd96444c8p-6 0x1.2b5877dcecc8ep-5 0x1.26c782a5ae28ep-5 0x1.2fe96d142b68ep-5 0x1.b256a79c4867bp+5 0x1.78c63c7239e16p+5 0x1.0054ffc7d9962p+6 0x1.78f113c48d306p+0 0x1.757b5c4569956p+0 0x1.7c66cb43b0cb6p+0 0x1.9e0079e627749p-27 0x1.6953ff9403cecp-27 0x1.da5ab2333c509p-27"},
      {"thin cell, Rs held", Noisy(thin), thin.S, thin.T, 1, Holding(FittedParameter::Rs, 40), Weights::Absolute, 1,
       "gain-below-noise 0x1.6e70529adb03fp-18 0x1.6e70529adb03ep-18 0x1.eb6ffbc201e45p-7 0x1.ea5079c7b0c75p-7 0x1.ec8f7dbc53015p-7 0x1.4p+5 nan nan inf 0x1.4bcda0b31a8adp+16 inf 0x1.096c3dcbd0122p+1 0x1.05fb109639ca6p+1 0x1.0cdd6b016659ep+1 0x1.3dbf73d041f8ap-25 0x1.0d46976a304b6p-25 0x1.76f205c30594cp-25"},
      {"repeated voltages", Repeated(wafer), wafer.S, wafer.T, 1, {}, Weights::Absolute, 1,
       "gain-below-noise 0x1.e65a43553af76p-11 0x1.e65a43553af76p-11 0x1.eb7b5c4305366p-6 0x1.eb3de65260e0dp-6 0x1.ebb8d233a98bfp-6 0x1.2e1a3010afa5cp-5 0x1.27926c6abf1d3p-5 0x1.34a1f3b6a02e5p-5 0x1.ae1632078c542p+5 0x1.8b40194d54f35p+5 0x1.d7a8460e5ac38p+5 0x1.77d3cd7efd13fp+0 0x1.748aa90c0211fp+0 0x1.7b1cf1f1f815fp+0 0x1.8bf810028bfddp-27 0x1.5b81c5aa63bfp-27 0x1.c3307d64643b6p-27"},
      {"module of 36", Noisy(window), window.S, window.T, 36, {}, Weights::Absolute, 1,
       "gain-below-noise 0x1.3b58885e02b94p-18 0x1.3b58885e02b94p-18 0x1.47a8374446bebp-7 0x1.477e53af6564ep-7 0x1.47d21ad928188p-7 0x1.43138f572a747p+3 0x1.3de41684686b9p+3 0x1.48430829ec7d5p+3 0x1.b3cd619dfcb1fp+15 0x1.46aacb21cd4c5p+15 0x1.4738ae69fd91dp+16 0x1.53dccbddde564p-5 0x1.503c24608de9fp-5 0x1.577d735b2ec29p-5 0x1.fd01cb4a5bf5dp-41 0x1.8cf74f46fc295p-41 0x1.4655db59c06acp-40"},
      {"RTC France, single", RtcFrance(), 25.52, 306.15, 1, {}, Weights::Absolute, 1,
       "gain-below-noise 0x1.95472528d2e03p-11 0x1.95472528d2e04p-11 0x1.e86e3eb5b75d2p-6 0x1.e8004a179764bp-6 0x1.e8dc3353d7559p-6 0x1.2b647fe462ce1p-5 0x1.2300670288c3ap-5 0x1.33c898c63cd88p-5 0x1.a71e49e32f191p+5 0x1.6e38d4d9159b3p+5 0x1.f4f1fcc95dfc6p+5 0x1.7a0b0bbd8dbbfp+0 0x1.744b5724b41bfp+0 0x1.7fcac056675bfp+0 0x1.a24d0ddb2c97dp-27 0x1.4e55c1770cf45p-27 0x1.05ad607f4f244p-26"},
      {"RTC France, two diodes", RtcFrance(), 25.52, 306.15, 1, {}, Weights::Absolute, 2,
       "gain-below-noise 0x1.801ae2dca2d0bp-11 0x1.801ae2dca2d0bp-11 0x1.e8725fd923bb2p-6 0x1.e806d7367b7fcp-6 0x1.e8dde87bcbf69p-6 0x1.379212a3af88fp-5 0x1.23a71bdc3d1e6p-5 0x1.4b7d096b21f38p-5 0x1.d2e1cc1c3c0c3p+5 0x1.7e4d2151521e8p+5 0x1.2bc2a20060189p+6 0x1.5f52f64370de8p+0 0x1.39ee4a47dfb54p+0 0x1.84b7a23f0207cp+0 0x1.d2ba0baa8497ap-29 0x1.1e1189232e87ap-31 0x1.7cbcba7e5b95ep-26 0x1p+1 nan nan 0x1.6c42bc8e6a3dp-24 0x1.d2c6a7813c255p-26 0x1.1c429e42b07bap-22"},
      {"RTC France, n2 held", RtcFrance(), 25.52, 306.15, 1, Holding(FittedParameter::n2, 2), Weights::Absolute, 2,
       "gain-below-noise 0x1.801ae2dca2d0bp-11 0x1.801ae2dca2d0bp-11 0x1.e8725fd923bb2p-6 0x1.e806d7367b7fcp-6 0x1.e8dde87bcbf69p-6 0x1.379212a3af88fp-5 0x1.23a71bdc3d1e6p-5 0x1.4b7d096b21f38p-5 0x1.d2e1cc1c3c0c3p+5 0x1.7e4d2151521e8p+5 0x1.2bc2a20060189p+6 0x1.5f52f64370de8p+0 0x1.39ee4a47dfb54p+0 0x1.84b7a23f0207cp+0 0x1.d2ba0baa8497ap-29 0x1.1e1189232e87ap-31 0x1.7cbcba7e5b95ep-26 0x1p+1 nan nan 0x1.6c42bc8e6a3dp-24 0x1.d2c6a7813c255p-26 0x1.1c429e42b07bap-22"},
      {"dark silicon, log", DarkSilicon(), 1, 300, 1, {}, Weights::Log, 2,
       "gain-below-noise 0x1.97fdbd9017d0dp-12 0x1.79a7f2eab905ep-7 0x1.326390d4c8f0dp-31 -0x1.4141b316d255dp-26 0x1.5467ec241ee4dp-26 0x1.f99d1de552214p-2 0x1.e553e6b4abdebp-2 0x1.06f32a8afc31ep-1 0x1.86ccd240a0474p+16 0x1.7c6a11e3acc1ap+16 0x1.91c4d240d24c5p+16 0x1.00374665156cp+0 0x1.f894dbd9d19c8p-1 0x1.04241edd4209cp+0 0x1.1bb4091aa79aep-40 0x1.90013e706e754p-41 0x1.926ecd5f6b35ap-40 0x1p+1 0x1.f375c835648fdp+0 0x1.06451be54db81p+1 0x1.579817343c2fp-27 0x1.23961012d3da2p-27 0x1.94e0d61a9df76p-27"},
  };
  for (const Case& c : cases) {
    const FitResult fit = FitModule(c.Points, c.S, c.T, c.Ns, c.Held, c.Weighting, c.Diodes);
    EXPECT_EQ(Digits(fit), c.Expected) << c.Name;
  }
}

}  // namespace
}  // namespace ivcurve
