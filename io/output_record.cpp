/*
 * Turns records of named values into lines of CSV or JSON, appended to the caller's string. Two
 * visitors choose the text by the type a value holds: PlainText gives bare text that still needs
 * CsvField's quoting, JsonText gives finished JSON tokens.
 */
#include "io/output_record.h"

#include <cmath>

#include "core/field_text.h"
#include "io/csv.h"
#include "io/curve_csv.h"
#include "io/json_text.h"

namespace ivcurve {

namespace {

struct PlainText {
  CsvNumberStyle Numbers;
  std::string operator()(std::monostate) const { return {}; }
  std::string operator()(const std::string& text) const { return text; }
  std::string operator()(double value) const {
    // Tested before the style is chosen, so NaN reads the same in both styles.
    if (std::isnan(value)) return std::string(UndefinedText);
    return Numbers.RoundTrip ? RoundTripNumberText(value) : FormatFieldNumber(value, Numbers.Separator);
  }
  std::string operator()(std::int64_t count) const { return std::to_string(count); }
};

// std::visit needs an overload for each alternative of OutputValue, here and in PlainText.
struct JsonText {
  std::string operator()(std::monostate) const { return "null"; }
  std::string operator()(const std::string& text) const { return JsonString(text); }
  std::string operator()(double value) const { return JsonNumber(value); }
  std::string operator()(std::int64_t count) const { return std::to_string(count); }
};

}  // namespace

std::string ValueText(const OutputValue& value, CsvNumberStyle numbers) {
  return std::visit(PlainText{numbers}, value);
}

void AppendCsvLine(std::string& out, const OutputRecord& record, CsvNumberStyle numbers) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i > 0) out += ',';
    // Quoting comes last, as a number may itself hold a comma: with ',' as decimal separator it
    // would otherwise split into two fields.
    out += CsvField(ValueText(record[i].Value, numbers));
  }
  out += '\n';
}

void AppendJsonLine(std::string& out, const OutputRecord& record) {
  out += '{';
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i > 0) out += ',';
    out += JsonString(record[i].Name);
    out += ':';
    out += std::visit(JsonText{}, record[i].Value);
  }
  out += "}\n";
}

void AppendCsvHeader(std::string& out, const std::vector<std::string_view>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvField(names[i]);
  }
  out += '\n';
}

}  // namespace ivcurve
