#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <sstream>

#include "cli/module_command.h"
#include "io/decimal_number.h"
#include "run/error_message.h"

namespace ivcurve::cli {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

namespace {

constexpr std::string_view OptionPrefix = "--";

// Where the help of each option begins in --help's lines.
constexpr std::size_t HelpColumn = 26;
constexpr std::size_t HelpWidth = 80;  // the longest line of --help

// Characters that a number's text holds besides its separator, so that a
// separator among them would make texts mean two things.
constexpr std::string_view NumberCharacters = "0123456789+-eE";

// Bytes from here up are parts of longer UTF-8 characters, not characters.
constexpr unsigned char FirstNonAsciiByte = 0x80;


char ReadDecimalSeparator(std::string_view value) {
  if (value.size() != 1 || static_cast<unsigned char>(value[0]) >= FirstNonAsciiByte) {
    throw UsageError("--decimal-separator takes one single-byte character, not " + Quoted(value));
  }
  if (NumberCharacters.find(value[0]) != std::string_view::npos) {
    throw UsageError("--decimal-separator cannot be a digit, a sign or an exponent letter, not " + Quoted(value));
  }
  return value[0];
}

SearchMethod ReadSearchMethod(std::string_view value) {
  if (value == "literal") return SearchMethod::Literal;
  if (value == "fast") return SearchMethod::Fast;
  throw UsageError("--search takes literal or fast, not " + Quoted(value));
}

CurveMethod ReadCurveMethod(std::string_view value) {
  if (value == "sweep") return CurveMethod::Sweep;
  if (value == "exact") return CurveMethod::Exact;
  throw UsageError("--method takes sweep or exact, not " + Quoted(value));
}

// One side of a picture size: decimal digits only, 1 to MaxPlotSidePx.
std::optional<int> ReadPlotSide(std::string_view text) {
  int side = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), side);
  if (problem != std::errc() || end != text.data() + text.size() || side < 1 || side > MaxPlotSidePx) {
    return std::nullopt;
  }
  return side;
}

PlotSize ReadPlotSize(std::string_view value) {
  const std::size_t cross = value.find('x');
  const auto width = ReadPlotSide(value.substr(0, cross));
  const auto height = cross == std::string_view::npos ? std::nullopt : ReadPlotSide(value.substr(cross + 1));
  if (!width || !height) {
    throw UsageError("--size takes WIDTHxHEIGHT in pixels, each 1 to " + std::to_string(MaxPlotSidePx) +
                     ", not " + Quoted(value));
  }
  return {*width, *height};
}

double ReadNumberOption(std::string_view name, std::string_view value) {
  const std::optional<double> number = ReadDecimalNumber(value);
  if (!number) throw UsageError("--" + std::string(name) + " takes a finite number, not " + Quoted(value));
  return *number;
}

double ReadIrradiance(std::string_view value) {
  const std::optional<double> number = ReadDecimalNumber(value);
  if (!number || !(*number > 0)) throw UsageError("--irradiance takes a positive number of W/m2, not " + Quoted(value));
  return *number;
}

double ReadCellTemperature(std::string_view value) {
  const std::optional<double> number = ReadDecimalNumber(value);
  if (!number || !pvmodule::AboveAbsoluteZero(*number)) {
    throw UsageError("--temperature takes a cell temperature in degC above absolute zero (-273.15), not " +
                     Quoted(value));
  }
  return *number;
}

std::string ModuleModelNames() {
  std::string names;
  for (const pvmodule::ModuleModelRow& row : pvmodule::ModuleModelRows) {
    names += (names.empty() ? "" : "|") + std::string(row.Name);
  }
  return names;
}

pvmodule::ModuleModel ReadModuleModel(std::string_view value) {
  const std::optional<pvmodule::ModuleModel> model = pvmodule::FindModuleModel(value);
  if (!model) throw UsageError("--module takes " + ModuleModelNames() + ", not " + Quoted(value));
  return *model;
}

int ReadJobs(std::string_view value) {
  int jobs = 0;
  const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), jobs);
  if (problem != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > MaxJobs) {
    throw UsageError("--jobs takes a whole number from 1 to " + std::to_string(MaxJobs) + ", not " +
                     Quoted(value));
  }
  return jobs;
}

OutputFormat ReadFormat(std::string_view value) {
  if (value == "csv") return OutputFormat::Csv;
  if (value == "json") return OutputFormat::Json;
  throw UsageError("--format takes csv or json, not " + Quoted(value));
}

std::optional<CurrentConvention> ReadCurrentConvention(std::string_view value) {
  if (value == "auto") return std::nullopt;
  if (value == "forward") return CurrentConvention::Forward;
  if (value == "generated") return CurrentConvention::Generated;
  throw UsageError("--measured-current takes auto, forward or generated, not " + Quoted(value));
}

ColumnChoice ReadColumns(std::string_view value) {
  const std::size_t comma = value.find(',');
  if (comma == std::string_view::npos || comma == 0 || comma + 1 == value.size() ||
      value.find(',', comma + 1) != std::string_view::npos) {
    throw UsageError("--columns takes the voltage and the current column's names or numbers, V_NAME,I_NAME or 1,2, not " +
                     Quoted(value));
  }
  return {std::string(value.substr(0, comma)), std::string(value.substr(comma + 1))};
}

Weights ReadWeights(std::string_view value) {
  if (const std::optional<Weights> weights = FindWeights(value)) return *weights;
  throw UsageError("--weights takes absolute, relative or log, not " + Quoted(value));
}

int ReadDiodes(std::string_view value) {
  if (value == "1") return 1;
  if (value == "2") return 2;
  throw UsageError("--diodes takes 1 or 2, not " + Quoted(value));
}

// "n=1.3,Rsh=inf": each named fitted parameter held at its number.
HeldParameters ReadHeld(std::string_view value) {
  HeldParameters held;
  const std::string mistake = "--hold takes NAME=NUMBER pairs of Jph, Rs, Rsh, n, Jo, n2, Jo2, separated by commas, not ";
  for (std::string_view rest = value;;) {
    const std::string_view pair = rest.substr(0, rest.find(','));
    const std::size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    const std::string_view number = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    const std::optional<FittedParameter> parameter = FindFittedParameter(name);
    // A cell without shunt is held as the field writes it.
    const bool noShunt = parameter == FittedParameter::Rsh && number == InfiniteText;
    const std::optional<double> parsed =
        noShunt ? std::numeric_limits<double>::infinity() : ReadDecimalNumber(number);
    if (!parameter || !parsed) throw UsageError(mistake + Quoted(pair));
    std::optional<double>& slot = held[static_cast<int>(*parameter)];
    if (slot) throw UsageError("--hold holds " + std::string(name) + " twice");
    slot = *parsed;
    if (pair.size() == rest.size()) return held;
    rest.remove_prefix(pair.size() + 1);
  }
}

// "I0,n" or "I0,n,T": a Shockley bypass diode.
array::Bypass ReadBypassDiode(std::string_view value) {
  std::vector<double> numbers;
  bool positive = true;
  for (std::string_view rest = value;;) {
    const std::size_t comma = rest.find(',');
    const std::optional<double> number = ReadDecimalNumber(rest.substr(0, comma));
    positive = positive && number && *number > 0;
    numbers.push_back(number.value_or(0));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (!positive || numbers.size() < 2 || numbers.size() > 3) {
    throw UsageError("--bypass-diode takes I0,n or I0,n,T: the saturation current in A, the ideality and the "
                     "temperature in K, each positive, not " + Quoted(value));
  }
  array::Bypass bypass;
  bypass.Kind = array::Bypass::Model::Diode;
  bypass.Diode = {numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : array::DefaultBypassTemperature};
  return bypass;
}

double ReadClampVoltage(std::string_view value) {
  const std::optional<double> number = ReadDecimalNumber(value);
  if (!number || *number > 0) throw UsageError("--bypass takes a voltage at or below 0 V, not " + Quoted(value));
  return *number;
}

std::string FileName(std::string_view option, std::string_view value, std::string_view standardInput) {
  if (value.empty()) {
    throw UsageError("--" + std::string(option) + " needs a file name" +
                     (standardInput.empty() ? "" : ", or - for " + std::string(standardInput)));
  }
  return std::string(value);
}

std::vector<OptionRow> MakeOptionRows() {
  std::vector<OptionRow> rows;
  for (int i = 0; i < CellFieldCount; ++i) {
    const CellField& field = CellFieldRows[i];
    const std::string unit = field.Unit.empty() ? "" : " in " + std::string(field.Unit);
    const auto set = [i](CommandLine& line, std::string_view value) {
      if (i < WindowFieldCount) {
        line.Parameters[i] = std::string(value);
      } else {
        line.Tool.Fields[i - WindowFieldCount] = std::string(value);
      }
    };
    // The fit models the single-diode cell: a further field would go unused.
    std::vector<std::string> excludes;
    if (i >= SingleDiodeFieldCount) excludes.push_back("fit");
    rows.push_back({std::string(field.Name), OptionKind::Value, "TEXT", set,
                    std::string(field.Meaning) + unit + " (default " + std::string(field.DefaultText) +
                        (field.InfiniteAllowed ? "; inf for infinite)" : ")"),
                    excludes, {}});
  }
  // A module is its values, not a cell's fields: no field goes with it.
  std::vector<std::string> moduleExcludes = {"batch", "fit", "plot", "method"};
  for (const CellField& field : CellFieldRows) moduleExcludes.push_back(std::string(field.Name));
  const PlotSize chart;
  const std::string chartSize = std::to_string(chart.Width) + "x" + std::to_string(chart.Height);
  const std::vector<OptionRow> others = {
      {"V-start", OptionKind::Value, "V",
       [](CommandLine& line, std::string_view value) {
         line.Tool.Range.Start = ReadNumberOption("V-start", value);
         line.RangeGiven = true;
       },
       "the sweep's first voltage (default -0.2)", {"fit"}, {}},
      {"V-stop", OptionKind::Value, "V",
       [](CommandLine& line, std::string_view value) {
         line.Tool.Range.Stop = ReadNumberOption("V-stop", value);
         line.RangeGiven = true;
       },
       "the sweep goes on while the voltage is at most this (default 0.9)", {"fit"}, {}},
      {"V-step", OptionKind::Value, "V",
       [](CommandLine& line, std::string_view value) {
         line.Tool.Range.Step = ReadNumberOption("V-step", value);
         line.RangeGiven = true;
       },
       "added to the running voltage (default 0.001); at most 10 "
       "million samples",
       {"fit"}, {}},
      {"irradiance", OptionKind::Value, "W/m2",
       [](CommandLine& line, std::string_view value) {
         line.Tool.Irradiance = ReadIrradiance(value);
         line.IrradianceGiven = true;
       },
       "the incident light of the efficiency (default 1000, that is "
       "100 mW/cm2 on the area S; the window's efficiency always "
       "assumes this); with --fit or --measured, of the measured "
       "curve's efficiency (by default the file's, and none without)",
       {}, {}},
      {"current", OptionKind::Value, "I",
       [](CommandLine& line, std::string_view value) { line.Current = ReadNumberOption("current", value); },
       "print the voltage V at which the cell carries the current I "
       "(A, forward: negative for a lit cell delivering power)",
       {"samples", "batch", "plot", "fit"}, {"method=exact"}},
      {"decimal-separator", OptionKind::Value, "C",
       [](CommandLine& line, std::string_view value) { line.DecimalSeparator = ReadDecimalSeparator(value); },
       "the decimal separator of the texts read and written, the "
       "defaults included (default \".\")",
       {}, {}},
      {"search", OptionKind::Value, "literal|fast",
       [](CommandLine& line, std::string_view value) { line.Search = ReadSearchMethod(value); },
       "the current search: the literal upward scan, or the fast "
       "search that finds the same currents (default fast)",
       {"method=exact", "fit"}, {}},
      {"constants", OptionKind::Value, "tool|codata",
       [](CommandLine& line, std::string_view value) {
         const PhysicalConstants* constants = FindConstants(value);
         if (constants == nullptr) {
           throw UsageError("--constants takes " + ConstantsNames("") + ", not " + Quoted(value));
         }
         line.Tool.Constants = *constants;
       },
       "the constants of the thermal voltages: tool, k = 1.381e-23 J/K "
       "and q = 1.602e-19 C, as the window always takes them (default); "
       "codata, the exact SI values k = 1.380649e-23 J/K and "
       "q = 1.602176634e-19 C, as other cell models take them. Only "
       "--method=exact and --fit model them",
       {}, {}},
      {"method", OptionKind::Value, "sweep|exact",
       [](CommandLine& line, std::string_view value) { line.Method = ReadCurveMethod(value); },
       "sweep: the window's sweep on its 1 nA search grid and its "
       "figures (default); exact: the current that solves the "
       "cell's equation to full double precision, and the figures "
       "of that continuous curve: Isc, Voc, Pmax, Vmp, Imp, FF, "
       "Efficiency, Roc, Rsc, each with 17 significant digits and "
       "\".\" as decimal point. Isc and Imp are generated currents, "
       "positive for an illuminated cell; Rsc is +dV/dI at short "
       "circuit (positive) and Roc is -dV/dI at open circuit "
       "(negative), the signs of the window's figures; Ix and Ixx "
       "are the generated currents at Voc/2 and (Voc+Vmp)/2. A "
       "cell without light (Jph=0) gives 0 for all but Roc and "
       "Rsc, and FF and Efficiency undefined",
       {"fit"}, {}},
      {"samples", OptionKind::Flag, "", [](CommandLine& line, std::string_view) { line.Samples = true; },
       "print the curve (V,I) instead of the figures; with "
       "--method=exact the exact curve at the sweep's voltages",
       {"batch", "stats", "fit"}, {}},
      {"stats", OptionKind::Flag, "", [](CommandLine& line, std::string_view) { line.Stats = true; },
       "after the figures, print the model evaluations and samples",
       {"batch", "method=exact", "fit"}, {}},
      {"format", OptionKind::Value, "csv|json",
       [](CommandLine& line, std::string_view value) { line.Format = ReadFormat(value); },
       "csv: the figures as a header line and one row, the curve "
       "and a batch as CSV (the default for both); json: the "
       "figures or the curve as one object ({\"points\":[[V,I],...]}), "
       "a batch or the fits of several files as one object per "
       "line, the fit of one file as one object; "
       "numbers with 17 significant digits, null for a failed set's "
       "figures",
       {}, {}},
      {"batch", OptionKind::Value, "FILE",
       [](CommandLine& line, std::string_view value) { line.BatchInput = FileName("batch", value, "standard input"); },
       "run every parameter set of a CSV file (- for standard "
       "input) whose header names some of S, Jph, Rs, Rsh, n, T "
       "and Jo, and print a row per set in the file's order: its "
       "texts, the figures of --method and the error, if any",
       {"fit"}, {}},
      {"jobs", OptionKind::Value, "N", [](CommandLine& line, std::string_view value) { line.Jobs = ReadJobs(value); },
       "run a batch, or the fits of several files, on N threads (default: one per core)", {}, {"batch|fit"}},
      {"plot", OptionKind::Value, "FILE.png",
       [](CommandLine& line, std::string_view value) { line.PlotFile = FileName("plot", value, ""); },
       "also draw the run's points on the window's chart and write "
       "it as a PNG file, replaced whole or not at all. A run that "
       "fails once its curve has begun still writes the chart of "
       "the points it found, as the window keeps them, and exits 1. "
       "Only in builds with the window; drawn by ivcurve-plot, "
       "which must stand beside ivcurve-cli",
       {"batch"}, {}},
      {"log-current", OptionKind::Flag, "", [](CommandLine& line, std::string_view) { line.LogCurrent = true; },
       "draw the fit's picture with the magnitude of the current on a "
       "logarithmic axis, for dark curves over decades (zero currents "
       "are left out)",
       {}, {"plot", "fit"}},
      {"size", OptionKind::Value, "WxH",
       [](CommandLine& line, std::string_view value) { line.PlotPixels = ReadPlotSize(value); },
       "the picture size of --plot in pixels (default " + chartSize + ", "
       "the window's chart)",
       {}, {"plot"}},
      {"fit", OptionKind::Value, "FILE",
       [](CommandLine& line, std::string_view value) {
         line.FitInputs.push_back(FileName("fit", value, "standard input"));
       },
       "fit Jph, Rs, Rsh, n and Jo to the measured curve in a "
       "delimited text file (- for standard input) as instruments "
       "write it, for the S, T and Ns given; prints the parameters "
       "as the window's fields take them, RMSE (A) of the exact "
       "current, the 95 % interval of each fitted parameter "
       "(NAME_ci95 low high), a note line for a parameter the noise "
       "cannot tell (note NAME: reason) and the sign convention of "
       "the file's currents; or one JSON object with --format=json. "
       "A fit that misses the curve by more than 2 % of its current "
       "is refused. With --plot, the picture shows the measured points "
       "and the fitted cell's exact curve over the measured points' own "
       "voltage and current range, and a panel of the residuals below "
       "(--log-current for |I| on a log axis). Several files (--fit "
       "a.csv b.csv, or a pattern the shell expands) are fitted on "
       "--jobs threads and give a CSV table, or one JSON object per "
       "line with --format=json, of one row per file in the order "
       "given: file, S to Ns, RMSE, NAME_ci95_low and NAME_ci95_high "
       "of each fitted parameter, notes, current and error (empty "
       "when the file fitted); a file that fails gets its error in "
       "its row and the others go on",
       {"format=csv", "measured"}, {}},
      {"measured", OptionKind::Value, "FILE",
       [](CommandLine& line, std::string_view value) {
         line.MeasuredInput = FileName("measured", value, "standard input");
       },
       "print the measured curve's own figures, taken from the data "
       "of the file (- for standard input) by local fits, without "
       "fitting a model: measured_Isc (A, generated), measured_Voc, "
       "measured_Pmax, measured_Vmp, measured_Imp, measured_FF, and "
       "measured_Jsc and measured_Efficiency where the area and the "
       "irradiance are known; a figure the curve does not reach is "
       "undefined with a note; a file of several scans gives a CSV "
       "table of a row per scan",
       {"batch", "samples", "stats", "method", "plot", "format=csv"}, {}},
      {"array", OptionKind::Value, "FILE",
       [](CommandLine& line, std::string_view value) { line.ArrayInput = FileName("array", value, "standard input"); },
       "the exact figures of a module, string or array of cells in a "
       "CSV file (- for standard input) with one row per cell: its "
       "string, module and substring (whole numbers from 0), an "
       "optional cell number, and any of the cell's fields (S to "
       "mbr, as --help lists them), the missing ones at their defaults. "
       "Cells of a substring, substrings and modules of a string are "
       "in series, strings in parallel, each substring with a "
       "bypass. Prints Isc, Voc, Pmax, Vmp, Imp and FF, every local "
       "maximum of the power (maximum V ... Imp ... P ...), each "
       "substring's voltage at the global maximum (bypassed where "
       "its bypass conducts) and the hottest cell; --format=csv the "
       "figures as CSV, --format=json all of it and every cell's "
       "point; --samples the curve from 0 to Voc, or on --V-start, "
       "--V-stop, --V-step",
       {"batch", "fit", "method", "search", "stats", "Ns", "irradiance", "S", "Jph", "Rs", "Rsh", "n",
        "T", "Jo"},
       {}},
      {"bypass", OptionKind::Value, "V",
       [](CommandLine& line, std::string_view value) { line.Diodes.ClampVoltage = ReadClampVoltage(value); },
       "the bypass of --array as an ideal clamp that holds each "
       "substring at or above V (default -0.5)",
       {"bypass-diode"}, {"array"}},
      {"bypass-diode", OptionKind::Value, "I0,n[,T]",
       [](CommandLine& line, std::string_view value) { line.Diodes = ReadBypassDiode(value); },
       "the bypass of --array as a Shockley diode of saturation "
       "current I0 (A), ideality n and temperature T (K, default 300)",
       {}, {"array"}},
      {"measured-current", OptionKind::Value, "auto|forward|generated",
       [](CommandLine& line, std::string_view value) { line.MeasuredCurrent = ReadCurrentConvention(value); },
       "the sign of the file's currents: told from the curve's trend "
       "(auto, the default), forward as --samples writes them (a "
       "lit cell's current is negative) or generated as curve "
       "tracers write them (positive)",
       {}, {"fit|measured"}},
      {"columns", OptionKind::Value, "V_NAME,I_NAME",
       [](CommandLine& line, std::string_view value) { line.Columns = ReadColumns(value); },
       "the voltage and current columns of the --fit file, where its "
       "header does not tell them by name: their names, or their "
       "numbers counted from 1 (--columns=1,2)",
       {}, {"fit|measured"}},
      {"by", OptionKind::Value, "NAME",
       [](CommandLine& line, std::string_view value) { line.By = std::string(value); },
       "the column whose values tell the file's scans apart (by "
       "default one named Scan, Direction or Sweep); each scan is "
       "fitted on its own, a row each",
       {}, {"fit|measured"}},
      {"module", OptionKind::Value, ModuleModelNames(),
       [](CommandLine& line, std::string_view value) { line.Module = ReadModuleModel(value); },
       "a module of reference parameters or datasheet values (--module-values) instead of the cell: prints the "
       "fitted reference parameters of a datasheet, the cell at --irradiance (the effective irradiance, default "
       "1000) and --temperature, and its exact figures, in pvlib's names and signs",
       moduleExcludes, {}},
      {"module-values", OptionKind::Value, "NAME=NUMBER,...",
       [](CommandLine& line, std::string_view value) { line.ModuleValues = ReadModuleValues(value); },
       "the module's values by pvlib's names: " + ModuleValueNames(), {}, {"module"}},
      {"temperature", OptionKind::Value, "degC",
       [](CommandLine& line, std::string_view value) { line.CellTemperature = ReadCellTemperature(value); },
       "the module's cell temperature (default 25)", {}, {"module"}},
      {"hold", OptionKind::Value, "NAME=NUMBER,...",
       [](CommandLine& line, std::string_view value) { line.Held = ReadHeld(value); },
       "fit the other parameters with these held at the values given "
       "(of Jph, Rs, Rsh, n, Jo, and n2, Jo2 of --diodes=2; Rsh=inf for no shunt)",
       {}, {"fit"}},
      {"weights", OptionKind::Value, "absolute|relative|log",
       [](CommandLine& line, std::string_view value) { line.FitWeights = ReadWeights(value); },
       "scale each residual of the fit: in A (absolute, the default), "
       "over the measured current (relative) or as the logarithm of "
       "the model's over the measured current (log), for dark curves "
       "over decades",
       {}, {"fit"}},
      {"diodes", OptionKind::Value, "1|2",
       [](CommandLine& line, std::string_view value) { line.FitDiodes = ReadDiodes(value); },
       "the model --fit fits: one diode (the default), or two, adding "
       "Jo2 and n2, with n and n2 kept within 1 to 2 (one file at a time)",
       {}, {"fit"}},
      {"help", OptionKind::Answer, "", [](CommandLine& line, std::string_view) { line.Help = true; },
       "print this help", {}, {}, 'h'},
      {"version", OptionKind::Answer, "", [](CommandLine& line, std::string_view) { line.Version = true; },
       "print the version", {}, {}},
  };
  rows.insert(rows.end(), others.begin(), others.end());
  return rows;
}

const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : OptionRows()) {
    if (row.Name == name) return &row;
  }
  return nullptr;
}

// The row an argument spells, "--name", "--name=value" or "-h", and its name;
// nullptr for an argument that names no option.
const OptionRow* SpelledOption(std::string_view argument, std::string_view& name) {
  if (argument.substr(0, OptionPrefix.size()) == OptionPrefix) {
    name = argument.substr(OptionPrefix.size());
    name = name.substr(0, name.find('='));
    return FindOption(name);
  }
  if (argument.size() == 2 && argument[0] == '-') {
    for (const OptionRow& row : OptionRows()) {
      if (row.ShortName != 0 && row.ShortName == argument[1]) {
        name = row.Name;
        return &row;
      }
    }
  }
  return nullptr;
}

// The options given: each name with its value, empty for a flag.
using GivenOptions = std::map<std::string, std::string, std::less<>>;

// Whether a condition of OptionRow's Excludes or Needs holds: "batch" is
// --batch given, "method=exact" is --method given as exact.
bool Holds(const GivenOptions& given, std::string_view condition) {
  const std::size_t equals = condition.find('=');
  const auto found = given.find(condition.substr(0, equals));
  return found != given.end() && (equals == std::string_view::npos || found->second == condition.substr(equals + 1));
}

// Whether any of the conditions separated by "|" holds: "batch|fit".
bool HoldsAny(const GivenOptions& given, std::string_view alternatives) {
  for (;;) {
    const std::size_t bar = alternatives.find('|');
    if (Holds(given, alternatives.substr(0, bar))) return true;
    if (bar == std::string_view::npos) return false;
    alternatives.remove_prefix(bar + 1);
  }
}

// Takes the option at arguments[next] and, for "--name value", the value
// after it, and moves next past what it took.
void TakeOption(CommandLine& line, const std::vector<std::string>& arguments, std::size_t& next, GivenOptions& given) {
  const std::string_view argument = arguments[next++];
  std::string_view name;
  const OptionRow* row = SpelledOption(argument, name);
  if (!row && (argument == "-" || argument.substr(0, 1) != "-")) {
    line.FitInputs.emplace_back(argument);  // a file to fit, once --fit is found among the arguments
    return;
  }
  if (!row && argument.substr(0, OptionPrefix.size()) != OptionPrefix) {
    throw UsageError("unexpected argument " + Quoted(argument));
  }
  const std::string option = std::string(OptionPrefix) + std::string(name);
  if (!row) throw UsageError("unknown option " + Quoted(option));
  const std::size_t equals = argument.find('=');
  std::string value;
  if (row->Kind != OptionKind::Value) {
    if (equals != std::string_view::npos) throw UsageError(option + " takes no value");
  } else if (equals != std::string_view::npos) {
    value = argument.substr(equals + 1);
  } else if (next < arguments.size()) {
    value = arguments[next++];
  } else {
    throw UsageError(option + " needs a value: " + option + "=...");
  }
  if (!given.emplace(row->Name, value).second) throw UsageError(option + " is given twice");
  row->Set(line, value);
}

// The conflicts and dependencies of the rows, in the rows' order.
void CheckCombination(const GivenOptions& given) {
  for (const OptionRow& row : OptionRows()) {
    if (given.count(row.Name) == 0) continue;
    const std::string option = std::string(OptionPrefix) + row.Name;
    for (const std::string& excluded : row.Excludes) {
      if (Holds(given, excluded)) throw UsageError(option + " cannot be used with " + std::string(OptionPrefix) + excluded);
    }
    for (const std::string& needed : row.Needs) {
      if (!HoldsAny(given, needed)) {
        std::string alternatives = needed;
        for (std::size_t bar = 0; (bar = alternatives.find('|', bar)) != std::string::npos;) {
          alternatives.replace(bar, 1, " or " + std::string(OptionPrefix));
        }
        throw UsageError(option + " needs " + std::string(OptionPrefix) + alternatives);
      }
    }
  }
}

// What the table's rows cannot say: how many files --fit was given.
void CheckFitInputs(const CommandLine& line, const GivenOptions& given) {
  if (given.count("fit") == 0 && !line.FitInputs.empty()) {
    throw UsageError("unexpected argument " + Quoted(line.FitInputs.front()));
  }
  if (std::count(line.FitInputs.begin(), line.FitInputs.end(), "-") > 1) {
    throw UsageError("--fit reads standard input (-) once");
  }
  if (line.FitInputs.size() > 1 && line.PlotFile) {
    throw UsageError("--plot draws the fit of one file, not of " + std::to_string(line.FitInputs.size()));
  }
}

// The window's default text of a field with the separator given in place of
// its ".", so that an untouched field reads as its default under any separator.
std::string DefaultText(const CellField& field, char separator) {
  std::string text(field.DefaultText);
  std::replace(text.begin(), text.end(), '.', separator);
  return text;
}

// "  --name=VALUE" followed by the help, its words wrapped into lines from
// HelpColumn to HelpWidth; an option too long for the column gets a line of
// its own.
std::string OptionHelp(const OptionRow& row) {
  std::string text = "  ";
  if (row.ShortName != 0) text += std::string("-") + row.ShortName + ", ";
  text += std::string(OptionPrefix) + row.Name + (row.ValueName.empty() ? "" : "=" + row.ValueName);
  std::size_t lineStart = 0;
  const auto newLine = [&] {
    text += '\n';
    lineStart = text.size();
    text += std::string(HelpColumn, ' ');
  };
  if (text.size() + 1 >= HelpColumn) {
    newLine();
  } else {
    text += std::string(HelpColumn - text.size(), ' ');
  }
  std::istringstream words(row.Help);
  bool lineHasWords = false;
  for (std::string word; words >> word;) {
    if (lineHasWords && text.size() - lineStart + 1 + word.size() > HelpWidth) {
      newLine();
      lineHasWords = false;
    }
    text += (lineHasWords ? " " : "") + word;
    lineHasWords = true;
  }
  return text + '\n';
}

}  // namespace

const std::vector<OptionRow>& OptionRows() {
  static const std::vector<OptionRow> rows = MakeOptionRows();
  return rows;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (const OptionRow& row : OptionRows()) {
    if (row.Kind != OptionKind::Answer) continue;
    for (const std::string& argument : arguments) {
      std::string_view name;
      if (SpelledOption(argument, name) == &row && argument.find('=') == std::string::npos) {
        row.Set(line, {});
        return line;
      }
    }
  }
  GivenOptions given;
  for (std::size_t next = 0; next < arguments.size();) TakeOption(line, arguments, next, given);
  CheckCombination(given);
  CheckFitInputs(line, given);
  try {
    ValidateVoltageRange(line.Tool.Range);
  } catch (const EInvalidVoltageRange& refused) {
    throw UsageError("--V-start, --V-stop and --V-step give no sweep: " +
                     ErrorText(refused, MessageStyle(MessageLanguage::English)));
  }
  for (int i = 0; i < InputFieldCount; ++i) {
    line.FieldGiven[i] = given.count(CellFieldRows[i].Name) > 0;
    if (!line.FieldGiven[i]) line.Parameters[i] = DefaultText(CellFieldRows[i], line.DecimalSeparator);
  }
  return line;
}

std::string UsageText() {
  std::string text =
      "Usage: ivcurve-cli [OPTION]...\n"
      "\n"
      "Simulates the I-V curve of an illuminated solar cell with the single-diode\n"
      "model and prints Pmax, FF, Efficiency, Roc, Rsc, Isc and Voc, one \"name text\"\n"
      "per line. The cell's fields are read as the window reads them. Every option\n"
      "takes its value after \"=\" or as the next argument (--Rs 10).\n"
      "\n";
  for (const OptionRow& row : OptionRows()) text += OptionHelp(row);
  return text +
         "\n"
         "Exit status: 0 done (in a batch, also when sets failed); 1 the run failed (its\n"
         "message on standard error), the batch file cannot be read, the picture\n"
         "cannot be written or a --fit file of several failed (after every row);\n"
         "2 a usage mistake.\n"
         "Messages are in English, or in Japanese when the first of LC_ALL, LC_MESSAGES\n"
         "and LANG that is set begins with \"ja\".\n";
}

std::string VersionText() { return std::string("ivcurve-cli ") + IVCURVE_VERSION + "\n"; }

}  // namespace ivcurve::cli
