#include "fit/fit_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace ivcurve {
namespace {

std::string SixDigits(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

FitResult DefaultCellFit() {
  FitResult r;
  r.Cell = CellParameters{0.5, 0.01, 10, 50000, 1.5, 300, 1e-12};
  r.Rmse = 5.1e-6;
  r.HasIntervals = true;
  r.Stop = StopReason::GainBelowNoise;
  r.Estimates = {ParameterEstimate{0.01, 0.00999, 0.01001, true, ""}, ParameterEstimate{10, 9.8, 10.2, true, ""},
                 ParameterEstimate{50000, 40000, 66000, true, ""}, ParameterEstimate{1.5, 1.49, 1.51, true, ""},
                 ParameterEstimate{1e-12, 8e-13, 1.25e-12, true, ""}};
  return r;
}

TEST(FitReportText, WritesTheCellTheErrorAndTheIntervals) {
  EXPECT_EQ(FitReportText(DefaultCellFit(), SixDigits),
            "S 0.5\nJph 0.01\nRs 10\nRsh 50000\nn 1.5\nT 300\nJo 1e-12\nRMSE 5.1e-06\nmodel single-diode\nstop gain-below-noise\n"
            "Jph_ci95 0.00999 0.01001\nRs_ci95 9.8 10.2\nRsh_ci95 40000 66000\nn_ci95 1.49 1.51\n"
            "Jo_ci95 8e-13 1.25e-12\n");
}

TEST(FitReportText, NotesWhichParametersTheDataLeaveOpenBesideTheirValuesAndIntervals) {
  FitResult r = DefaultCellFit();
  r.Cell.Rsh = std::numeric_limits<double>::infinity();
  r.Estimates[static_cast<int>(FittedParameter::Rsh)] =
      ParameterEstimate{r.Cell.Rsh, 30000, std::numeric_limits<double>::infinity(), false, "no shunt seen"};
  r.Estimates[static_cast<int>(FittedParameter::Rs)] = ParameterEstimate{0, -0.3, 0.3, false, "no Rs seen"};
  EXPECT_EQ(FitReportText(r, SixDigits),
            "S 0.5\nJph 0.01\nRs 0\nnote Rs: no Rs seen\nRsh inf\nnote Rsh: no shunt seen\n"
            "n 1.5\nT 300\nJo 1e-12\nRMSE 5.1e-06\nmodel single-diode\nstop gain-below-noise\n"
            "Jph_ci95 0.00999 0.01001\nRs_ci95 -0.3 0.3\nRsh_ci95 30000 inf\nn_ci95 1.49 1.51\n"
            "Jo_ci95 8e-13 1.25e-12\n");
}

TEST(FitReportText, WithoutIntervalsSaysWhy) {
  FitResult r = DefaultCellFit();
  r.HasIntervals = false;
  EXPECT_EQ(FitReportText(r, SixDigits),
            "S 0.5\nJph 0.01\nRs 10\nRsh 50000\nn 1.5\nT 300\nJo 1e-12\nRMSE 5.1e-06\nmodel single-diode\n"
            "stop gain-below-noise\nno intervals: as many points as fitted parameters\n");
}

TEST(FitReportText, WeightedFitsGiveTheirWeightsAndErrorAndTheModelsNote) {
  FitResult r = DefaultCellFit();
  r.Weighting = Weights::Log;
  r.WeightedRmse = 0.002;
  r.Stop = StopReason::StepTooSmall;
  r.ModelNote = "misses the shape";
  EXPECT_EQ(FitReportText(r, SixDigits),
            "S 0.5\nJph 0.01\nRs 10\nRsh 50000\nn 1.5\nT 300\nJo 1e-12\nRMSE 5.1e-06\nweights log\n"
            "RMSE_weighted 0.002\nmodel single-diode\nnote model: misses the shape\nstop step-too-small\n"
            "Jph_ci95 0.00999 0.01001\nRs_ci95 9.8 10.2\nRsh_ci95 40000 66000\nn_ci95 1.49 1.51\n"
            "Jo_ci95 8e-13 1.25e-12\n");
}

}  // namespace
}  // namespace ivcurve
