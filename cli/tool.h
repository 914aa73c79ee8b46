#pragma once

// ivcurve-cli as a whole, from its arguments to its exit status, on streams
// that the caller gives.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace ivcurve::cli {

enum ExitStatus : int {
  ExitSuccess = 0,      // the run completed; in a batch, every set ran
  ExitRunFailed = 1,    // the run failed, or the batch input cannot be used
  ExitUsageError = 2,   // a mistake in the arguments
};

struct ToolStreams {
  std::istream& In;
  std::ostream& Out;
  std::ostream& Err;
  bool ErrIsTerminal;  // a progress line is shown for long batches only on a terminal
};

// Reads the arguments after the program name, does what they ask and returns
// the exit status. While it runs, an overflowing exponential is reported on
// streams.Err, at most once per run.
int RunTool(const std::vector<std::string>& arguments, const ToolStreams& streams);

}  // namespace ivcurve::cli
