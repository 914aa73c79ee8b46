#pragma once

// One parameter set of a batch: the header that says which parameters a
// record gives, and the run of one record to its output row.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sweep.h"
#include "io/csv.h"
#include "run/curve_method.h"
#include "run/error_message.h"
#include "io/output_record.h"
#include "run/simulation.h"
#include "run/tool_cell.h"

namespace ivcurve {

struct BatchSettings {
  InputTexts BaseTexts;  // the texts of the parameters that the header does not name
  char DecimalSeparator;
  SearchMethod Search;
  CurveMethod Method = CurveMethod::Sweep;
  OutputFormat Format = OutputFormat::Csv;
  int Jobs = 1;  // threads that run sets at once
  std::int64_t EvaluationBudget = MaxSweepEvaluations;  // of each set's sweep, as for RunSweep
  ToolSettings Tool;  // Ns where the header does not name it, the range and the irradiance
  MessageLanguage Language = MessageLanguage::English;  // of the error column
};

// The InputTexts index of a column that names no parameter: a label, such as
// a cell's name, carried through to the set's row unchanged.
constexpr int LabelColumn = -1;

struct BatchHeader {
  std::vector<std::string> Names;  // as the header gives them, blanks trimmed
  std::vector<int> Indexes;        // the InputTexts index of each column, InputFieldCount for Ns,
                                   // or LabelColumn
  // The record's columns in the order of a row: the labels first, then the
  // parameters, each in the header's order.
  std::vector<std::size_t> RowOrder;
};

// The header from the input's first record; raises BatchFileError naming the
// input and the line when there is none or it is malformed.
BatchHeader ReadBatchHeader(const std::optional<CsvRecord>& first, const std::string& sourceName);

// The names of a row's fields: the header's in RowOrder, the method's figures, "error".
std::vector<std::string_view> BatchRowNames(const BatchHeader& header, CurveMethod method);

// Runs one set and appends its row to text: the labels and the parameter
// texts as the record gives them, the figures, and the error, which is empty
// (null) for a set that ran and holds the message for one that failed, its
// figures then empty. A malformed record is such a failed set too. Returns
// whether the set failed. The math library's reports of the run go to the
// calling thread's installed report; a worker thread keeps them
// (KeptMathErrorReports) for the thread that writes the rows.
bool AppendBatchRow(const CsvRecord& record, const BatchHeader& header, const BatchSettings& settings,
                    std::string& text);

}  // namespace ivcurve
