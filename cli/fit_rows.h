#pragma once

// The table of fits of many curves, one row per curve: of each file given to
// --fit, or of each scan of a file,
//   file,scan,S,...,notes,measured_Isc,...,measured_Efficiency,hysteresis,current,error
// (without the fit's columns for --measured). scan is empty for a file of one
// curve; hysteresis is the relative difference of the measured Pmax of the
// file's first reverse and first forward scan (run/measured_curve_figures.h),
// the same in each row of the file, empty without both.

#include <string>
#include <string_view>
#include <vector>

#include "cli/fit_command.h"
#include "io/output_record.h"
#include "run/error_message.h"

namespace ivcurve::cli {

// The columns, in order, with those of a fit of that many diodes
// (run/fit_row.h); they live as long as the program.
const std::vector<std::string_view>& FitTableNames(bool withFit, int diodes = 1);

// The rows of a file's curves, each fitted when withFit (a curve that fails
// gets its error, in style's words, in its row), warnings added in order.
std::vector<OutputRecord> FileRows(const std::string& input, const FileCurves& file, const FitRequest& request,
                                   bool withFit, const MessageStyle& style, std::vector<std::string>& warnings);

// The row of a file that could not be read.
OutputRecord FailedFileRow(const std::string& input, const std::string& error, bool withFit, int diodes = 1);

// The rows as CSV lines (after the header, when asked) or JSON lines.
void AppendRows(std::string& text, const std::vector<OutputRecord>& rows, bool json, char separator);

}  // namespace ivcurve::cli
