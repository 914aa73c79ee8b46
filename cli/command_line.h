#pragma once

// The options of ivcurve-cli, read from its arguments.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/sweep.h"
#include "fit/current_sign.h"
#include "fit/fit_cell.h"
#include "io/measured_curve_file.h"
#include "run/curve_method.h"
#include "io/output_record.h"
#include "io/plot_points.h"
#include "run/simulation.h"

namespace ivcurve::cli {

// The picture size of --plot, in pixels; by default that of the window's chart.
struct PlotSize {
  int Width = 409;
  int Height = 401;
};


// The most threads --jobs takes: far more than any machine's cores, few
// enough that their stacks fit in memory.
constexpr int MaxJobs = 256;

struct CommandLine {
  InputTexts Parameters = DefaultInputTexts;  // the texts given, else the window's defaults
  char DecimalSeparator = '.';
  SearchMethod Search = SearchMethod::Fast;
  CurveMethod Method = CurveMethod::Sweep;
  bool Samples = false;                   // print the curve instead of the figures
  bool Stats = false;                     // print the evaluation and sample counts too
  bool Help = false;                      // print the usage and nothing else
  std::optional<std::string> BatchInput;  // a file name, or "-" for standard input
  std::optional<std::string> PlotFile;    // the PNG file to draw the run's chart into
  PlotSize PlotPixels;
  std::optional<int> Jobs;             // a batch's threads; by default one per core
  std::optional<OutputFormat> Format;  // by default "name text" lines for figures, else CSV
  std::optional<std::string> FitInput;  // a measured curve file, or "-" for standard input
  std::optional<CurrentConvention> MeasuredCurrent;  // by default told from the curve
  std::optional<ColumnChoice> Columns;               // by default recognised by name
  HeldParameters Held;                               // --hold: fitted parameters held at values
};

// A mistake in the arguments; the message is one line.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. An option's value follows
// "=" in the same argument (--Rs=10) or is the next argument whole (--Rs 10,
// --Rs -1). "--help" anywhere wins over everything else; otherwise a mistake
// raises UsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text that --help prints.
std::string UsageText();

}  // namespace ivcurve::cli
