#pragma once

// The model fitted to a measured curve: Jph, Jo, Rs, Rsh and n of the window's
// single-diode model (same q and k), or those and a second diode's n2 and Jo2,
// for the cell area S and temperature T the user gives, by least squares on
// the exact current.
//
// The residual at each measured point is the model's exact current at the
// measured voltage (solved in extended precision, model_current.h) minus the
// measured current, or that over a scale of the point (residuals.h); the fit
// minimises their sum of squares, and reports the root mean square error in A.
//
// The search needs no guess from the user:
//  1. a start read off the curve (Isc, Voc, the slopes at both, the maximum
//     power point; curve_start.h);
//  2. Levenberg-Marquardt on the implicit equation with the measured current
//     put in, which needs no root finding and lands close to the answer;
//  3. Levenberg-Marquardt on the exact current from there.
// When that ends badly (no convergence, or residuals well above the noise the
// curve shows point to point), a grid over n and Rs (global_start.h) gives
// further starts through steps 2 and 3; the best fit found is the result.
//
// Each parameter comes with a 95 % confidence interval from the linearised
// model (Student's t with N - 5 degrees of freedom, N - 7 for two diodes). A parameter whose interval
// is as wide as its value (a shunt whose current is below the noise, a series
// resistance of zero within the noise) is marked as not determined by the data.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "core/cell_model.h"
#include "core/errors.h"
#include "core/sweep.h"
#include "fit/levenberg_marquardt.h"
#include "fit/residuals.h"

namespace ivcurve {

// The fit needs at least this many distinct voltages: one per fitted parameter.
constexpr int MinDistinctVoltages = 5;

// The model the fit reports having fitted.
constexpr const char* SingleDiodeModelName = "single-diode";

constexpr const char* TwoDiodeModelName = "two-diode";

// The fitted parameters, in the order of the window's fields, then the second
// diode's of a two-diode fit.
enum class FittedParameter { Jph, Rs, Rsh, n, Jo, n2, Jo2 };
constexpr int FittedParameterCount = 5;     // of a single-diode fit, the window's fitted fields
constexpr int AllFittedParameterCount = 7;  // of a two-diode fit

// The catalogue's cell fields a fit of that many diodes reports: S to Ns,
// then the second diode's Jo2 and n2, which follow them there.
constexpr int ReportedFieldCountOf(int diodes) { return SingleDiodeFieldCount + (diodes == 2 ? 2 : 0); }
static_assert(CellFieldRows[SingleDiodeFieldCount].Name == "Jo2" && CellFieldRows[SingleDiodeFieldCount + 1].Name == "n2");

// The parameters a fit of that many diodes fits, the first of FittedParameter.
constexpr int FittedCountOf(int diodes) { return diodes == 2 ? AllFittedParameterCount : FittedParameterCount; }

// The field name of a fitted parameter: "Jph", "Rs", "Rsh", "n", "Jo", "n2", "Jo2".
std::string FittedParameterName(FittedParameter parameter);

// The fitted parameter of a field name, exactly as FittedParameterName writes it.
std::optional<FittedParameter> FindFittedParameter(std::string_view name);

struct ParameterEstimate {
  double Value;  // in the window's units: A/cm^2 for Jph and Jo, Ohm, Ohm, 1
  // The 95 % confidence interval, in the same units; High is +infinity for a
  // shunt that may be absent.
  double Low;
  double High;
  bool Determined;  // false when the interval is as wide as the value itself
  // Why the data leave the parameter undetermined, empty where they determine it:
  //   "the shunt current at open circuit is below the noise"
  std::string Note;
  bool Held = false;  // given by the caller, not fitted: no interval
};

struct FitResult {
  CellParameters Cell;  // S and T as given, the five fitted (Rsh +infinity for no shunt)
  double Rmse;          // A, of the exact current at the measured voltages
  // Indexed by FittedParameter. Without intervals (as many points as
  // parameters: nothing is left to tell the noise) Low and High are NaN.
  // FittedCountOf(Diodes) of them: n2 and Jo2 only where Diodes is 2.
  std::vector<ParameterEstimate> Estimates;
  bool HasIntervals;
  int Diodes = 1;  // the model fitted: one diode, or two
  // Why the last local search stopped (levenberg_marquardt.h).
  StopReason Stop = StopReason::IterationLimit;
  Weights Weighting = Weights::Absolute;
  // The root mean square of the weighted residuals the fit minimised: Rmse
  // for absolute weights, a share of the current for relative and log ones.
  double WeightedRmse = 0;
  // What the curve says about the model as a whole, empty where nothing:
  //   "the residuals are 6.1 times the curve's noise and run in long waves: ..."
  std::string ModelNote;

  const char* ModelNameOf() const { return Diodes == 2 ? TwoDiodeModelName : SingleDiodeModelName; }

  const ParameterEstimate& Estimate(FittedParameter parameter) const {
    return Estimates[static_cast<int>(parameter)];
  }
};

// A curve that no single-diode cell reproduces, or an area or temperature the
// model does not take.
class EFitError : public Exception {
 public:
  using Exception::Exception;
};

// Values the fit holds instead of fitting them, indexed by FittedParameter, in
// the window's units; Rsh may be +infinity (no shunt). Each held value gets the
// note HeldNote and no interval.
using HeldParameters = std::array<std::optional<double>, AllFittedParameterCount>;
constexpr const char* HeldNote = "held at the value given";

// The best fit to points (in any order, which does not change the result;
// repeated voltages allowed) for a cell of area S (cm^2) at temperature T (K).
// Raises EFitError for S or T not positive and finite, a point that is not
// finite or beyond LargestFitValue, fewer than MinDistinctVoltages distinct
// voltages, a held value out of the model's domain (Jph or Rs below zero, Rsh,
// n or Jo not above it), a measured current of zero under relative or log
// weights, or no start from which the model reproduces the curve. The weights
// are those of residuals.h: the fit with absolute weights starts the weighted one.
//
// With diodes = 2 the cell has a second diode (Jo2, n2), n and n2 within 1 to
// 2, fitted from several starts: the single-diode fit's, and the best of a
// grid over n, n2 and Rs; the result is the lowest. A held n2 or Jo2 only
// counts there.
FitResult FitCell(const std::vector<SweepSample>& points, double S, double T, const HeldParameters& held = {},
                  Weights weights = Weights::Absolute, int diodes = 1);

// Voltages and currents beyond this (V, A) leave the squares of the residuals
// no room in the double range: a unit or a column gone wrong, never a cell.
constexpr double LargestFitValue = 1e100;

// The best fit for a module of Ns cells in series, each of area S, n per
// cell, its thermal voltage formed with the constants given (the result's
// Cell carries them); EFitError for Ns not a whole number from 1 to
// MaxCellsInSeries.
FitResult FitModule(const std::vector<SweepSample>& points, double S, double T, double Ns,
                    const HeldParameters& held = {}, Weights weights = Weights::Absolute, int diodes = 1,
                    const PhysicalConstants& constants = ToolConstants);

}  // namespace ivcurve
