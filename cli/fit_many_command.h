#pragma once

// --fit with several files: each file fitted on its own, on several threads,
// and one row per file in the order given, as a CSV table or as one JSON
// object per line:
//   file,S,Jph,Rs,Rsh,n,T,Jo,Ns,RMSE,Jph_ci95_low,Jph_ci95_high,...,notes,current,error
//   a.csv,0.5,0.01,10,50000,1.5,300,1E-12,1,4.6E-19,0.00999,0.01001,...,,forward,
//   bad.csv,,,,,,,,,,,,...,,,cannot read 'bad.csv': No such file or directory
// The fitted fields and RMSE are written as the one-file report writes them.
// A file that cannot be read or fitted gets its error in its row and the
// others go on.

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "batch/progress_line.h"
#include "cli/fit_command.h"
#include "run/error_message.h"

namespace ivcurve::cli {

// Files in flight per thread: enough that no thread waits while the file at
// the head of the output is still being fitted.
constexpr std::size_t FitsInFlightPerJob = 8;

struct FitManySettings {
  FitRequest Request;  // what every file is fitted with; its Input is not used
  int Jobs = 1;        // threads that fit files at once
  MessageLanguage Language = MessageLanguage::English;  // of the error column
};

// Fits the files and writes their rows to out, each file's warnings to err
// before its row ("FILE: warning: ..."), and returns how many files failed.
// Raises, before any row, when the S, T or Ns given cannot be read.
std::size_t RunFitMany(const std::vector<std::string>& inputs, const FitManySettings& settings,
                       std::istream& standardInput, std::ostream& out, std::ostream& err, ProgressLine& progress);

}  // namespace ivcurve::cli
