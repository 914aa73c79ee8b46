#include "batch/batch_set.h"

#include <algorithm>
#include <cctype>

#include "core/errors.h"
#include "core/exact_curve.h"
#include "core/field_text.h"
#include "core/math_error_report.h"
#include "batch/batch_input.h"
#include "run/error_message.h"
#include "run/output_text.h"

namespace ivcurve {

namespace {

constexpr std::string_view ErrorColumnName = "error";

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

const CellField* FindCellFieldIgnoringCase(std::string_view name) {
  for (const CellField& field : CellFieldRows) {
    const bool same = field.Name.size() == name.size() &&
                      std::equal(name.begin(), name.end(), field.Name.begin(), [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                      });
    if (same) return &field;
  }
  return nullptr;
}

std::string ParameterList() {
  std::string list;
  for (const CellField& field : CellFieldRows) list += (list.empty() ? "" : ", ") + std::string(field.Name);
  return list;
}

// Why the record cannot be run as a set; empty when it can.
std::string RecordProblem(const CsvRecord& record, const BatchHeader& header) {
  const std::string where = "line " + std::to_string(record.Line) + ": ";
  if (!record.Problem.empty()) return where + record.Problem;
  if (record.Fields.size() != header.Indexes.size()) {
    const std::size_t count = record.Fields.size();
    return where + std::to_string(count) + (count == 1 ? " field" : " fields") + " where the header has " +
           std::to_string(header.Indexes.size());
  }
  return {};
}

// The set's figures in the order of the method's names.
std::vector<double> RunSet(const InputTexts& texts, const ToolFieldTexts& fields, const BatchSettings& settings) {
  CellParameters params = ParseToolCellParameters(texts, fields, settings.DecimalSeparator);
  params.Constants = settings.Tool.Constants;
  if (settings.Method == CurveMethod::Exact) {
    const auto values = ValuesOf(ExactFigureRows, ComputeExactFigures(params, settings.Tool.Irradiance));
    return {values.begin(), values.end()};
  }
  const SweepOptions options{settings.Tool.Range, settings.Tool.Irradiance};
  const RunOutcome outcome =
      SimulateCell(params, [](const SweepSample&) {}, settings.Search, settings.EvaluationBudget, options);
  const auto values = ValuesOf(SweepFigureRows, outcome.Figures);
  return {values.begin(), values.end()};
}

}  // namespace

BatchHeader ReadBatchHeader(const std::optional<CsvRecord>& first, const std::string& sourceName) {
  if (!first) {
    throw BatchFileError(sourceName + ":1: the header is missing; it names some of " + ParameterList());
  }
  const std::string where = sourceName + ":" + std::to_string(first->Line) + ": ";
  if (first->TooLong && !first->OpenQuote) {
    throw BatchFileError(where + "the header is longer than " + std::to_string(MaxCsvRecordBytes) +
                         " bytes; it names some of " + ParameterList() + ", one per column");
  }
  if (!first->Problem.empty()) throw BatchFileError(where + first->Problem);
  BatchHeader header;
  for (const std::string& field : first->Fields) {
    const std::string_view name = Trimmed(field);
    if (std::find(header.Names.begin(), header.Names.end(), name) != header.Names.end()) {
      throw BatchFileError(where + "the header names " + Quoted(name) + " twice");
    }
    if (name.empty()) {
      throw BatchFileError(where + "the header's column " + std::to_string(header.Names.size() + 1) +
                           " has no name");
    }
    const CellField* const found = FindCellField(name);
    // A parameter's name in another case is a mistake, not a label.
    if (const CellField* const alike = found ? nullptr : FindCellFieldIgnoringCase(name)) {
      throw BatchFileError(where + "the header names " + Quoted(name) + "; the parameter is " +
                           std::string(alike->Name) + " (names are case-sensitive)");
    }
    header.Names.emplace_back(name);
    header.Indexes.push_back(found ? static_cast<int>(found - CellFieldRows.data()) : LabelColumn);
  }
  if (std::all_of(header.Indexes.begin(), header.Indexes.end(), [](int index) { return index == LabelColumn; })) {
    throw BatchFileError(where + "the header names none of the parameters " + ParameterList());
  }
  for (const bool labels : {true, false}) {
    for (std::size_t column = 0; column < header.Indexes.size(); ++column) {
      if ((header.Indexes[column] == LabelColumn) == labels) header.RowOrder.push_back(column);
    }
  }
  return header;
}

std::vector<std::string_view> BatchRowNames(const BatchHeader& header, CurveMethod method) {
  std::vector<std::string_view> names;
  for (const std::size_t column : header.RowOrder) names.push_back(header.Names[column]);
  if (method == CurveMethod::Exact) {
    for (const ExactFigure& figure : ExactFigureRows) names.push_back(figure.Name);
  } else {
    for (const SweepFigure& figure : SweepFigureRows) names.push_back(figure.Name);
  }
  names.push_back(ErrorColumnName);
  return names;
}

bool AppendBatchRow(const CsvRecord& record, const BatchHeader& header, const BatchSettings& settings,
                    std::string& text) {
  std::vector<double> figures;
  const MessageStyle style{settings.Language, settings.DecimalSeparator};
  const std::string problem = RecordProblem(record, header);
  std::string error = problem.empty() ? "" : ShownErrorText(Exception(problem), style);
  if (problem.empty()) {
    InputTexts texts = settings.BaseTexts;
    ToolFieldTexts fields = settings.Tool.Fields;
    for (std::size_t column = 0; column < header.Indexes.size(); ++column) {
      const int index = header.Indexes[column];
      if (index == LabelColumn) continue;
      if (index < WindowFieldCount) {
        texts[index] = record.Fields[column];
      } else {
        fields[index - WindowFieldCount] = record.Fields[column];
      }
    }
    try {
      figures = RunSet(texts, fields, settings);
    } catch (const Exception& failure) {
      error = ShownErrorText(failure, style);
    }
  }
  const std::vector<std::string_view> names = BatchRowNames(header, settings.Method);
  OutputRecord output;
  output.reserve(names.size());
  for (std::size_t shown = 0; shown < header.RowOrder.size(); ++shown) {
    const std::size_t column = header.RowOrder[shown];
    output.push_back({names[shown], column < record.Fields.size() ? OutputValue(record.Fields[column]) : OutputValue()});
  }
  for (std::size_t figure = header.Names.size(); figure + 1 < names.size(); ++figure) {
    output.push_back({names[figure], figures.empty() ? OutputValue() : figures[figure - header.Names.size()]});
  }
  output.push_back({names.back(), error.empty() ? OutputValue() : error});
  if (settings.Format == OutputFormat::Json) {
    AppendJsonLine(text, output);
  } else {
    AppendCsvLine(text, output, {settings.Method == CurveMethod::Exact, settings.DecimalSeparator});
  }
  return !error.empty();
}

}  // namespace ivcurve
