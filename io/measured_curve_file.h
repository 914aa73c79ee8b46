#pragma once

// A measured I-V curve file as instruments, curve tracers, spreadsheets and
// `--samples` write it, read into points in volts and amperes.
//
// Layouts read:
//  - the delimiter is the first of tab, semicolon and comma that the first line
//    holds, else runs of blanks; where it is not a comma, a decimal comma is
//    read as a decimal point ("0,5;-1,2E-3");
//  - a UTF-8 byte order mark, blank lines and comment lines ("#", "%", "//")
//    are skipped; fields may be quoted, and blanks around them are ignored;
//  - the header names the columns, in any case, with an optional unit in
//    brackets or parentheses: a voltage (V, U, Voltage, Vmeas...; in V or mV),
//    a current (I, Current, Imeas...; in A, mA, uA or nA) or a current density
//    (J, "current density"...; in A/cm2, mA/cm2 or uA/cm2, turned into a
//    current by the cell area S). Other columns are ignored;
//  - a file whose first line holds two numbers and no name has no header: its
//    columns are V and I, in volts and amperes.
// The current keeps the file's sign; which way the file counts it is the
// caller's to tell (fit/current_sign.h).
//
// Examples: "Voltage (V),Current (A)", "v,i", "\"V\"\t\"I\"", "V [V];I [mA]"
// with "0,45;-12,3" rows, "# Keithley 2400\nU I\n0.1 -0.03".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/sweep.h"

namespace ivcurve {

// A curve file that cannot be read; the message names the line, as in
//   "line 7: 'abc' in column I is not a finite number"
class EMeasuredCurveError : public Exception {
 public:
  using Exception::Exception;
};

// The header's names of the voltage and the current column, picked by the user
// where the header does not tell them (`--columns=V_NAME,I_NAME`). A name
// matches a header field whole or without its unit, in any case.
struct ColumnChoice {
  std::string Voltage;
  std::string Current;
};

struct MeasuredFileRequest {
  std::optional<ColumnChoice> Columns;  // by default recognised by name
  // The cell area in cm^2 that turns a current density into a current; a file
  // of densities without it is refused.
  std::optional<double> S;
};

struct MeasuredFile {
  std::vector<SweepSample> Points;  // V, A as the file counts it, in the file's order
  int LastLine = 0;                 // the line of the last point (of the header without any)
};

// The points of text. Raises EMeasuredCurveError for an empty file, a header
// whose voltage or current column is missing or ambiguous (the message lists the
// columns and the option that picks them), an unknown unit, a row with another
// number of fields than the header, a malformed quoted field, and a field that
// is not a finite number.
MeasuredFile ReadMeasuredFile(std::string_view text, const MeasuredFileRequest& request = {});

}  // namespace ivcurve
