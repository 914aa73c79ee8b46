#pragma once

// The options of ivcurve-cli, read from its arguments.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "array/bypass.h"
#include "core/errors.h"
#include "core/sweep.h"
#include "fit/current_sign.h"
#include "fit/fit_cell.h"
#include "io/measured_curve_file.h"
#include "run/curve_method.h"
#include "io/output_record.h"
#include "io/plot_points.h"
#include "module/module_inputs.h"
#include "run/simulation.h"
#include "run/tool_cell.h"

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
  bool Version = false;                   // print the version and nothing else
  std::optional<std::string> BatchInput;  // a file name, or "-" for standard input
  std::optional<std::string> PlotFile;    // the PNG file to draw the run's chart into
  PlotSize PlotPixels;
  std::optional<int> Jobs;             // the threads of a batch or of many fits; by default one per core
  std::optional<OutputFormat> Format;  // by default "name text" lines for figures, else CSV
  // The measured curve files of --fit and the arguments after it, in the order
  // given, "-" for standard input; empty without --fit.
  std::vector<std::string> FitInputs;
  std::optional<CurrentConvention> MeasuredCurrent;  // by default told from the curve
  std::optional<ColumnChoice> Columns;               // by default recognised by name
  std::optional<std::string> By;                     // --by: the column of scans
  std::optional<std::string> MeasuredInput;          // --measured: the file whose figures to print
  std::array<bool, InputFieldCount> FieldGiven{};    // which of the cell's fields the arguments give
  bool IrradianceGiven = false;
  bool LogCurrent = false;  // --log-current: a fit's picture with |I| on a log axis
  HeldParameters Held;                               // --hold: fitted parameters held at values
  Weights FitWeights = Weights::Absolute;            // --weights: how each residual of the fit is scaled
  int FitDiodes = 1;                                 // --diodes: a single-diode or a two-diode fit
  ToolSettings Tool;              // --Ns, --V-start/--V-stop/--V-step, --irradiance
  std::optional<double> Current;  // --current: print the exact voltage at this current
  std::optional<pvmodule::ModuleModel> Module;  // --module: the module road
  pvmodule::ModuleValues ModuleValues;          // --module-values
  double CellTemperature = pvmodule::ReferenceTemperature;  // --temperature, degC
  bool RangeGiven = false;        // whether --V-start, --V-stop or --V-step was given
  std::optional<std::string> ArrayInput;  // --array: the table of an array's cells, "-" for standard input
  array::Bypass Diodes;                   // --bypass, --bypass-diode: the bypass of each substring
};

enum class OptionKind {
  Flag,    // --samples: no value
  Value,   // --Rs=TEXT or --Rs TEXT
  Answer,  // --help, --version: wins over every other argument and only prints
};

// One option of the tool: parsing, the checks of options given together and
// --help all come from these rows, so a new option is one row.
struct OptionRow {
  std::string Name;        // without the dashes: "Rs"
  OptionKind Kind;
  std::string ValueName;   // what --help writes after "=": "TEXT", "literal|fast"
  std::function<void(CommandLine& line, std::string_view value)> Set;  // the value is empty for a flag
  std::string Help;        // one paragraph, which --help wraps
  // Options that cannot be given with this one. "method=exact" is --method with
  // the value exact.
  std::vector<std::string> Excludes;
  // Options that must be given with this one; "batch|fit" is either of them.
  std::vector<std::string> Needs;
  char ShortName = 0;              // -h for --help; 0 for none
};

// Every option, in the order --help lists them: the cell's fields first, one
// per row of CellFieldRows.
const std::vector<OptionRow>& OptionRows();

// text in single quotes, as the tool's messages quote what was given.
std::string Quoted(std::string_view text);

// A mistake in the arguments; the message is one line.
class UsageError : public Exception {
 public:
  using Exception::Exception;
};

// Reads the arguments after the program name. An option's value follows
// "=" in the same argument (--Rs=10) or is the next argument whole (--Rs 10,
// --Rs -1). With --fit, the arguments that are not options are more files to
// fit (--fit a.csv b.csv, as a shell expands --fit *.csv). "--help" (or "-h") anywhere wins over everything else, then
// "--version"; otherwise a mistake raises UsageError. The default texts of the
// fields not given are written with the decimal separator given.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text that --help prints.
std::string UsageText();

// The text that --version prints: "ivcurve-cli 1.0".
std::string VersionText();

}  // namespace ivcurve::cli
