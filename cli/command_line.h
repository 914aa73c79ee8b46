#pragma once

// The options of ivcurve-cli, read from its arguments.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/sweep.h"
#include "ui/simulation.h"

namespace ivcurve::cli {

// The parameter names of the options and of a batch file's header, in the
// order in which the window reads its fields.
constexpr std::array<std::string_view, InputFieldCount> ParameterNames = {"S", "Jph", "Rs", "Rsh",
                                                                          "n", "T",   "Jo"};

struct CommandLine {
  InputTexts Parameters = DefaultInputTexts;  // the texts given, else the window's defaults
  char DecimalSeparator = '.';
  SearchMethod Search = SearchMethod::Fast;
  bool Samples = false;                   // print the curve instead of the figures
  bool Stats = false;                     // print the evaluation and sample counts too
  bool Help = false;                      // print the usage and nothing else
  std::optional<std::string> BatchInput;  // a file name, or "-" for standard input
};

// A mistake in the arguments; the message is one line.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. "--help" anywhere wins over
// everything else; otherwise a mistake raises UsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text that --help prints.
std::string UsageText();

}  // namespace ivcurve::cli
