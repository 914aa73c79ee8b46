// The tool's two number syntaxes, each reader run as a user runs it: the
// cell's fields (an option such as --Rs, a batch's column) read as the
// window reads them; the numbers of options and --hold are decimals.
// Both read subnormals; only the fields take "5e", "." and blanks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/csv.h"
#include "run_cli.h"

namespace ivcurve {
namespace {

struct SyntaxCase {
  const char* Text;
  bool FieldReads;    // as a cell field: --Rs, a batch column
  bool DecimalReads;  // as an option's number: --current, --hold
};

const SyntaxCase Cases[] = {
    {"0.125", true, true},   {"+.5", true, true},     {"5.", true, true},     {"1e-310", true, true},
    {"1e-400", true, true},  {"4.9e-324", true, true}, {"5e", true, false},   {".", true, false},
    {" 5 ", true, false},    {"0x1p-3", false, false}, {"inf", false, false}, {"1,5", false, false},
    {"1e5000", false, false},
};

TEST(NumberSyntaxTest, EachReaderTakesTheTextsOfItsSyntax) {
  for (const SyntaxCase& c : Cases) {
    const std::string text = c.Text;
    const Finished option = RunCli({"--method=exact", "--Rs=" + text});
    EXPECT_EQ(option.Status, c.FieldReads ? 0 : 1) << "--Rs=" << text << ": " << option.Err;

    const Finished batch = RunCli({"--method=exact", "--batch=-"}, "Rs\n" + CsvField(text) + "\n");
    const std::vector<CsvRecord> rows = ReadCsvRecords(batch.Out);
    ASSERT_EQ(rows.size(), 2u) << text << ": " << batch.Err;
    EXPECT_EQ(rows[1].Fields.back().empty(), c.FieldReads) << "batch Rs " << text << ": " << rows[1].Fields.back();

    const Finished current = RunCli({"--method=exact", "--current=" + text});
    EXPECT_EQ(current.Status, c.DecimalReads ? 0 : 2) << "--current=" << text << ": " << current.Err;

    // A held value that is read may still fail the fit (exit 1); one that is not is a usage mistake.
    const Finished hold =
        RunCli({"--fit=" + std::string(IVCURVE_CLI_DATA_DIR) + "/noisy_no_shunt.csv", "--hold=Rs=" + text});
    EXPECT_EQ(hold.Status == 2, !c.DecimalReads) << "--hold=Rs=" << text << ": " << hold.Err;
  }
}

}  // namespace
}  // namespace ivcurve
