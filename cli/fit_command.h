#pragma once

// --fit: the model fitted to a measured curve file, printed as "name text"
// lines ready to type into the window's fields (fit/fit_report.h), or as one
// JSON object of the same figures:
//   {"S":0.5,"Jph":0.01,...,"Jo":1e-12,"RMSE":4.6e-19,
//    "ci95":{"Jph":[0.0099,0.0101],...},"notes":{"Rsh":"..."},"current":"forward"}

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/sweep.h"
#include "fit/current_sign.h"
#include "fit/fit_cell.h"
#include "io/measured_curve_file.h"
#include "run/fit_run.h"
#include "run/measured_curve.h"
#include "run/tool_cell.h"
#include "run/simulation.h"

namespace ivcurve::cli {

// A measured curve file larger than this is refused rather than read: a curve
// tracer's file holds thousands of points, not millions.
constexpr std::size_t MaxMeasuredCurveBytes = 64 * 1024 * 1024;

struct FitRequest {
  std::string Input;  // the file, or "-" for standard input
  std::optional<CurrentConvention> Current;  // by default told from the curve
  std::optional<ColumnChoice> Columns;
  HeldParameters Held;
  InputTexts Parameters;  // S and T are read from here as the window reads them
  char DecimalSeparator = '.';
  ToolFieldTexts ToolFields;  // Ns of a module and the further fields, where given
  bool Json = false;  // one JSON object instead of "name text" lines
};

// What a fit leaves for its chart: the measured points and the fitted cell's
// exact curve at the sweep's voltages.
struct FitCurves {
  std::vector<SweepSample> Measured;
  std::vector<SweepSample> Fitted;
};

// A file's curve and its fit.
struct FittedFile {
  MeasuredCurve Curve;
  CheckedFit Fit;
};

// Reads the request's file and fits the cell given (its S, T and Ns) to it,
// adding the warnings (units, temperature) to warnings as they are found, also
// when the fit then fails. Raises BatchFileError naming the file when it
// cannot be read, and the errors of the curve reader and of the fit, the
// fit's message ending with how the current was read, without the file's name.
FittedFile FitFile(const FitRequest& request, const CellParameters& given, std::istream& standardInput,
                   std::vector<std::string>& warnings);

// How a curve counts its current, as the report and the rows write it: "forward", "generated".
std::string ConventionName(CurrentConvention convention);

// Reads the file, fits the cell and prints the report to out, warnings (units,
// temperature) to err, each prefixed by the file's name. Raises
// BatchFileError when the file cannot be read (or is too large), and the
// errors of the curve reader and the fit, whose messages are prefixed by the
// file's name. Fills curves, when given, once the fit succeeded.
void RunFit(const FitRequest& request, std::istream& standardInput, std::ostream& out, std::ostream& err,
            FitCurves* curves = nullptr);

}  // namespace ivcurve::cli
