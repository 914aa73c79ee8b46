// --fit with several files through the built executable: one row per file in
// the order given, each good file's row holding what its own report prints,
// each bad file's row the message its own run gives, and a failure status
// whenever a file failed.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "io/csv.h"
#include "run_cli.h"

namespace ivcurve {
namespace {

std::string DataFile(const std::string& name) { return std::string(IVCURVE_CLI_DATA_DIR) + "/" + name; }

// The "name text" lines of a one-file report, by name; the note lines joined
// as the rows' notes column joins them.
std::map<std::string, std::string> ReportLines(const std::string& out) {
  std::map<std::string, std::string> lines;
  for (const std::string& line : Lines(out)) {
    const std::size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    const std::string text = line.substr(space + 1);
    if (name == "missing") {
      continue;  // why a measured figure is undefined: its column says only that
    } else if (name == "note") {
      lines["notes"] += (lines["notes"].empty() ? "" : "; ") + text;
    } else if (name.size() > 5 && name.substr(name.size() - 5) == "_ci95") {
      const std::string parameter = name.substr(0, name.size() - 5);
      lines[parameter + "_ci95_low"] = text.substr(0, text.find(' '));
      lines[parameter + "_ci95_high"] = text.substr(text.find(' ') + 1);
    } else {
      lines[name] = text;
    }
  }
  return lines;
}

// The table's rows, each by its header's names.
std::vector<std::map<std::string, std::string>> CsvRows(const std::string& out) {
  const std::vector<CsvRecord> records = ReadCsvRecords(out);
  std::vector<std::map<std::string, std::string>> rows;
  // Record 0 is the header, so rows start at 1. Empty output gives no rows, which the callers
  // catch by comparing the count with the number of files.
  for (std::size_t r = 1; r < records.size(); ++r) {
    EXPECT_EQ(records[r].Fields.size(), records[0].Fields.size()) << "line " << records[r].Line;
    std::map<std::string, std::string> row;
    // Bounded by both lengths, because the EXPECT above does not stop the function: a record of
    // the wrong length is reported and then read only as far as both go.
    for (std::size_t f = 0; f < records[r].Fields.size() && f < records[0].Fields.size(); ++f) {
      row[records[0].Fields[f]] = records[r].Fields[f];
    }
    rows.push_back(row);
  }
  return rows;
}

// Each JSON line read by Python's json module, and the values of the keys
// written back by json.dumps, separated by tabs: one line per object.
std::vector<std::string> JsonValues(const std::string& out, const std::string& keys) {
  // The text goes to Python on standard input and the keys as sys.argv[1]. A line that is not
  // JSON, or an object without one of the keys, raises there and shows up as a non-zero status
  // with the traceback in Err. json.dumps escapes a tab inside a string, so a raw tab can only be
  // a separator.
  const Finished read = RunProgram(
      "/usr/bin/python3",
      {"-c", "import json, sys\n"
             "for line in sys.stdin:\n"
             "    row = json.loads(line)\n"
             "    print('\\t'.join(json.dumps(row[key]) for key in sys.argv[1].split(',')))\n",
       keys},
      out);
  EXPECT_EQ(read.Status, 0) << read.Err;
  return Lines(read.Out);
}

const std::string TooFewVoltages = "V,I\n0,-1\n0.1,-1\n0.2,-0.9\n";

// Keeps empty parts: n separators give n + 1 parts, so "a\t\tb" gives "a", "" and "b", and an
// empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// Options go to each file's own run as well as to the run over all the files, so they must be ones
// that both accept.
struct ManyCase {
  const char* Name;
  std::vector<std::string> Files;  // in the data folder; "BAD" is a curve of too few voltages, "MISSING" no file
  Arguments Options;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ManyCase; failures then show the case's name instead of its raw bytes.
void PrintTo(const ManyCase& c, std::ostream* os) { *os << c.Name; }

// The expected results are not written down here: SetUp runs each file alone, as text and as JSON,
// and the tests compare the run over all files with those. paths_, single_ and singleJson_ run in
// parallel, with index i standing for the same file in each.
class FitsManyFiles : public testing::TestWithParam<ManyCase> {
 protected:
  // The case's file paths, and each file's own run with the case's options.
  void SetUp() override {
    for (const std::string& file : GetParam().Files) {
      paths_.push_back(file == "BAD" ? bad_.Path() : file == "MISSING" ? "/nonexistent/curve.csv" : DataFile(file));
      for (const bool json : {false, true}) {
        Finished single = RunCli(With(OneFile(paths_.back()), json ? Arguments{"--format=json"} : Arguments{}));
        // Other statuses, such as the -1 for a tool that did not exit normally, must not pass for
        // an ordinary failed fit. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(single.Status == 0 || single.Status == 1) << single.Err;
        (json ? singleJson_ : single_).push_back(single);
      }
      // Counts the text run only, so that a file run in both formats is counted once.
      failed_ += single_.back().Status == 0 ? 0 : 1;
    }
  }
  Arguments OneFile(const std::string& path) const { return With({"--fit", path}, GetParam().Options); }
  // Gives --fit, the paths, the case's options and then more, so the paths directly follow --fit.
  Arguments FitArguments(const Arguments& more) const {
    Arguments arguments = {"--fit"};
    arguments.insert(arguments.end(), paths_.begin(), paths_.end());
    return With(With(arguments, GetParam().Options), more);
  }
  // With one bad file among three, the status must be 1 and the summary must begin "1 of 3 files".
  // When no file failed, the status must be 0 and the summary must be absent.
  void ExpectStatusAndSummary(const Finished& run) const {
    EXPECT_EQ(run.Status, failed_ > 0 ? 1 : 0) << run.Err;
    const std::string summary = "ivcurve-cli: " + std::to_string(failed_) + " of " + std::to_string(paths_.size()) +
                                " files could not be fitted; the error column of their rows says why.\n";
    EXPECT_EQ(run.Err.find(summary) != std::string::npos, failed_ > 0) << run.Err;
  }

  // Written before SetUp runs and removed with the fixture, so its path stays good for all the
  // runs of a test.
  ScratchFile bad_{TooFewVoltages};
  std::vector<std::string> paths_;
  std::vector<Finished> single_;      // each file's report
  std::vector<Finished> singleJson_;  // each file's JSON object
  std::size_t failed_ = 0;
};

TEST_P(FitsManyFiles, OneCsvRowPerFileInOrderAsEachFilesOwnRunReportsIt) {
  const Finished many = RunCli(FitArguments({"--jobs=2"}));
  ExpectStatusAndSummary(many);
  const Arguments& options = GetParam().Options;
  const bool twoDiodes = std::find(options.begin(), options.end(), "--diodes=2") != options.end();
  EXPECT_EQ(Lines(many.Out).front(),
            std::string("file,scan,S,Jph,Rs,Rsh,n,T,Jo,Ns,") + (twoDiodes ? "Jo2,n2," : "") +
                "RMSE,Jph_ci95_low,Jph_ci95_high,Rs_ci95_low,Rs_ci95_high,Rsh_ci95_low,"
                "Rsh_ci95_high,n_ci95_low,n_ci95_high,Jo_ci95_low,Jo_ci95_high," +
                (twoDiodes ? "n2_ci95_low,n2_ci95_high,Jo2_ci95_low,Jo2_ci95_high," : "") +
                "notes,model,stop,measured_Isc,measured_Voc,"
                "measured_Pmax,measured_Vmp,measured_Imp,measured_FF,measured_Jsc,measured_Efficiency,hysteresis,"
                "current,error");
  const auto rows = CsvRows(many.Out);
  ASSERT_EQ(rows.size(), paths_.size()) << many.Out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(paths_[i]);
    const std::map<std::string, std::string>& row = rows[i];
    const Finished& single = single_[i];
    EXPECT_EQ(row.at("file"), paths_[i]);
    if (single.Status != 0) {
      EXPECT_NE(row.at("error"), "");
      EXPECT_NE(single.Err.find(row.at("error")), std::string::npos) << row.at("error") << "\n" << single.Err;
      EXPECT_EQ(row.at("Jph") + row.at("RMSE") + row.at("notes") + row.at("current"), "");
      continue;
    }
    EXPECT_EQ(row.at("error"), "");
    // Its warnings, named by the file, as its own run prints them.
    EXPECT_NE(many.Err.find(single.Err), std::string::npos) << single.Err;
    std::map<std::string, std::string> report = ReportLines(single.Out);
    report.emplace("notes", "");
    for (const auto& [name, text] : report) EXPECT_EQ(row.at(name), text) << name;
  }
}

TEST_P(FitsManyFiles, OneJsonObjectPerLineWithTheFileAndTheFiguresOfItsOwnRun) {
  const Finished many = RunCli(FitArguments({"--format=json", "--jobs=2"}));
  ExpectStatusAndSummary(many);
  const std::vector<std::string> rows = JsonValues(many.Out, "file,error,Rs,RMSE");
  ASSERT_EQ(rows.size(), paths_.size()) << many.Out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(paths_[i]);
    const std::vector<std::string> fields = Split(rows[i], '\t');
    ASSERT_EQ(fields.size(), 4u) << rows[i];
    // The path is quoted by hand, which matches json.dumps only while paths hold plain ASCII
    // without quotes or backslashes.
    EXPECT_EQ(fields[0], "\"" + paths_[i] + "\"");
    if (singleJson_[i].Status != 0) {
      EXPECT_NE(fields[1], "null");
      EXPECT_EQ(fields[2] + fields[3], "nullnull");
      continue;
    }
    EXPECT_EQ(fields[1], "null");
    const std::vector<std::string> single = JsonValues(singleJson_[i].Out, "Rs,RMSE");
    ASSERT_EQ(single.size(), 1u);
    // Both sides were written by the same json.dumps, so equal texts mean that Python read the
    // same numbers from both runs.
    EXPECT_EQ(fields[2] + "\t" + fields[3], single[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitsManyFiles,
    testing::Values(
        ManyCase{"TwoGoodAroundABadOne", {"tracer_semicolon_mA.csv", "BAD", "density_mA_cm2.csv"}, {}},
        ManyCase{"BadOnesFirstAndLast", {"MISSING", "noisy_no_shunt.csv", "quoted_tab.txt", "BAD"}, {}},
        ManyCase{"AllFitWithWarningsAndNotes", {"noisy_no_shunt.csv", "quoted_tab.txt"}, {"--T=27"}},
        ManyCase{"HeldParametersAndAFileTwice",
                 {"noisy_no_shunt.csv", "density_mA_cm2.csv", "noisy_no_shunt.csv"},
                 {"--hold=Rsh=inf,n=1.5"}},
        ManyCase{"DecimalCommas", {"quoted_tab.txt", "ambiguous_columns.csv"}, {"--decimal-separator=,"}},
        ManyCase{"TwoDiodesAroundABadOne", {"noisy_no_shunt.csv", "BAD", "tracer_semicolon_mA.csv"}, {"--diodes=2"}},
        ManyCase{"TwoDiodesWithN2Held", {"tracer_semicolon_mA.csv", "MISSING"}, {"--diodes=2", "--hold=n2=2"}},
        ManyCase{"CodataConstants", {"noisy_no_shunt.csv", "BAD", "quoted_tab.txt"}, {"--constants=codata"}}),
    [](const testing::TestParamInfo<ManyCase>& info) { return std::string(info.param.Name); });

TEST(IvcurveCliFitManyTest, TwoThreadsPrintByteForByteWhatOneThreadPrints) {
  const ScratchFile bad(TooFewVoltages);
  Arguments files = {"--fit"};
  const char* const kinds[] = {"tracer_semicolon_mA.csv", "noisy_no_shunt.csv", "quoted_tab.txt",
                               "density_mA_cm2.csv", "no_header_blanks.dat", "ambiguous_columns.csv"};
  for (int file = 0; file < 13; ++file) {
    // Files 3 and 8 are the bad curve. The others take the six kinds in turn, since 7 leaves 1
    // when divided by 6: file 4 gives 28 % 6 = 4, no_header_blanks.dat.
    files.push_back(file % 5 == 3 ? bad.Path() : DataFile(kinds[(file * 7) % std::size(kinds)]));
  }
  // JSON lines, and the table with a warning for every file.
  for (const char* variant : {"--format=json", "--T=27"}) {
    const Finished one = RunCli(With(files, {variant, "--jobs=1"}));
    const Finished two = RunCli(With(files, {variant, "--jobs=2"}));
    EXPECT_EQ(one.Status, 1);
    // Thirteen objects, or a header and thirteen rows.
    EXPECT_EQ(Lines(one.Out).size(), std::string(variant) == "--format=json" ? 13u : 14u);
    EXPECT_EQ(two.Status, one.Status);
    EXPECT_EQ(two.Out, one.Out) << variant;
    // Messages must keep their order too, whichever thread finishes first.
    EXPECT_EQ(two.Err, one.Err) << variant;
  }
}

// A bad cell value concerns the whole run, so it is reported once, with no file named, no summary
// and not even the table's header.
TEST(IvcurveCliFitManyTest, ACellThatCannotBeReadFailsBeforeAnyRow) {
  const Finished run =
      RunCli({"--fit", DataFile("quoted_tab.txt"), DataFile("noisy_no_shunt.csv"), "--S=abc", "--jobs=2"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "ivcurve-cli: --S: 'abc' is not a number.\n");
}

// The name "-" reads standard input and stays in the file column as given. An infinite Rsh is
// written INF and counts as a good fit, with a note giving the reason.
TEST(IvcurveCliFitManyTest, StandardInputIsOneOfTheFiles) {
  const Finished run = RunCli({"--fit", DataFile("quoted_tab.txt"), "-"}, ReadWhole(DataFile("noisy_no_shunt.csv")));
  EXPECT_EQ(run.Status, 0) << run.Err;
  const auto rows = CsvRows(run.Out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].at("file"), "-");
  EXPECT_EQ(rows[1].at("Rsh"), "INF");
  EXPECT_EQ(rows[1].at("notes"), "Rsh: the shunt current at open circuit is below the noise");
}

// A reverse scan of the default cell and a forward one of the same cell under
// 5 % less light, in one file: with a column of scans and without one (the
// voltage turns back). Each is fitted on its own row; the hysteresis index is
// that of the exact figures' Pmax, 0.0034549789528 and 0.0032833776798 W
// (--method=exact), 0.049668.
TEST(IvcurveCliFitTest, EachScanOfAFileIsFittedOnItsOwnRowWithTheHysteresisIndex) {
  struct ScanFile {
    const char* File;
    const char* Reverse;
    const char* Forward;
  };
  for (const ScanFile& c : {ScanFile{"two_scans_column.csv", "reverse", "forward"},
                            ScanFile{"two_scans_reversal.csv", "scan 1 (reverse)", "scan 2 (forward)"}}) {
    SCOPED_TRACE(c.File);
    for (const char* command : {"--fit", "--measured"}) {
      const Finished run = RunCli({command, DataFile(c.File)});
      ASSERT_EQ(run.Status, 0) << run.Err;
      const auto rows = CsvRows(run.Out);
      ASSERT_EQ(rows.size(), 2u) << run.Out;
      EXPECT_EQ(rows[0].at("scan"), c.Reverse);
      EXPECT_EQ(rows[1].at("scan"), c.Forward);
      for (const auto& row : rows) {
        EXPECT_NEAR(std::stod(row.at("hysteresis")), 0.049668, 1e-4);
        EXPECT_EQ(row.at("error"), "");
      }
      if (std::string(command) == "--fit") {
        EXPECT_NEAR(std::stod(rows[0].at("Jph")), 0.01, 1e-9);
        EXPECT_NEAR(std::stod(rows[1].at("Jph")), 0.0095, 1e-9);
      } else {
        EXPECT_EQ(rows[0].count("Jph"), 0u);
      }
    }
  }
}

}  // namespace
}  // namespace ivcurve
