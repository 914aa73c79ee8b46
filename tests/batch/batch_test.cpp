/*
 * Compares the table RunBatch writes, text for text, with an expected one, and checks how
 * BatchInput reads its source. The figures in an expected row come from FiguresOf, which simulates
 * the same texts directly, so a batch row has to agree with a single run. The fixture's Run feeds
 * in a CSV text and returns what has gathered in out_. Errors in the header or the file are caught
 * as BatchFileError and compared by their reason.
 */
#include "batch/batch.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "io/csv.h"
#include "run/output_text.h"

namespace ivcurve {
namespace {

constexpr const char* FigureColumns = "Pmax,FF,Efficiency,Roc,Rsc,Isc,Voc,error";
// Eight commas: one ends the last parameter field and seven stand for the empty figures, Pmax to
// Voc, so the text appended next lands in the error column.
constexpr const char* NoFigures = ",,,,,,,,";

// The window's defaults, except a cell small and dark enough to sweep in a few
// thousand evaluations.
InputTexts QuickTexts() {
  InputTexts texts = DefaultInputTexts;
  texts[1] = "1e-6";   // Jph
  texts[6] = "1e-20";  // Jo
  return texts;
}

// The figure columns of a set that runs, as the run's road writes them.
std::string FiguresOf(const InputTexts& texts, char separator) {
  const RunOutcome outcome = SimulateCell(ParseCellParameters(texts, separator),
                                          [](const SweepSample&) {});
  const FigureTexts figures = FormatFigures(outcome.Figures, separator);
  // The closing comma ends Voc and leaves the error field empty.
  return CsvLine({figures.begin(), figures.end()}) + ",";
}

class RunBatchTest : public ::testing::Test {
 protected:
  std::ostringstream out_;
  std::ostringstream terminal_;

  // out_ is not emptied between calls, so a second Run in one test returns both tables joined.
  // base is a copy, so a caller's own texts stay as they were.
  std::string Run(const std::string& text, InputTexts base = QuickTexts(), char separator = '.') {
    ProgressLine progress(terminal_, false);
    std::stringbuf input(text);
    RunBatch(input, "sets.csv", {base, separator, SearchMethod::Fast}, out_, progress);
    return out_.str();
  }
};

TEST_F(RunBatchTest, ColumnsGoToTheParametersTheyNameAndTheRestComesFromTheBase) {
  const std::string table = Run("Rsh , S\n20e3,0.25\n");
  InputTexts texts = QuickTexts();
  // Texts are indexed in the order S, Jph, Rs, Rsh and so on, not in the order of the file's
  // columns.
  texts[3] = "20e3";
  texts[0] = "0.25";
  EXPECT_EQ(table, std::string("Rsh,S,") + FigureColumns + "\n20e3,0.25," + FiguresOf(texts, '.') + "\n");
}

TEST_F(RunBatchTest, FailedSetsFillTheErrorAndTheOthersStillRun) {
  // A row with too many fields is cut to the header's width (1,2,3 becomes 1,2) and a short one is
  // padded with empty fields, which keeps the error in its column. The empty line gives no row. In
  // the row that starts with x, the quote is an ordinary character; on output the field is quoted
  // and its quote doubled.
  const std::string table = Run(
      "Rs,Rsh\n"
      "10,50e3\n"
      "10,0\n"
      ",50e3\n"
      "\"\",50e3\n"
      "1,2,3\n"
      "7\n"
      "\n"
      "x\",y\n"
      "10,50e3\n");
  const std::string good = FiguresOf(QuickTexts(), '.');
  EXPECT_EQ(table, std::string("Rs,Rsh,") + FigureColumns + "\n"
                   "10,50e3," + good + "\n"
                   "10,0" + NoFigures + "floating-point division by zero.\n"
                   ",50e3" + NoFigures + "Rs: '' is not a number.\n"
                   ",50e3" + NoFigures + "Rs: '' is not a number.\n"
                   "1,2" + NoFigures + "line 6: 3 fields where the header has 2.\n"
                   "7," + NoFigures + "line 7: 1 field where the header has 2.\n"
                   "\"x\"\"\",y" + NoFigures + "\"Rs: 'x\"\"' is not a number.\"\n"
                   "10,50e3," + good + "\n");
}

TEST_F(RunBatchTest, TwoInvalidTextsReportTheOneTheWindowReadsFirst) {
  // Rs precedes n in the parameter order, so its text is reported although n stands first in the
  // file.
  EXPECT_EQ(Run("n,Rs\nbad_n,bad_Rs\n"),
            std::string("n,Rs,") + FigureColumns + "\nbad_n,bad_Rs" + NoFigures +
                "Rs: 'bad_Rs' is not a number.\n");
}

TEST_F(RunBatchTest, AnUnclosedQuoteFailsItsSet) {
  EXPECT_EQ(Run("Rs\n10\n\"10\n"),
            std::string("Rs,") + FigureColumns + "\n10," + FiguresOf(QuickTexts(), '.') + "\n" +
                "\"10\n\"" + NoFigures +
                "line 3: the quoted field that starts on line 3 has no closing quote.\n");
}

TEST_F(RunBatchTest, TheDecimalSeparatorReadsTheTextsAndWritesTheFigures) {
  InputTexts base = QuickTexts();
  base[0] = "0,5";
  base[4] = "1,5";
  const std::string table = Run("Rs\n\"2,5\"\n2.5\n", base, ',');
  base[2] = "2,5";
  // Makes sure the figures do hold a quoted decimal comma; otherwise the comparison below could
  // pass with a point on both sides.
  EXPECT_NE(FiguresOf(base, ',').find("\"0,"), std::string::npos);
  EXPECT_EQ(table, std::string("Rs,") + FigureColumns + "\n\"2,5\"," + FiguresOf(base, ',') +
                       "\n2.5" + NoFigures + "Rs: '2.5' is not a number.\n");
}

// The same sets with labels around their parameters: each row is the
// unlabelled one with the labels in front.
TEST_F(RunBatchTest, ColumnsThatNameNoParameterComeFirstInTheRowUnchanged) {
  const std::string plain = Run("Rs,Jo\n5,1e-12\n1,-1\n");
  const std::string table = Run("Rs,name,Jo,batch\n5,\"cell, left\",1e-12,7\n1,b,-1,8\n").substr(plain.size());
  // These offsets split plain into its header and two rows, so that labels can be put before each.
  // The first table was cut off the front of the second result because Run returns both.
  const std::size_t first = plain.find('\n') + 1, second = plain.find('\n', first) + 1;
  EXPECT_EQ(table, "name,batch," + plain.substr(0, first) + "\"cell, left\",7," +
                       plain.substr(first, second - first) + "b,8," + plain.substr(second));
}

TEST_F(RunBatchTest, AHeaderWithoutSetsGivesAnEmptyTable) {
  EXPECT_EQ(Run("\xEF\xBB\xBFJo\r\n"), std::string("Jo,") + FigureColumns + "\n");
}

struct HeaderCase {
  std::string Text;
  std::string Message;
};

TEST_F(RunBatchTest, AMalformedHeaderRaisesAnErrorNamingTheLineAndWritesNothing) {
  const std::string parameters = "S, Jph, Rs, Rsh, n, T, Jo, Ns, Jo2, n2, d2mutau, Vbi, abr, Vbr, mbr";
  const HeaderCase cases[] = {
      {"", "sets.csv:1: the header is missing; it names some of S, Jph, Rs, Rsh, n, T, Jo, Ns, Jo2, n2, d2mutau, Vbi, abr, Vbr, mbr"},
      {"\n\n", "sets.csv:1: the header is missing; it names some of S, Jph, Rs, Rsh, n, T, Jo, Ns, Jo2, n2, d2mutau, Vbi, abr, Vbr, mbr"},
      {"name,Foo\n1,2\n", "sets.csv:1: the header names none of the parameters " + parameters},
      {"Rs,\n", "sets.csv:1: the header's column 2 has no name"},
      {"name,rs\n", "sets.csv:1: the header names 'rs'; the parameter is Rs (names are case-sensitive)"},
      {"\n\nname,Rs,name\n", "sets.csv:3: the header names 'name' twice"},
      {"\n\nRs,Jo,Rs\n", "sets.csv:3: the header names 'Rs' twice"},
      {"\"Rs\n1\n", "sets.csv:1: the quoted field that starts on line 1 has no closing quote"},
  };
  for (const HeaderCase& c : cases) {
    try {
      Run(c.Text);
      ADD_FAILURE() << c.Text << " raised nothing";
    } catch (const BatchFileError& failure) {
      EXPECT_EQ(failure.Details().Reason, c.Message);
    }
    // One out_ serves all the cases, so it stays empty only if none of them wrote anything before
    // its error.
    EXPECT_EQ(out_.str(), "") << c.Text;
  }
}

std::string ReadAll(std::streambuf& buffer) {
  return {std::istreambuf_iterator<char>(&buffer), std::istreambuf_iterator<char>()};
}

TEST(BatchInputTest, ReadsStandardInputForADash) {
  std::istringstream in("Rs\n1\n");
  BatchInput input("-", in);
  EXPECT_EQ(ReadAll(input.Buffer()), "Rs\n1\n");
  EXPECT_EQ(BatchSourceName("-"), "standard input");
  EXPECT_EQ(BatchSourceName("sets.csv"), "sets.csv");
}

TEST(BatchInputTest, AFileThatCannotBeReadRaisesAnErrorWithTheReason) {
  std::istringstream in;
  const std::string missing = ::testing::TempDir() + "no-such-dir/sets.csv";
  const std::string folder = ::testing::TempDir();
  const std::pair<std::string, std::string> cases[] = {
      {missing, "cannot read '" + missing + "': No such file or directory"},
      {folder, "cannot read '" + folder + "': Is a directory"},
  };
  for (const auto& [path, message] : cases) {
    try {
      BatchInput input(path, in);
      // On POSIX systems opening a folder can succeed and only the first read fails, so a byte is
      // read here as well.
      input.Buffer().sgetc();
      ADD_FAILURE() << path << " raised nothing";
    } catch (const BatchFileError& failure) {
      EXPECT_EQ(failure.Details().Reason, message);
    }
  }
}

}  // namespace
}  // namespace ivcurve
