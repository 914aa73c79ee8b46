// The command-line tool's batch reader, with any bytes as the batch file.
//
// ReadCsvRecords reads any text, numbering its records on rising lines, and a
// well-formed record written back with CsvLine reads again as the same fields.
// A CsvReader fed one byte at a time reads the same records, so that its
// look-ahead holds across the pieces in which a stream arrives. RunBatch either
// refuses the header with BatchFileError before writing anything, or writes
// one row per set (and then raises BatchFileError only when the last line has
// no line end and its set failed), each with figures or an error but not both: a CSV table
// that reads back with the header's width, or one JSON object per line; and
// two threads write what one writes, byte for byte. The input's first byte
// picks the method and the format. Only the first lines are run, with an
// evaluation budget, so that each input stays fast.

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/require.h"
#include "batch/batch.h"
#include "io/csv.h"
#include "batch/progress_line.h"

namespace ivcurve::fuzz {
namespace {

// The header and this many sets are run.
constexpr std::size_t BatchLinesRun = 5;
// Model evaluations that one set's literal scans may make.
constexpr std::int64_t SetEvaluationBudget = 100'000;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Hands out its text one byte per read, as a slow pipe might.
class TrickleBuffer : public std::streambuf {
 public:
  explicit TrickleBuffer(std::string_view text) : text_(text) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (position_ == text_.size()) return traits_type::eof();
    byte_ = text_[position_++];
    setg(&byte_, &byte_, &byte_ + 1);
    return traits_type::to_int_type(byte_);
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  char byte_ = 0;
};

bool SameRecords(const CsvRecord& a, const CsvRecord& b) {
  return a.Fields == b.Fields && a.Line == b.Line && a.Problem == b.Problem;
}

void CheckRecords(std::string_view text) {
  const std::vector<CsvRecord> records = ReadCsvRecords(text);
  TrickleBuffer trickle(text);
  CsvReader trickleReader(trickle);
  int previousLine = 0;
  for (const CsvRecord& record : records) {
    const std::optional<CsvRecord> trickled = trickleReader.Next();
    Require(trickled && SameRecords(*trickled, record), "a byte at a time reads other records");
    Require(record.Line > previousLine, "records not numbered on rising lines");
    Require(!record.Fields.empty(), "a record without fields");
    previousLine = record.Line;
    if (!record.Problem.empty()) continue;
    const std::string line = CsvLine(record.Fields);
    if (line.empty() || line.rfind(ByteOrderMark, 0) == 0) continue;  // an empty line holds no record
    const std::vector<CsvRecord> again = ReadCsvRecords(line);
    Require(again.size() == 1 && again[0].Problem.empty() && again[0].Fields == record.Fields,
            "a record written back does not read as the same fields");
  }
  Require(!trickleReader.Next(), "a byte at a time reads more records");
}

// The text up to the end of its first lines.
std::string_view FirstLines(std::string_view text, std::size_t lines) {
  std::size_t end = 0;
  for (std::size_t line = 0; line < lines && end != std::string_view::npos; ++line) {
    end = text.find('\n', end == 0 ? 0 : end + 1);
  }
  return end == std::string_view::npos ? text : text.substr(0, end + 1);
}

// The batch's output, or nothing when its header is refused.
std::optional<std::string> RunTable(std::string_view batch, const BatchSettings& settings) {
  std::stringbuf input{std::string(batch)};
  std::ostringstream table;
  std::ostringstream terminal;
  ProgressLine progress(terminal, false);
  try {
    RunBatch(input, "fuzz", settings, table, progress);
  } catch (const BatchFileError&) {
    if (table.str().empty()) return std::nullopt;
    const std::vector<CsvRecord> records = ReadCsvRecords(batch);
    Require(records.back().End == RecordEnd::InputEnd, "a batch refused after its rows but for a cut last line");
  }
  return table.str();
}

void CheckCsvTable(const std::string& table, std::size_t sets) {
  const std::vector<CsvRecord> rows = ReadCsvRecords(table);
  Require(rows.size() == sets + 1, "the table does not hold one row per set");
  const std::size_t width = rows[0].Fields.size();
  for (std::size_t row = 1; row < rows.size(); ++row) {
    const std::vector<std::string>& fields = rows[row].Fields;
    Require(rows[row].Problem.empty() && fields.size() == width, "a row of the table is malformed");
    const bool failed = !fields.back().empty();
    const bool hasFigures = !fields[fields.size() - 2].empty();
    Require(failed != hasFigures, "a row with both figures and an error, or neither");
  }
}

void CheckJsonLines(const std::string& lines, std::size_t sets, std::string_view lastFigure) {
  std::istringstream stream(lines);
  std::size_t count = 0;
  const std::string noFigures = "\"" + std::string(lastFigure) + "\":null,";
  const std::string_view ran = ",\"error\":null}";
  for (std::string line; std::getline(stream, line); ++count) {
    Require(line.size() >= 2 && line.front() == '{' && line.back() == '}', "a JSON line is no object");
    // A set that ran may still have a figure JSON cannot write (null).
    const bool failed = line.size() < ran.size() || line.compare(line.size() - ran.size(), ran.size(), ran) != 0;
    Require(!failed || line.find(noFigures) != std::string::npos, "a failed JSON row with figures");
  }
  Require(count == sets, "the JSON lines are not one per set");
}

void CheckTable(std::string_view text) {
  const unsigned char choice = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
  BatchSettings settings{DefaultInputTexts, '.', SearchMethod::Fast};
  settings.Method = (choice & 1) != 0 ? CurveMethod::Exact : CurveMethod::Sweep;
  settings.Format = (choice & 2) != 0 ? OutputFormat::Json : OutputFormat::Csv;
  settings.EvaluationBudget = SetEvaluationBudget;
  const std::string_view batch = FirstLines(text, BatchLinesRun);
  const std::optional<std::string> table = RunTable(batch, settings);
  settings.Jobs = 2;
  Require(RunTable(batch, settings) == table, "two threads write another output than one");
  if (!table) return;
  const std::size_t sets = ReadCsvRecords(batch).size() - 1;
  if (settings.Format == OutputFormat::Csv) {
    CheckCsvTable(*table, sets);
  } else {
    CheckJsonLines(*table, sets, settings.Method == CurveMethod::Exact ? "Rsc" : "Voc");
  }
}

}  // namespace
}  // namespace ivcurve::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = ivcurve::fuzz::AsText(data, size);
  ivcurve::fuzz::CheckRecords(text);
  ivcurve::fuzz::CheckTable(text);
  return 0;
}
