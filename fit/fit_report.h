#pragma once

// The fit's result as "name text" lines, one per line, each ended by "\n":
//   S, Jph, Rs, Rsh, n, T, Jo   the cell, as the window's fields hold it, then
//   n2, Jo2                     of a two-diode fit;
//   RMSE                        the root mean square error of the current, A;
//   weights, RMSE_weighted      with relative or log weights only: which, and
//                               the root mean square of the weighted residuals;
//   model                       the model fitted, "single-diode" or "two-diode";
//   note model: ...             where the residuals show a shape the model lacks;
//   stop                        why the search stopped (StopReasonName);
//   Jph_ci95 ... Jo_ci95        the 95 % interval of each fitted parameter, "low high".
// A parameter the data do not determine gets a note line after its value line,
//   note Rsh: the shunt current at open circuit is below the noise
// and keeps its interval line, so that every fit prints the same lines but for
// the notes. A held parameter gets the note "held at the value given" and no
// interval line. Every number is written by the caller's formatter
// (the result fields' 15-digit one, so that the values can be typed into the
// window as they stand).
//
// Example (format "%.6g"):
//   S 0.5 / Jph 0.01 / Rs 10 / Rsh 50000 / n 1.5 / T 300 / Jo 1e-12 /
//   RMSE 5.1e-06 / model single-diode / stop gain-below-noise / Jph_ci95 0.00999 0.01001 / ... / Jo_ci95 8e-13 1.25e-12

#include <functional>
#include <string>

#include "fit/fit_cell.h"

namespace ivcurve {

using NumberFormatter = std::function<std::string(double)>;

std::string FitReportText(const FitResult& result, const NumberFormatter& format);

}  // namespace ivcurve
