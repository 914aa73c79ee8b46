#pragma once

// --fit: the model fitted to a measured curve file, printed as "name text"
// lines ready to type into the window's fields (fit/fit_report.h), followed by
// the measured curve's own figures (run/measured_curve_figures.h), or as one
// JSON object of the same figures:
//   {"S":0.5,"Jph":0.01,...,"Jo":1e-12,"RMSE":4.6e-19,
//    "model":"single-diode","stop":"gain-below-noise",
//    "ci95":{"Jph":[0.0099,0.0101],...},"notes":{"Rsh":"..."},"current":"forward",
//    "measured":{"Isc":0.005,...,"notes":{}},"from_file":{"S":"line 2: Area: 0.09 cm2"}}
// with relative or log weights "weights":"log","RMSE_weighted":0.0012 after RMSE.
// A file of several scans gives the table of cli/fit_rows.h, a row per scan.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/sweep.h"
#include "fit/current_sign.h"
#include "fit/fit_cell.h"
#include "fit/measured_figures.h"
#include "io/measured_curve_file.h"
#include "io/plot_points.h"
#include "run/fit_run.h"
#include "run/measured_curve.h"
#include "run/tool_cell.h"
#include "run/simulation.h"

namespace ivcurve::cli {

struct FitRequest {
  std::string Input;  // the file, or "-" for standard input
  std::optional<CurrentConvention> Current;  // by default told from the curve
  std::optional<ColumnChoice> Columns;
  HeldParameters Held;
  InputTexts Parameters;  // S and T are read from here as the window reads them
  char DecimalSeparator = '.';
  ToolFieldTexts ToolFields;  // Ns of a module and the further fields, where given
  bool Json = false;  // one JSON object instead of "name text" lines
  Weights Weighting = Weights::Absolute;  // --weights
  int Diodes = 1;                         // --diodes: the model fitted
  PhysicalConstants Constants = ToolConstants;  // --constants: k and q of the thermal voltage
  std::optional<std::string> By;  // the column of scans, by default one named Scan, Direction or Sweep
  // Whether S and T were given; where not, the file's area and temperature
  // take their place.
  bool AreaGiven = true;
  bool TemperatureGiven = true;
  std::optional<double> Irradiance;  // W/m2 of the measured efficiency, by default the file's
};

// What a fit leaves for its chart: the measured points, the fitted cell and
// its exact curve at the sweep's voltages.
struct FitCurves {
  std::vector<SweepSample> Measured;
  std::vector<SweepSample> Fitted;
  CellParameters Cell;
};

// Points of the fitted curve in a fit's picture, across the measured voltages.
constexpr int FitPictureCurvePoints = 400;

// The picture of a fit: the fitted cell's curve across the measured voltages,
// the measured points and their residuals (where the exact current is defined).
FitPicture FitPictureOf(const FitCurves& curves, bool logCurrent);

// A value that the file gave in place of an option: "S", "line 2: Area: 0.09 cm2".
struct FileValue {
  std::string Name;
  std::string Source;
};

// A file's curves, and the cell they are fitted with.
struct FileCurves {
  MeasuredCurves Read;
  CellParameters Given;          // S, T and Ns: the user's, else the file's S and T
  std::vector<FileValue> FromFile;
  bool AreaKnown = false;        // given, or read from the file
  std::optional<double> Irradiance;
};

// Reads the request's file, adding its warnings and notes as they are found.
// Raises BatchFileError naming the file when it cannot be read, and the errors
// of the curve reader, without the file's name.
FileCurves ReadFitFile(const FitRequest& request, const CellParameters& given, std::istream& standardInput,
                       std::vector<std::string>& warnings, std::vector<std::string>& notes);

// The measured figures of one of the file's curves.
MeasuredFigures MeasuredFiguresOf(const FileCurves& file, const MeasuredCurve& curve);

// Fits the file's cell to one of its curves, adding the fit's warnings.
// Raises the fit's errors, the message ending with how the current was read.
CheckedFit FitCurve(const FileCurves& file, const MeasuredCurve& curve, const FitRequest& request,
                    std::vector<std::string>& warnings);

// How a curve counts its current, as the report and the rows write it: "forward", "generated".
std::string ConventionName(CurrentConvention convention);

// Reads the file, fits the cell and prints the report to out, warnings and
// notes to err, each prefixed by the file's name. Raises BatchFileError when
// the file cannot be read, and the errors of the curve reader and the fit,
// whose messages are prefixed by the file's name. Fills curves, when given,
// once the fit succeeded (of a file of scans, with the first scan).
// Returns whether every scan fitted.
bool RunFit(const FitRequest& request, std::istream& standardInput, std::ostream& out, std::ostream& err,
            FitCurves* curves = nullptr);

// --measured: the measured figures of the file's curve (a table of one row
// per scan for a file of several), without a fit.
void RunMeasured(const FitRequest& request, std::istream& standardInput, std::ostream& out, std::ostream& err);

}  // namespace ivcurve::cli
