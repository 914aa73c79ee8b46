/*
 * Runs the tool's array mode inside the test process, with a cell table given as text on standard
 * input, and checks the exit status and both output texts. Each test goes through one helper that
 * calls RunTool on string streams, so no file or child process is involved. The shaded module is
 * the shared input of the tests that expect figures, while the table of mistakes brings its own
 * small inputs. Output is split into lines first and then checked by position or by prefix, which
 * makes the order of the printed lines part of what is tested.
 */
#include "cli/array_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/tool.h"

namespace ivcurve::cli {
namespace {

// A module of three substrings of four cells, the first cell a quarter lit.
const std::string ShadedModule =
    "string,module,substring,Jph,Rs,Rsh,n,T,Jo,S\n"
    "0,0,0,1.577,0.0043,1000,1,298.15,2.3e-11,1\n"
    "0,0,0,6.3,0.0043,1000,1,298.15,2.3e-11,1\n0,0,0,6.3,0.0043,1000,1,298.15,2.3e-11,1\n"
    "0,0,0,6.3,0.0043,1000,1,298.15,2.3e-11,1\n"
    "0,0,1,6.3,0.0043,1000,1,298.15,2.3e-11,1\n0,0,1,6.3,0.0043,1000,1,298.15,2.3e-11,1\n"
    "0,0,1,6.3,0.0043,1000,1,298.15,2.3e-11,1\n0,0,1,6.3,0.0043,1000,1,298.15,2.3e-11,1\n"
    "0,0,2,6.3,0.0043,1000,1,298.15,2.3e-11,1\n0,0,2,6.3,0.0043,1000,1,298.15,2.3e-11,1\n"
    "0,0,2,6.3,0.0043,1000,1,298.15,2.3e-11,1\n0,0,2,6.3,0.0043,1000,1,298.15,2.3e-11,1\n";

struct Ran {
  int Status;
  std::string Out;
  std::string Err;
};

// The streams are local, so their texts are copied into the result before they go. Output and
// errors have separate streams, which lets a test require that one of them stayed empty.
Ran RunArrayTool(const std::vector<std::string>& arguments, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = RunTool(arguments, {in, out, err, false});
  return {status, out.str(), err.str()};
}

// A final newline adds no empty line, so the count is that of the printed lines. Empty text gives
// an empty vector, so a test must know there was output before it indexes the result.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The shaded cell holds the module's current until its substring's bypass
// opens: two maxima, the global one with the first substring bypassed and its
// shaded cell absorbing power in reverse bias.
TEST(ArrayCommand, ShowsTheKneesTheBypassAndTheHotSpot) {
  const Ran ran = RunArrayTool({"--array=-"}, ShadedModule);
  ASSERT_EQ(ran.Status, ExitSuccess) << ran.Err;
  const std::vector<std::string> lines = Lines(ran.Out);
  ASSERT_EQ(lines.size(), 12u) << ran.Out;
  // rfind with position 0 can match only at the start, so a result of 0 means the line begins with
  // this text. Only the leading digits are fixed; the rest may move with the solver.
  EXPECT_EQ(lines[0].rfind("Isc 6.29", 0), 0u) << lines[0];
  EXPECT_EQ(lines[6].rfind("maximum V ", 0), 0u);
  EXPECT_EQ(lines[7].rfind("maximum V ", 0), 0u);
  // A bypassed substring sits at the clamp's voltage, here -0.5 V, whatever its cells do. The next
  // substring is fully lit and its four cells add up to a little over 2 V.
  EXPECT_EQ(lines[8], "substring 0 0 0 V -0.5 bypassed");
  EXPECT_EQ(lines[9].rfind("substring 0 0 1 V 2.", 0), 0u) << lines[9];
  EXPECT_EQ(lines[11].rfind("hottest line 2 V -", 0), 0u) << lines[11];
  EXPECT_NE(lines[11].find(" dissipates "), std::string::npos);
}

TEST(ArrayCommand, CsvJsonAndSamplesAgree) {
  const Ran csv = RunArrayTool({"--array=-", "--format=csv"}, ShadedModule);
  const Ran json = RunArrayTool({"--array=-", "--format=json"}, ShadedModule);
  ASSERT_EQ(csv.Status, ExitSuccess) << csv.Err;
  const std::vector<std::string> rows = Lines(csv.Out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Isc,Voc,Pmax,Vmp,Imp,FF,maxima");
  // The three nested finds reach the third comma, so the cut keeps Isc,Voc,Pmax and the next line
  // takes what follows the last comma. A row starting 6,8,30,7 gives 6,8,30 and then 30.
  const std::string pmax = rows[1].substr(0, rows[1].find(',', rows[1].find(',', rows[1].find(',') + 1) + 1));
  const std::string pmaxText = pmax.substr(pmax.rfind(',') + 1);
  // The figure is compared as text, so both formats must print the same digits. The comma at the
  // end keeps 30.1 from matching the start of 30.12.
  EXPECT_NE(json.Out.find("\"Pmax\":" + pmaxText + ","), std::string::npos) << json.Out;
  EXPECT_NE(json.Out.find("\"bypassed\":true"), std::string::npos);
  EXPECT_NE(json.Out.find("\"row\":\"line 2\""), std::string::npos);
  const Ran samples = RunArrayTool({"--array=-", "--samples", "--V-start=0", "--V-stop=2", "--V-step=1"}, ShadedModule);
  // The stop voltage is included: 0, 1 and 2 V give three rows, and the header makes four lines.
  EXPECT_EQ(Lines(samples.Out).size(), 4u) << samples.Out;
  EXPECT_EQ(Lines(samples.Out)[0], "V,I");
}

TEST(ArrayCommand, BadTablesNameTheLineAndColumn) {
  struct Case {
    std::vector<std::string> Arguments;
    std::string Input;
    int Status;
    std::string Message;
  };
  // A table that cannot be read fails the run, while a wrong option is a usage error and adds the
  // pointer to the help. The cases with a wrong option have empty input, which would itself be an
  // error, so their messages also show that the options are judged before the table is read.
  // Substrings must be numbered from 0 without a gap: a first cell with substring 1 is refused.
  const Case cases[] = {
      {{"--array=-"}, "string,module,substring,Rs\n0,0,0,abc\n", ExitRunFailed,
       "ivcurve-cli: standard input: line 2, column 'Rs': 'abc' is not a number.\n"},
      {{"--array=-"}, "string,module,substring\n0,0,0\n0,0\n", ExitRunFailed,
       "ivcurve-cli: standard input: line 3 has 2 fields, the header 3.\n"},
      {{"--array=-"}, "string,module,substring\n0,0,1\n", ExitRunFailed,
       "ivcurve-cli: standard input: line 2, column 'substring': string 0, module 0 has no substring 0 before this "
       "cell's 1.\n"},
      {{"--array=-"}, "", ExitRunFailed, "ivcurve-cli: standard input: the table is empty: it needs a header of column names.\n"},
      {{"--array=-", "--bypass=0.2"}, "", ExitUsageError,
       "ivcurve-cli: --bypass takes a voltage at or below 0 V, not '0.2'\nivcurve-cli: see ivcurve-cli --help\n"},
      {{"--array=-", "--bypass-diode=1e-9"}, "", ExitUsageError,
       "ivcurve-cli: --bypass-diode takes I0,n or I0,n,T: the saturation current in A, the ideality and the "
       "temperature in K, each positive, not '1e-9'\nivcurve-cli: see ivcurve-cli --help\n"},
      {{"--array=-", "--Rs=1"}, "", ExitUsageError,
       "ivcurve-cli: --array cannot be used with --Rs.\nivcurve-cli: see ivcurve-cli --help\n"},
      {{"--bypass=-0.6"}, "", ExitUsageError, "ivcurve-cli: --bypass needs --array.\nivcurve-cli: see ivcurve-cli --help\n"},
  };
  for (const Case& c : cases) {
    const Ran ran = RunArrayTool(c.Arguments, c.Input);
    EXPECT_EQ(ran.Status, c.Status) << c.Input;
    EXPECT_EQ(ran.Err, c.Message);
    // Nothing may reach standard output on a failure, so a script never takes part of a result for
    // a whole one.
    EXPECT_EQ(ran.Out, "");
  }
}

// A Shockley bypass conducts softly: less power than the ideal clamp at
// -0.5 V gives where its forward voltage is larger.
TEST(ArrayCommand, TheBypassDiodeChangesTheKnee) {
  const Ran clamp = RunArrayTool({"--array=-", "--format=csv"}, ShadedModule);
  // The three values are the saturation current in A, the ideality and the temperature in K.
  const Ran diode = RunArrayTool({"--array=-", "--format=csv", "--bypass-diode=1e-9,1.1,300"}, ShadedModule);
  ASSERT_EQ(diode.Status, ExitSuccess) << diode.Err;
  EXPECT_NE(Lines(clamp.Out)[1], Lines(diode.Out)[1]);
}

}  // namespace
}  // namespace ivcurve::cli
