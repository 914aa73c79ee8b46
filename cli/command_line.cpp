#include "cli/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <charconv>
#include <set>

namespace ivcurve::cli {

namespace {

constexpr std::string_view OptionPrefix = "--";
constexpr std::string_view HelpArgument = "--help";

// Bytes from here up are parts of longer UTF-8 characters, not characters.
constexpr unsigned char FirstNonAsciiByte = 0x80;

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::optional<int> ParameterIndex(std::string_view name) {
  const CellField* const found = FindCellField(name);
  if (!found) return std::nullopt;
  return static_cast<int>(found - CellFieldRows.data());
}

char ReadDecimalSeparator(std::string_view value) {
  if (value.size() != 1 || static_cast<unsigned char>(value[0]) >= FirstNonAsciiByte) {
    throw UsageError("--decimal-separator takes one single-byte character, not " + Quoted(value));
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
    throw UsageError("--columns takes the voltage and the current column's names, V_NAME,I_NAME, not " +
                     Quoted(value));
  }
  return {std::string(value.substr(0, comma)), std::string(value.substr(comma + 1))};
}

// "n=1.3,Rsh=inf": each named fitted parameter held at its number.
HeldParameters ReadHeld(std::string_view value) {
  HeldParameters held;
  const std::string mistake = "--hold takes NAME=NUMBER pairs of Jph, Rs, Rsh, n, Jo, separated by commas, not ";
  for (std::string_view rest = value;;) {
    const std::string_view pair = rest.substr(0, rest.find(','));
    const std::size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    const std::string number(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
    const std::optional<FittedParameter> parameter = FindFittedParameter(name);
    char* end = nullptr;
    const double parsed = number.empty() ? 0 : std::strtod(number.c_str(), &end);
    if (!parameter || number.empty() || end != number.c_str() + number.size()) {
      throw UsageError(mistake + Quoted(pair));
    }
    std::optional<double>& slot = held[static_cast<int>(*parameter)];
    if (slot) throw UsageError("--hold holds " + std::string(name) + " twice");
    slot = parsed;
    if (pair.size() == rest.size()) return held;
    rest.remove_prefix(pair.size() + 1);
  }
}

bool* FlagOf(CommandLine& line, std::string_view name) {
  if (name == "samples") return &line.Samples;
  if (name == "stats") return &line.Stats;
  if (name == "help") return &line.Help;
  return nullptr;
}

bool IsValueOption(std::string_view name) {
  return ParameterIndex(name) || name == "decimal-separator" || name == "search" || name == "method" ||
         name == "batch" || name == "plot" || name == "size" || name == "jobs" || name == "format" || name == "fit" ||
         name == "measured-current" || name == "columns" || name == "hold";
}

void TakeValueOption(CommandLine& line, std::string_view name, std::string_view value) {
  if (const auto index = ParameterIndex(name)) {
    line.Parameters[*index] = std::string(value);
  } else if (name == "decimal-separator") {
    line.DecimalSeparator = ReadDecimalSeparator(value);
  } else if (name == "search") {
    line.Search = ReadSearchMethod(value);
  } else if (name == "method") {
    line.Method = ReadCurveMethod(value);
  } else if (name == "size") {
    line.PlotPixels = ReadPlotSize(value);
  } else if (name == "jobs") {
    line.Jobs = ReadJobs(value);
  } else if (name == "format") {
    line.Format = ReadFormat(value);
  } else if (name == "measured-current") {
    line.MeasuredCurrent = ReadCurrentConvention(value);
  } else if (name == "columns") {
    line.Columns = ReadColumns(value);
  } else if (name == "hold") {
    line.Held = ReadHeld(value);
  } else if (name == "fit") {
    if (value.empty()) throw UsageError("--fit needs a file name, or - for standard input");
    line.FitInput = std::string(value);
  } else if (name == "plot") {
    if (value.empty()) throw UsageError("--plot needs a file name");
    line.PlotFile = std::string(value);
  } else {
    if (value.empty()) throw UsageError("--batch needs a file name, or - for standard input");
    line.BatchInput = std::string(value);
  }
}

// Takes the option at arguments[next] and, for "--name value", the value
// after it; returns the option's name with its dashes, and moves next past
// what it took.
std::string TakeOption(CommandLine& line, const std::vector<std::string>& arguments, std::size_t& next) {
  const std::string_view argument = arguments[next++];
  if (argument.substr(0, OptionPrefix.size()) != OptionPrefix) {
    throw UsageError("unexpected argument " + Quoted(argument));
  }
  const std::string_view body = argument.substr(OptionPrefix.size());
  const std::size_t equals = body.find('=');
  const bool hasValue = equals != std::string_view::npos;
  const std::string_view name = body.substr(0, equals);
  const std::string option = std::string(OptionPrefix) + std::string(name);
  if (bool* flag = FlagOf(line, name)) {
    if (hasValue) throw UsageError(option + " takes no value");
    *flag = true;
  } else if (!IsValueOption(name)) {
    throw UsageError("unknown option " + Quoted(option));
  } else if (hasValue) {
    TakeValueOption(line, name, body.substr(equals + 1));
  } else if (next < arguments.size()) {
    TakeValueOption(line, name, arguments[next++]);
  } else {
    throw UsageError(option + " needs a value: " + option + "=...");
  }
  return option;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  if (std::find(arguments.begin(), arguments.end(), HelpArgument) != arguments.end()) {
    line.Help = true;
    return line;
  }
  std::set<std::string> seen;
  for (std::size_t next = 0; next < arguments.size();) {
    const std::string option = TakeOption(line, arguments, next);
    if (!seen.insert(option).second) throw UsageError(option + " is given twice");
  }
  if (line.BatchInput && (line.Samples || line.Stats)) {
    throw UsageError(std::string(line.Samples ? "--samples" : "--stats") +
                     " cannot be used with --batch");
  }
  if (line.Samples && line.Stats) throw UsageError("--samples and --stats cannot be combined");
  if (line.Method == CurveMethod::Exact) {
    // The exact curve has no search and no evaluation count.
    for (const char* sweepOnly : {"--search", "--stats"}) {
      if (seen.count(sweepOnly) != 0) throw UsageError(std::string(sweepOnly) + " cannot be used with --method=exact");
    }
  }
  if (line.BatchInput && line.PlotFile) throw UsageError("--plot cannot be used with --batch");
  if (seen.count("--size") != 0 && !line.PlotFile) throw UsageError("--size needs --plot");
  if (line.Jobs && !line.BatchInput) throw UsageError("--jobs needs --batch");
  for (const char* fitOnly : {"--measured-current", "--columns", "--hold"}) {
    if (seen.count(fitOnly) != 0 && !line.FitInput) throw UsageError(std::string(fitOnly) + " needs --fit");
  }
  if (line.FitInput) {
    // A fit prints the fitted cell, not a run's figures or curve.
    for (const char* runOnly : {"--batch", "--samples", "--stats", "--method", "--search"}) {
      if (seen.count(runOnly) != 0) throw UsageError(std::string(runOnly) + " cannot be used with --fit");
    }
    if (line.Format == OutputFormat::Csv) throw UsageError("--fit writes \"name text\" lines or --format=json, not csv");
  }
  return line;
}

std::string UsageText() {
  std::string defaults;
  for (int i = 0; i < InputFieldCount; ++i) {
    defaults += (i == 0 ? "" : ", ") + std::string(CellFieldRows[i].Name) + " " + DefaultInputTexts[i];
  }
  const PlotSize chart;
  const std::string chartSize = std::to_string(chart.Width) + "x" + std::to_string(chart.Height);
  return "Usage: ivcurve-cli [--S=TEXT] [--Jph=TEXT] [--Rs=TEXT] [--Rsh=TEXT] [--n=TEXT] [--T=TEXT]\n"
         "                   [--Jo=TEXT] [--decimal-separator=C] [--search=literal|fast]\n"
         "                   [--method=sweep|exact] [--samples] [--stats] [--format=csv|json]\n"
         "                   [--batch=FILE [--jobs=N]] [--plot=FILE.png [--size=WxH]]\n"
         "                   [--fit=FILE [--measured-current=auto|forward|generated]\n"
         "                   [--columns=V_NAME,I_NAME] [--hold=NAME=NUMBER,...]] [--help]\n"
         "\n"
         "Simulates the I-V curve of an illuminated solar cell with the single-diode model\n"
         "and prints Pmax, FF, Efficiency, Roc, Rsc, Isc and Voc, one \"name text\" per line.\n"
         "Every option takes its value after \"=\" or as the next argument (--Rs 10).\n"
         "\n"
         "  --S=TEXT ... --Jo=TEXT  the cell parameters, read as the window reads its fields\n"
         "                          (defaults: " + defaults + ")\n"
         "  --decimal-separator=C   the decimal separator of the texts read and written\n"
         "                          (default \".\")\n"
         "  --search=literal|fast   the current search: the literal upward scan, or the fast\n"
         "                          search that finds the same currents (default fast; not\n"
         "                          with --method=exact)\n"
         "  --method=sweep|exact    sweep: the window's sweep on its 1 nA search grid and its\n"
         "                          figures (default); exact: the current that solves the\n"
         "                          cell's equation to full double precision, and the figures\n"
         "                          of that continuous curve: Isc, Voc, Pmax, Vmp, Imp, FF,\n"
         "                          Efficiency, Roc, Rsc, each with 17 significant digits and\n"
         "                          \".\" as decimal point. Isc and Imp are generated currents,\n"
         "                          positive for an illuminated cell; Rsc is +dV/dI at short\n"
         "                          circuit (positive) and Roc is -dV/dI at open circuit\n"
         "                          (negative), the signs of the window's figures\n"
         "  --samples               print the curve (V,I) instead of the figures; with\n"
         "                          --method=exact the exact curve at the sweep's voltages\n"
         "  --stats                 after the figures, print the model evaluations and samples\n"
         "                          (not with --method=exact)\n"
         "  --format=csv|json       csv: the figures as a header line and one row, the curve\n"
         "                          and a batch as CSV (the default for both); json: the\n"
         "                          figures or the curve as one object ({\"points\":[[V,I],...]}),\n"
         "                          a batch as one object per line; numbers with 17\n"
         "                          significant digits, null for a failed set's figures\n"
         "  --batch=FILE            run every parameter set of a CSV file (- for standard\n"
         "                          input) whose header names some of S, Jph, Rs, Rsh, n, T\n"
         "                          and Jo, and print a row per set in the file's order: its\n"
         "                          texts, the figures of --method and the error, if any\n"
         "  --jobs=N                run a batch on N threads (default: one per core)\n"
         "  --plot=FILE.png         also draw the run's points on the window's chart and write\n"
         "                          it as a PNG file, replaced whole or not at all. A run that\n"
         "                          fails once its curve has begun still writes the chart of\n"
         "                          the points it found, as the window keeps them, and exits 1.\n"
         "                          Only in builds with the window; drawn by ivcurve-plot,\n"
         "                          which must stand beside ivcurve-cli\n"
         "  --size=WxH              the picture size of --plot in pixels (default " + chartSize + ",\n"
         "                          the window's chart)\n"
         "  --fit=FILE              fit Jph, Rs, Rsh, n and Jo to the measured curve in a\n"
         "                          file (- for standard input) of comma-, semicolon-, tab- or\n"
         "                          blank-separated columns V and I (units such as \"I (mA)\"\n"
         "                          converted; no header: two columns V, I), for the\n"
         "                          S and T given; prints the seven parameters as the window's\n"
         "                          fields take them, RMSE (A) of the exact current, and the\n"
         "                          95 % interval of each fitted parameter (NAME_ci95 low high),\n"
         "                          \"note NAME: reason\" where the curve cannot tell it, and\n"
         "                          the current's convention read; with --format=json all as\n"
         "                          one object. With --plot, the chart shows the measured\n"
         "                          points and the fitted cell's exact curve\n"
         "  --measured-current=auto|forward|generated\n"
         "                          the sign of the file's currents: auto, told from the\n"
         "                          curve's trend (the default); forward as --samples writes\n"
         "                          them (a lit cell's current is negative) or generated as\n"
         "                          curve tracers write them (positive)\n"
         "  --columns=V_NAME,I_NAME the header's voltage and current columns, where their\n"
         "                          names do not tell them\n"
         "  --hold=NAME=NUMBER,...  fit the other parameters with these held (n=1.3,Rsh=inf);\n"
         "                          a held one gets the note \"held at the value given\"\n"
         "  --help                  print this help\n"
         "\n"
         "Exit status: 0 done (in a batch, also when sets failed); 1 the run failed (its\n"
         "message on standard error), the batch file cannot be read or the picture cannot\n"
         "be written; 2 a usage mistake.\n";
}

}  // namespace ivcurve::cli
