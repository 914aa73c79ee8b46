#pragma once

// The records that ivcurve-cli writes, for a run's figures and for each row of
// a batch: named fields in order, written as one CSV line or as one JSON object.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ivcurve {

enum class OutputFormat {
  Csv,   // a header line of the names, then one line per record
  Json,  // one object per record, on one line
};

// How numbers read in CSV: as the window's result fields write them (15
// significant digits and the decimal separator), or with 17 significant digits
// and "." so that they read back exactly. JSON always takes the 17 digits.
struct CsvNumberStyle {
  bool RoundTrip;
  char Separator;
};

// A field's value: nothing (an empty CSV field, JSON null), a text, a number
// or a count.
using OutputValue = std::variant<std::monostate, std::string, double, std::int64_t>;

struct OutputField {
  std::string_view Name;  // outlives the record: a constant or a batch header's name
  OutputValue Value;
};

using OutputRecord = std::vector<OutputField>;

// The text of a figure that has no value (NaN), such as a dark cell's fill factor.
constexpr std::string_view UndefinedText = "undefined";

// The value's text before any CSV quoting: a text as it is, a number in the
// style given (NaN as UndefinedText), a count in decimal, nothing as "".
std::string ValueText(const OutputValue& value, CsvNumberStyle numbers);

// The record's values as one CSV line, with its line end.
void AppendCsvLine(std::string& out, const OutputRecord& record, CsvNumberStyle numbers);

// The record as one JSON object, the names as keys in order, with a line end.
//   {"Rs":"10","Pmax":0.0034549733879300902,"error":null}
void AppendJsonLine(std::string& out, const OutputRecord& record);

// The names as a CSV header line, with its line end.
void AppendCsvHeader(std::string& out, const std::vector<std::string_view>& names);

}  // namespace ivcurve
