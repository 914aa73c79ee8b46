#pragma once

// ivcurve-cli --array: the exact figures of modules, strings and arrays of
// cells read from a CSV table with one row per cell, their local power maxima
// and where each substring and cell sits at the global one.

#include <istream>
#include <ostream>
#include <string>

#include "array/array_table.h"
#include "cli/command_line.h"
#include "cli/tool.h"

namespace ivcurve::cli {

// The table of the CSV text in buffer (sourceName names it in messages): a
// header of column names, then one row per cell. Raises ArrayTableError naming
// the line and column of a field that is no number or of a row whose fields
// do not match the header.
array::ArrayTable ReadArrayCsv(std::streambuf& buffer, const std::string& sourceName);

// Prints what --array asks: the figures, the maxima and the substrings'
// points, as lines, CSV or one JSON object; or with --samples the curve.
void RunArrayCommand(const CommandLine& line, const ToolStreams& streams, const ChartPngWriter& writeChartPng);

}  // namespace ivcurve::cli
