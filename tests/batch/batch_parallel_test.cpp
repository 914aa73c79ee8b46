// Batches as they run at scale: the exact method, JSON lines, bad input of
// every kind, several threads, and a bounded window of sets in flight.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/exact_curve.h"
#include "core/math_error_report.h"
#include "batch/batch.h"
#include "io/csv.h"
#include "run/output_text.h"

namespace ivcurve {
namespace {

// The window's defaults, except a cell small and dark enough to sweep in a few
// thousand evaluations.
const InputTexts QuickTexts = {"0.5", "1e-6", "10", "50e3", "1.5", "300", "1e-20"};

BatchSettings Settings(CurveMethod method, OutputFormat format, int jobs) {
  BatchSettings settings{QuickTexts, '.', SearchMethod::Fast};
  settings.Method = method;
  settings.Format = format;
  settings.Jobs = jobs;
  settings.Language = MessageLanguage::Japanese;  // the error column in the window's words
  return settings;
}

// The batch's output; each math-library report shows as "[exp OVERFLOW]" in
// the output at the moment it is made.
std::string RunBatchText(const std::string& text, const BatchSettings& settings) {
  std::ostringstream out;
  std::ostringstream terminal;
  ProgressLine progress(terminal, false);
  const ScopedMathErrorReport report([&out](std::string_view function, std::string_view condition) {
    out << '[' << function << ' ' << condition << ']';
  });
  std::stringbuf input(text);
  RunBatch(input, "sets.csv", settings, out, progress);
  return out.str();
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ExactBatchTest, RowsHoldTheSolversFiguresToTheLastBit) {
  const std::string table = RunBatchText("Rs,Jph\n10,10e-3\n2.5,0.02\n", Settings(CurveMethod::Exact, OutputFormat::Csv, 1));
  const std::vector<CsvRecord> rows = ReadCsvRecords(table);
  ASSERT_EQ(rows.size(), 3u) << table;
  EXPECT_EQ(rows[0].Fields, (std::vector<std::string>{"Rs", "Jph", "Isc", "Voc", "Pmax", "Vmp", "Imp", "FF",
                                                      "Efficiency", "Roc", "Rsc", "Ix", "Ixx", "error"}));
  for (std::size_t row = 1; row < rows.size(); ++row) {
    InputTexts texts = QuickTexts;
    texts[2] = rows[row].Fields[0];
    texts[1] = rows[row].Fields[1];
    const auto expected = ValuesOf(ExactFigureRows, ComputeExactFigures(ParseCellParameters(texts, '.')));
    ASSERT_EQ(rows[row].Fields.size(), 14u);
    for (std::size_t figure = 0; figure < expected.size(); ++figure) {
      const std::string& text = rows[row].Fields[2 + figure];
      EXPECT_TRUE(SameBits(std::strtod(text.c_str(), nullptr), expected[figure])) << row << ": " << text;
    }
    EXPECT_EQ(rows[row].Fields.back(), "");
  }
}

TEST(JsonBatchTest, OneObjectPerSetWithTextsNumbersAndEscapedErrors) {
  // Rs is read before Rsh, as the window reads its fields.
  const std::string lines = RunBatchText("Rsh,Rs\n50e3,-1\n\"0\n\",x\n", Settings(CurveMethod::Exact, OutputFormat::Json, 1));
  const std::string nulls =
      "\"Isc\":null,\"Voc\":null,\"Pmax\":null,\"Vmp\":null,\"Imp\":null,\"FF\":null,\"Efficiency\":null,"
      "\"Roc\":null,\"Rsc\":null,\"Ix\":null,\"Ixx\":null,";
  EXPECT_EQ(lines, "{\"Rsh\":\"50e3\",\"Rs\":\"-1\"," + nulls +
                       "\"error\":\"厳密解の定義域外のパラメータです (Rs = -1)\"}\n"
                       "{\"Rsh\":\"0\\n\",\"Rs\":\"x\"," + nulls +
                       "\"error\":\"'x' は浮動小数点数ではありません.\"}\n");
}

TEST(JsonBatchTest, FiguresOfTheSweepAreRoundTripNumbers) {
  const std::string lines = RunBatchText("Rs\n10\n", Settings(CurveMethod::Sweep, OutputFormat::Json, 1));
  const RunOutcome outcome = SimulateCell(ParseCellParameters(QuickTexts, '.'), [](const SweepSample&) {});
  const std::string pmax = "\"Pmax\":";
  const std::size_t at = lines.find(pmax);
  ASSERT_NE(at, std::string::npos) << lines;
  EXPECT_TRUE(SameBits(std::strtod(lines.c_str() + at + pmax.size(), nullptr), outcome.Figures.Pmax)) << lines;
  EXPECT_NE(lines.find(",\"error\":null}\n"), std::string::npos) << lines;
}

struct BadInputCase {
  const char* What;
  std::string Text;
  std::string Errors;      // the error column of each row, one per line
  std::string FileError;   // the batch's error instead, if any
};

// The error column of every row, one per line.
std::string ErrorColumn(const std::string& table) {
  std::string errors;
  const std::vector<CsvRecord> rows = ReadCsvRecords(table);
  for (std::size_t row = 1; row < rows.size(); ++row) errors += rows[row].Fields.back() + "\n";
  return errors;
}

TEST(BadBatchInputTest, EachBadInputGetsItsErrorAndTheOtherSetsStillRun) {
  const std::string bound = std::to_string(MaxCsvRecordBytes);
  const std::string parameters = "the parameters are S, Jph, Rs, Rsh, n, T, Jo, Ns, Jo2, n2, d2mutau, Vbi, abr, Vbr, mbr";
  const BadInputCase cases[] = {
      {"a broken row", "Rs\n\"10\"x\n10\n", "line 2: text follows a closing quote on line 2.\n\n", ""},
      {"an unclosed quote", "Rs\n10\n\"10\n", "\nline 3: the quoted field that starts on line 3 has no closing quote.\n", ""},
      {"a field that is no number", "Rs,n\n1..5,1.5\n10,1.5\n", "'1..5' は浮動小数点数ではありません.\n\n", ""},
      {"a thousand columns", "Rs\n" + std::string(999, ',') + "\n10\n",
       "line 2: 1000 fields where the header has 1.\n\n", ""},
      {"a record beyond the bound", "Rs\n" + std::string(2 * MaxCsvRecordBytes, '1') + "\n10\n",
       "line 2: the record is longer than " + bound + " bytes.\n\n", ""},
      {"an empty file", "", "", "sets.csv:1: the header is missing; it names some of S, Jph, Rs, Rsh, n, T, Jo, Ns, Jo2, n2, d2mutau, Vbi, abr, Vbr, mbr"},
      {"a header without known names", "Volts,Amps\n1,2\n", "",
       "sets.csv:1: the header names none of the parameters S, Jph, Rs, Rsh, n, T, Jo, Ns, Jo2, n2, d2mutau, Vbi, abr, Vbr, mbr"},
  };
  for (const BadInputCase& c : cases) {
    for (const int jobs : {1, 2}) {
      try {
        const std::string table = RunBatchText(c.Text, Settings(CurveMethod::Sweep, OutputFormat::Csv, jobs));
        EXPECT_EQ(c.FileError, "") << c.What;
        EXPECT_EQ(ErrorColumn(table), c.Errors) << c.What;
      } catch (const BatchFileError& failure) {
        EXPECT_EQ(failure.Details().Reason, c.FileError) << c.What;
      }
    }
  }
}

// Rows of good cells, bad rows and cells whose exponential overflows, in a
// fixed mix.
std::string MixedBatch(int sets) {
  const char* const kinds[] = {"10,1e-6\n", "1e6,1e-4\n", "x,1e-6\n", "1,2,3\n", "\"10\"x,1e-6\n", "-1,1e-6\n"};
  std::string text = "Rs,Jph\n";
  for (int set = 0; set < sets; ++set) text += kinds[(set * 7 + set / 5) % std::size(kinds)];
  return text;
}

TEST(ParallelBatchTest, AnyNumberOfThreadsWritesWhatOneWritesWithTheReportsBeforeTheirRows) {
  const std::string batch = MixedBatch(120);
  for (const CurveMethod method : {CurveMethod::Sweep, CurveMethod::Exact}) {
    for (const OutputFormat format : {OutputFormat::Csv, OutputFormat::Json}) {
      const std::string one = RunBatchText(batch, Settings(method, format, 1));
      for (const int jobs : {2, 3, 8}) EXPECT_EQ(RunBatchText(batch, Settings(method, format, jobs)), one) << jobs;
    }
  }
  // The sweep reports the overflow of each set with Rs = 1e6 once, just before its row.
  const std::string table = RunBatchText(batch, Settings(CurveMethod::Sweep, OutputFormat::Csv, 2));
  std::size_t overflowRows = 0;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("1e6,", 0) == 0 || line.rfind("[exp OVERFLOW]1e6,", 0) == 0) {
      ++overflowRows;
      EXPECT_EQ(line.rfind("[exp OVERFLOW]1e6,", 0), 0u) << line;
    } else {
      EXPECT_EQ(line.find("[exp"), std::string::npos) << line;
    }
  }
  EXPECT_GT(overflowRows, 10u);
}

TEST(ParallelBatchTest, RowsAreThoseOfEachRecordRunAloneAfterTheOtherWithItsReports) {
  // Blocks of records parsed on the threads, cut across quoted line ends and
  // around a record longer than any block, give the rows that running the
  // records of one reader one after the other gives.
  std::string batch = MixedBatch(1500);
  batch.insert(batch.find("\n", batch.size() / 2) + 1, "\"1\n0\",1e-6\n" + std::string(3 * MaxCsvRecordBytes, '7') + "\n");
  batch += "\"10\",\"1e-6\r\n\"\r\n10,1e-6";
  for (const CurveMethod method : {CurveMethod::Sweep, CurveMethod::Exact}) {
    const BatchSettings one = Settings(method, OutputFormat::Csv, 1);
    const std::vector<CsvRecord> records = ReadCsvRecords(batch);
    const BatchHeader header = ReadBatchHeader(records.front(), "sets.csv");
    std::string expected;
    AppendCsvHeader(expected, BatchRowNames(header, method));
    const ScopedMathErrorReport report([&expected](std::string_view function, std::string_view condition) {
      expected.append("[").append(function).append(" ").append(condition).append("]");
    });
    for (std::size_t r = 1; r < records.size(); ++r) AppendBatchRow(records[r], header, one, expected);
    for (const int jobs : {1, 4}) {
      EXPECT_EQ(RunBatchText(batch, Settings(method, OutputFormat::Csv, jobs)), expected) << jobs;
    }
  }
}

// Makes rows "Rs\nx\nx\n..." as they are read, counting them, without ever
// holding the batch in memory.
class GeneratedRows : public std::streambuf {
 public:
  explicit GeneratedRows(std::size_t rows) : rows_(rows) {}
  std::size_t RowsRead() const { return made_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (made_ == rows_) return traits_type::eof();
    line_ = header_ ? "Rs\n" : "x\n";
    if (!header_) ++made_;
    header_ = false;
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::size_t rows_;
  std::size_t made_ = 0;
  bool header_ = true;
  std::string line_;
};

// Counts the rows written and, at each write, how far the reader is ahead.
class AheadCheckingOutput : public std::streambuf {
 public:
  explicit AheadCheckingOutput(const GeneratedRows& input) : input_(input) {}
  std::size_t RowsWritten() const { return written_; }
  std::size_t MostAhead() const { return mostAhead_; }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) Count(static_cast<char>(c));
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize length) override {
    for (std::streamsize i = 0; i < length; ++i) Count(text[i]);
    return length;
  }

 private:
  void Count(char c) {
    if (c != '\n') return;
    ++lines_;
    written_ = lines_ - 1;  // the table header first
    mostAhead_ = std::max(mostAhead_, input_.RowsRead() - std::min(written_, input_.RowsRead()));
  }

  const GeneratedRows& input_;
  std::size_t lines_ = 0;
  std::size_t written_ = 0;
  std::size_t mostAhead_ = 0;
};

TEST(ParallelBatchTest, ALongInputIsReadOnlyAWindowAheadOfTheRowsWritten) {
  constexpr std::size_t Rows = 100'000;
  constexpr int Jobs = 2;
  GeneratedRows input(Rows);
  AheadCheckingOutput output(input);
  std::ostream out(&output);
  std::ostringstream terminal;
  ProgressLine progress(terminal, false);
  RunBatch(input, "generated", Settings(CurveMethod::Exact, OutputFormat::Csv, Jobs), out, progress);
  EXPECT_EQ(output.RowsWritten(), Rows);
  EXPECT_LE(output.MostAhead(), (ChunksInFlightPerJob * Jobs + 1) * ExactSetsPerBlock);
}

}  // namespace
}  // namespace ivcurve
