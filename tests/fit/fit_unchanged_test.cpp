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
       "gain-below-noise 0x1.3b58885e02b5cp-18 0x1.3b58885e02b5cp-18 0x1.47a8374445338p-7 0x1.477e53af63daap-7 0x1.47d21ad9268c6p-7 0x1.43138f56a64e3p+3 0x1.3de41683e42a6p+3 0x1.484308296872p+3 0x1.b3cd61a60798cp+15 0x1.46aacb264bebap+15 0x1.4738ae731b861p+16 0x1.7e58655a08609p+0 0x1.7a43a8ed0d6b6p+0 0x1.826d21c70355cp+0 0x1.fd01cb57b6b5ap-41 0x1.8cf74f5193b67p-41 0x1.4655db622afd5p-40"},
      {"wafer, noisy, relative", Noisy(wafer), wafer.S, wafer.T, 1, {}, Weights::Relative, 1,
       "gain-below-noise 0x1.766e2d3b216a6p-11 0x1.9e659e21c3e7p-10 0x1.eb8738ca2fb73p-6 0x1.eb1893fe4058fp-6 0x1.ebf5dd961f158p-6 0x1.2b5877d9c3455p-5 0x1.26c782a2878bbp-5 0x1.2fe96d10fefefp-5 0x1.b256a7bca0203p+5 0x1.78c63c8a88225p+5 0x1.0054ffde68ccbp+6 0x1.78f113c709dcap+0 0x1.757b5c47e6abbp+0 0x1.7c66cb462d0d9p+0 0x1.9e007a0ea704fp-27 0x1.6953ffb806d31p-27 0x1.da5ab260c3606p-27"},
      {"thin cell, Rs held", Noisy(thin), thin.S, thin.T, 1, Holding(FittedParameter::Rs, 40), Weights::Absolute, 1,
       "gain-below-noise 0x1.6e70529adb03ap-18 0x1.6e70529adb03ap-18 0x1.eb6ffbc20443ep-7 0x1.ea5079c7b31e1p-7 0x1.ec8f7dbc5569cp-7 0x1.4p+5 nan nan inf 0x1.4bcda0b302ac7p+16 inf 0x1.096c3dcbed292p+1 0x1.05fb109656766p+1 0x1.0cdd6b0183dbep+1 0x1.3dbf73d1f419fp-25 0x1.0d46976ba451cp-25 0x1.76f205c5001ecp-25"},
      {"repeated voltages", Repeated(wafer), wafer.S, wafer.T, 1, {}, Weights::Absolute, 1,
       "gain-below-noise 0x1.e65a43553af85p-11 0x1.e65a43553af86p-11 0x1.eb7b5c430a405p-6 0x1.eb3de65265e6dp-6 0x1.ebb8d233ae99dp-6 0x1.2e1a3011cc531p-5 0x1.27926c6bdc243p-5 0x1.34a1f3b7bc81fp-5 0x1.ae16320329e16p+5 0x1.8b401949a6f8p+5 0x1.d7a846090c4ep+5 0x1.77d3cd7e6713p+0 0x1.748aa90b6cd7cp+0 0x1.7b1cf1f1614e4p+0 0x1.8bf80ff9538c6p-27 0x1.5b81c5a232b9ep-27 0x1.c3307d5a03ad4p-27"},
      {"module of 36", Noisy(window), window.S, window.T, 36, {}, Weights::Absolute, 1,
       "gain-below-noise 0x1.3b58885e02b42p-18 0x1.3b58885e02b42p-18 0x1.47a837444540fp-7 0x1.477e53af63e81p-7 0x1.47d21ad92699dp-7 0x1.43138f56a76dfp+3 0x1.3de41683e54c7p+3 0x1.48430829698f7p+3 0x1.b3cd61a5c2f33p+15 0x1.46aacb26257cp+15 0x1.4738ae72cdda1p+16 0x1.53dccbde3eb17p-5 0x1.503c2460edda1p-5 0x1.577d735b8f88dp-5 0x1.fd01cb577df9p-41 0x1.8cf74f5166caep-41 0x1.4655db62072acp-40"},
      {"RTC France, single", RtcFrance(), 25.52, 306.15, 1, {}, Weights::Absolute, 1,
       "gain-below-noise 0x1.95472528d2dc2p-11 0x1.95472528d2dc2p-11 0x1.e86e3eb5a6463p-6 0x1.e8004a1786a55p-6 0x1.e8dc3353c5e71p-6 0x1.2b647fd9d5b3bp-5 0x1.230066f7f351ap-5 0x1.33c898bbb815cp-5 0x1.a71e4a16aaccbp+5 0x1.6e38d4ff56239p+5 0x1.f4f1fd121f888p+5 0x1.7a0b0bc52b3a5p+0 0x1.744b572c40c4p+0 0x1.7fcac05e15b0ap+0 0x1.a24d0e5751c38p-27 0x1.4e55c1dc6acacp-27 0x1.05ad60cb4b86fp-26"},
      {"RTC France, two diodes", RtcFrance(), 25.52, 306.15, 1, {}, Weights::Absolute, 2,
       "gain-below-noise 0x1.801ae2dca2d1bp-11 0x1.801ae2dca2d1bp-11 0x1.e8725fd923caep-6 0x1.e806d7367b8eap-6 0x1.e8dde87bcc073p-6 0x1.379212a3ddee4p-5 0x1.23a71bdc68908p-5 0x1.4b7d096b534cp-5 0x1.d2e1cc1cd56f3p+5 0x1.7e4d2151c10d3p+5 0x1.2bc2a200d49c9p+6 0x1.5f52f6431526ap+0 0x1.39ee4a47912acp+0 0x1.84b7a23e99228p+0 0x1.d2ba0ba22108ap-29 0x1.1e11891dfa86p-31 0x1.7cbcba77989b5p-26 0x1p+1 nan nan 0x1.6c42bc92546efp-24 0x1.d2c6a78f4ea29p-26 0x1.1c429e403acb2p-22"},
      {"RTC France, n2 held", RtcFrance(), 25.52, 306.15, 1, Holding(FittedParameter::n2, 2), Weights::Absolute, 2,
       "gain-below-noise 0x1.801ae2dca2d1bp-11 0x1.801ae2dca2d1bp-11 0x1.e8725fd923caep-6 0x1.e806d7367b8eap-6 0x1.e8dde87bcc073p-6 0x1.379212a3ddee4p-5 0x1.23a71bdc68908p-5 0x1.4b7d096b534cp-5 0x1.d2e1cc1cd56f3p+5 0x1.7e4d2151c10d3p+5 0x1.2bc2a200d49c9p+6 0x1.5f52f6431526ap+0 0x1.39ee4a47912acp+0 0x1.84b7a23e99228p+0 0x1.d2ba0ba22108ap-29 0x1.1e11891dfa86p-31 0x1.7cbcba77989b5p-26 0x1p+1 nan nan 0x1.6c42bc92546efp-24 0x1.d2c6a78f4ea29p-26 0x1.1c429e403acb2p-22"},
      {"dark silicon, log", DarkSilicon(), 1, 300, 1, {}, Weights::Log, 2,
       "gain-below-noise 0x1.97fdbd9017d0dp-12 0x1.79a7f2eab905ap-7 0x1.326390d4c8d49p-31 -0x1.4141b316d2568p-26 0x1.5467ec241ee3cp-26 0x1.f99d1de552214p-2 0x1.e553e6b4abdebp-2 0x1.06f32a8afc31ep-1 0x1.86ccd240a0474p+16 0x1.7c6a11e3acc1ap+16 0x1.91c4d240d24c5p+16 0x1.00374665156cp+0 0x1.f894dbd9d19c8p-1 0x1.04241edd4209cp+0 0x1.1bb4091aa79aep-40 0x1.90013e706e754p-41 0x1.926ecd5f6b35ap-40 0x1p+1 0x1.f375c835648fdp+0 0x1.06451be54db81p+1 0x1.579817343c2fp-27 0x1.23961012d3da2p-27 0x1.94e0d61a9df76p-27"},
  };
  for (const Case& c : cases) {
    const FitResult fit = FitModule(c.Points, c.S, c.T, c.Ns, c.Held, c.Weighting, c.Diodes);
    EXPECT_EQ(Digits(fit), c.Expected) << c.Name;
  }
}

}  // namespace
}  // namespace ivcurve
