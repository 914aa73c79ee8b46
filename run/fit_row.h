#pragma once

// A fit as one row of a table, for the front ends that fit many curves at
// once: the cell's fields by the catalogue's names, RMSE (A), both ends of each
// fitted parameter's 95 % interval, the notes, the model fitted and why the
// search stopped, in this order:
//   S,Jph,Rs,Rsh,n,T,Jo,Ns,RMSE,Jph_ci95_low,Jph_ci95_high,...,Jo_ci95_high,notes,model,stop
// and for a fit of two diodes, the second diode's fields after Ns and its
// intervals after Jo's:
//   S,...,Ns,Jo2,n2,RMSE,Jph_ci95_low,...,Jo_ci95_high,n2_ci95_low,...,Jo2_ci95_high,notes,model,stop
// A held parameter has no interval (empty ends); a fit without intervals (no
// more points than parameters) has NaN ends. The notes are one text,
//   "Rsh: the shunt current at open circuit is below the noise; n: held at the value given"
// empty when every parameter is determined, with the model's note last
// ("model: the residuals are ..."); stop is StopReasonName's text.

#include <string>
#include <string_view>
#include <vector>

#include "fit/fit_cell.h"
#include "io/output_record.h"

namespace ivcurve {

// The columns of a fit's row that hold texts; the others hold numbers.
constexpr std::string_view FitNotesName = "notes";
constexpr std::string_view FitModelName = "model";
constexpr std::string_view FitStopName = "stop";
constexpr bool IsFitTextColumn(std::string_view name) {
  return name == FitNotesName || name == FitModelName || name == FitStopName;
}

// The names of the row of a fit of that many diodes (EFitError for other
// than 1 or 2), in order; they live as long as the program.
const std::vector<std::string_view>& FitRowNames(int diodes = 1);

// The row of a fit, named by FitRowNames of its diodes.
OutputRecord FitRow(const FitResult& fit);

// The row of a curve that could not be fitted: every value empty.
OutputRecord EmptyFitRow(int diodes = 1);

}  // namespace ivcurve
