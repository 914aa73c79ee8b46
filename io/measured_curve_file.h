#pragma once

// A measured I-V curve file as instruments, curve tracers, lab programs,
// spreadsheets and `--samples` write it, read into points in volts and amperes.
//
// Layouts read:
//  - lines of metadata above the header ("Sample: A3", "Area (cm2),0.09",
//    "# Area: 0.09 cm2"; io/measured_metadata.h) are skipped and kept; the
//    header is the first line that names a voltage and a current column (or
//    the columns --columns names), else the line of text right above the first
//    row of numbers where it has as many fields, else there is none;
//  - the delimiter is the first of tab, semicolon and comma that the header
//    holds, else runs of blanks; where it is not a comma, a decimal comma is
//    read as a decimal point ("0,5;-1,2E-3");
//  - a UTF-8 byte order mark, blank lines and comment lines ("#", "%", "//")
//    are skipped; fields may be quoted, and blanks around them are ignored;
//    line ends are LF, CRLF or a lone CR;
//  - the header names the columns (io/measured_columns.h): a voltage, a
//    current or a current density (turned into a current by the cell area:
//    the request's, else the file's), each with an optional unit in brackets,
//    parentheses or after a slash; a source-meter's "Source Value" and
//    "Reading" with their units in companion columns; a parameter analyser's
//    "DataName" header over "DataValue" rows. Other columns are ignored but
//    for a column of scans ("Scan", "Direction", "Sweep", or the request's
//    By), whose values split the rows into curves;
//  - a file without a header has its V and I in its first two columns, in
//    volts and amperes; with more than two columns a note says so, and the
//    file is refused where those do not look like a voltage and a current.
// Rows whose voltage or current is blank, NaN, #N/A, infinite or an overflow
// reading (|x| >= MaxMeasuredMagnitude) are dropped with one warning that
// counts them. Lines of text after the data (a summary: "Voc=0.61",
// "FF,0.78") end it with a note. The current keeps the file's sign; which way
// the file counts it is the caller's to tell (fit/current_sign.h).
//
// Examples: "Voltage (V),Current (A)", "v,i", "\"V\"\t\"I\"", "V [V];I [mA]"
// with "0,45;-12,3" rows, "# Keithley 2400\nU I\n0.1 -0.03", "U/V;I/mA".

#include <cstddef>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "core/sweep.h"
#include "io/measured_curve_error.h"
#include "io/measured_curve_file_words.h"
#include "io/measured_metadata.h"

namespace ivcurve {

// A file of more points than this is refused: a curve tracer's file holds
// thousands, and reading stays within a few hundred MB.
constexpr std::size_t MaxMeasuredPoints = 10'000'000;
// Readings at or above this size are an instrument's overflow mark (9.91E+37).
constexpr double MaxMeasuredMagnitude = 1e30;
// The most lines of metadata above a header, and the most scans of a file.
constexpr int MaxPreambleLines = 1000;
constexpr std::size_t MaxMeasuredScans = 1000;

// The voltage and the current column, picked by the user where the header does
// not tell them (`--columns=V_NAME,I_NAME` or `--columns=1,2`). A name matches
// a header field whole or without its unit, in any case; a whole number counts
// the columns as the request's front end does.
struct ColumnChoice {
  std::string Voltage;
  std::string Current;
};

struct MeasuredFileRequest {
  std::optional<ColumnChoice> Columns;  // by default recognised by name
  // The cell area in cm^2 that turns a current density into a current; by
  // default the file's. A file of densities without either is refused.
  std::optional<double> S;
  std::optional<std::string> By;  // the column of scans; by default one named so
  // Whose options the messages name, and how Columns counts.
  RequestFrontEnd FrontEnd = RequestFrontEnd::CommandLine;
  // The area of a file of densities that states none: the window's S field,
  // which the file's own area overrides, unlike S.
  std::optional<double> FallbackS;
};

// One curve of the file: all its points, or those of one scan.
struct MeasuredScan {
  std::string Name;                 // the scan column's value; empty without one
  std::vector<SweepSample> Points;  // V, A as the file counts it, in the file's order
};

struct MeasuredFile {
  std::vector<MeasuredScan> Scans;  // in the order each first appears; one without a scan column
  MeasuredMetadata Metadata;
  bool AreaFromFile = false;  // densities turned into currents by Metadata.Area
  std::vector<std::string> Warnings;  // rows dropped
  std::vector<std::string> Notes;     // lines after the data; the columns of a file without a header
  int LastLine = 0;                   // the line of the last point (of the header without any)
};

// The points of the input, read in one pass with memory for the points alone.
// Raises EMeasuredCurveError for a file without a header or a row of numbers,
// a header whose voltage or current column is missing or ambiguous (the
// message lists the columns and the option that picks them), an unknown unit,
// a row with another number of fields than the header, a malformed quoted
// field, a field that is no number followed by more points, more than
// MaxMeasuredPoints points, and a line or file past io/measured_text_buffer.h's
// limits.
MeasuredFile ReadMeasuredFile(std::streambuf& input, const MeasuredFileRequest& request = {});
MeasuredFile ReadMeasuredFile(std::string_view text, const MeasuredFileRequest& request = {});

}  // namespace ivcurve
