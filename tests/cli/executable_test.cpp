// Runs the built ivcurve-cli as a script would and checks what it prints and
// its exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "run_cli.h"
#include "run/simulation.h"
#include "support/default_cell.h"
#include "support/swept_samples.h"

namespace ivcurve {
namespace {

constexpr const char* UnwritableFile = "/dev/full";

// The window's defaults, except a cell small and dark enough to sweep in a few
// thousand evaluations.
const Arguments QuickCell = {"--Jph=1e-6", "--Jo=1e-20"};

constexpr const char* DefaultFigureLines =
    "Pmax 0.00345497338793009\n"
    "FF 0.773873191945134\n"
    "Efficiency 6.90994677586018\n"
    "Roc -17.7487487132061\n"
    "Rsc 49999.9999829497\n"
    "Isc 0.00499899999999966\n"
    "Voc 0.893082886654507\n";

TEST(IvcurveCliTest, DefaultRunPrintsTheWindowsFiguresThenIscAndVoc) {
  const Finished run = RunCli({});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, DefaultFigureLines);
  EXPECT_EQ(run.Err, "");
}

TEST(IvcurveCliTest, SamplesAreTheLiteralSweepBitForBit) {
  const Finished run = RunCli({"--samples"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  const std::vector<SweepSample> reference =
      SweptSamples(ParseCellParameters(DefaultInputTexts, '.'), SearchMethod::Literal);
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 1101u);
  ASSERT_EQ(reference.size(), 1100u);
  EXPECT_EQ(lines[0], "V,I");
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const char* text = lines[i + 1].c_str();
    char* comma = nullptr;
    const double V = std::strtod(text, &comma);
    ASSERT_EQ(*comma, ',') << lines[i + 1];
    char* end = nullptr;
    const double I = std::strtod(comma + 1, &end);
    EXPECT_EQ(*end, '\0') << lines[i + 1];
    EXPECT_EQ(std::memcmp(&V, &reference[i].V, sizeof V), 0) << i << ": " << lines[i + 1];
    EXPECT_EQ(std::memcmp(&I, &reference[i].I, sizeof I), 0) << i << ": " << lines[i + 1];
  }
}

TEST(IvcurveCliTest, StatsFollowTheFiguresWithTheLiteralScansEvaluations) {
  const Finished run = RunCli({"--stats", "--search=literal"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, std::string(DefaultFigureLines) + "evaluations 5337478\nsamples 1100\n");
  EXPECT_EQ(run.Err, "");
}

TEST(IvcurveCliTest, StatsCountTheEvaluationsOfTheSearchUsed) {
  const CellParameters quick = ParseCellParameters({"0.5", "1e-6", "10", "50e3", "1.5", "300", "1e-20"}, '.');
  for (const SearchMethod method : {SearchMethod::Literal, SearchMethod::Fast}) {
    const SweepResult expected = RunSweep(quick, [](const SweepSample&) {}, method);
    const Finished run = RunCli(With(QuickCell, {"--stats", method == SearchMethod::Literal
                                                                ? "--search=literal"
                                                                : "--search=fast"}));
    EXPECT_EQ(run.Status, 0);
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 9u) << run.Out;
    EXPECT_EQ(lines[7], "evaluations " + std::to_string(expected.Evaluations));
    EXPECT_EQ(lines[8], "samples 1100");
  }
}

struct FailureCase {
  Arguments Given;
  std::string Err;
};

TEST(IvcurveCliTest, AFailedRunPrintsTheMessageWithThePeriodOnStandardErrorAndExitsOne) {
  const FailureCase cases[] = {
      {{"--Rs=x"}, "ivcurve-cli: --Rs: 'x' is not a number.\n"},
      {{"--n=y", "--Rs=x"}, "ivcurve-cli: --Rs: 'x' is not a number.\n"},
      {{"--S="}, "ivcurve-cli: --S: '' is not a number.\n"},
      {{"--decimal-separator=,", "--n=1.5"}, "ivcurve-cli: --n: '1.5' is not a number.\n"},
      {{"--T=1e500"}, "ivcurve-cli: --T: floating-point overflow.\n"},
      {{"--Rsh=0"}, "ivcurve-cli: floating-point division by zero.\n"},
      {{"--S=0"}, "ivcurve-cli: floating-point division by zero.\n"},
      {{"--Jph=1e8", "--decimal-separator=,"}, "ivcurve-cli: the current search does not converge (V = -0,2 V)\n"},
  };
  for (const FailureCase& c : cases) {
    const Finished run = RunCli(c.Given);
    EXPECT_EQ(run.Status, 1) << c.Given.front();
    EXPECT_EQ(run.Out, "") << c.Given.front();
    EXPECT_EQ(run.Err, c.Err) << c.Given.front();
  }
}

TEST(IvcurveCliTest, SamplesAlreadyWrittenStayWhenTheFiguresFail) {
  const Finished run = RunCli({"--samples", "--S=0", "--Jo=1e-20"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(Lines(run.Out).size(), 1101u);
  EXPECT_EQ(run.Err, "ivcurve-cli: floating-point division by zero.\n");
}

TEST(IvcurveCliTest, ASweepThatMissesOpenCircuitPrintsItsOtherFiguresAndSaysWhichAreUndefined) {
  const Finished brighter = RunCli({"--Jph=15e-3"});
  EXPECT_EQ(brighter.Status, 0);
  EXPECT_NE(brighter.Out.find("\nVoc undefined\n"), std::string::npos) << brighter.Out;
  EXPECT_NE(brighter.Out.find("\nFF undefined\n"), std::string::npos) << brighter.Out;
  EXPECT_EQ(brighter.Err,
            "ivcurve-cli: FF, Roc and Voc undefined: the sweep from -0.2 V to 0.9 V does not cross both zero "
            "voltage and zero current; --V-start and --V-stop widen it\n");
  const Finished wider = RunCli({"--Jph=15e-3", "--V-stop=1.0"});
  EXPECT_EQ(wider.Status, 0);
  EXPECT_EQ(wider.Err, "");
  EXPECT_NE(wider.Out.find("\nVoc 0.9088"), std::string::npos) << wider.Out;
  // A dark cell's curve is data.
  const Finished dark = RunCli({"--Jph=0", "--samples"});
  EXPECT_EQ(dark.Status, 0);
  EXPECT_EQ(Lines(dark.Out).size(), 1101u);
}

// The figures stay the grid's; one line on standard error says where they
// lag the exact curve by more than 1 %.
TEST(IvcurveCliTest, ASweepWhoseGridLagsTheExactCurveSaysSoInOneLine) {
  const struct {
    std::vector<std::string> Given;
    const char* Figure;  // a line of standard output that stays as the grid gives it
    const char* Err;
  } cases[] = {
      {{}, "Rsc 49999.9999829497", ""},
      {{"--Rs=2"}, "Rsc 999999.999658994",
       "ivcurve-cli: the 1 nA grid lags the exact curve by over 1 %: Rsc exact 50002 Ohm\n"},
      {{"--V-step=1e-6"}, "Pmax 0.00316668834874174",
       "ivcurve-cli: the 1 nA grid lags the exact curve by over 1 %: Pmax exact 0.00345498 W, FF exact 0.773874, "
       "Rsc exact 50009.9 Ohm\n"},
  };
  for (const auto& c : cases) {
    const Finished run = RunCli(c.Given);
    EXPECT_EQ(run.Status, 0) << c.Figure;
    EXPECT_NE(("\n" + run.Out).find(std::string("\n") + c.Figure + "\n"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Err, c.Err);
  }
}

TEST(IvcurveCliTest, TheVoltageRangeChoosesTheSamples) {
  const Finished run = RunCli(With(QuickCell, {"--samples", "--V-start=0", "--V-stop=0.5", "--V-step=0.125"}));
  EXPECT_EQ(run.Status, 0);
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 6u) << run.Out;
  EXPECT_EQ(lines[1].substr(0, 2), "0,");
  EXPECT_EQ(lines[5].substr(0, 4), "0.5,");
  for (const Arguments& bad : {Arguments{"--V-start=1", "--V-stop=0"}, Arguments{"--V-step=0"},
                               Arguments{"--V-step=1e-9"}, Arguments{"--V-stop=x"}, Arguments{"--irradiance=0"}}) {
    const Finished refused = RunCli(bad);
    EXPECT_EQ(refused.Status, 2) << bad.front();
    EXPECT_EQ(refused.Out, "") << bad.front();
    EXPECT_NE(refused.Err.find("--help"), std::string::npos) << refused.Err;
  }
}

TEST(IvcurveCliTest, AJapaneseLocaleGivesTheWindowsTexts) {
  const FailureCase cases[] = {
      {{"--Rs=abc"}, "ivcurve-cli: 'abc' は浮動小数点数ではありません.\n"},
      {{"--Jph=1e8", "--decimal-separator=,"}, "ivcurve-cli: 電流の探索が収束しません (V = -0,2 V)\n"},
      {{"--Rs=-1", "--method=exact"}, "ivcurve-cli: 厳密解の定義域外のパラメータです (Rs = -1)\n"},
  };
  for (const FailureCase& c : cases) {
    const Finished run = RunCli(c.Given, "", "", "ja_JP.UTF-8");
    EXPECT_EQ(run.Status, 1) << c.Given.front();
    EXPECT_EQ(run.Err, c.Err) << c.Given.front();
  }
  EXPECT_EQ(RunCli({"--Rs=abc"}, "", "", "C").Err, "ivcurve-cli: --Rs: 'abc' is not a number.\n");
}

TEST(IvcurveCliTest, UntouchedDefaultsReadWithACommaSeparator) {
  const Finished comma = RunCli({"--decimal-separator=,"});
  EXPECT_EQ(comma.Status, 0) << comma.Err;
  std::string withComma = RunCli({}).Out;
  std::replace(withComma.begin(), withComma.end(), '.', ',');
  EXPECT_EQ(comma.Out, withComma);
}

TEST(IvcurveCliTest, AnOverflowingExponentialIsReportedOnceAndTheRunGoesOn) {
  const Finished run = RunCli({"--Rs=1e6", "--Jph=1e-4", "--stats", "--search=literal"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "exp: OVERFLOW error\n");
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 9u) << run.Out;
  EXPECT_EQ(lines[0], "Pmax 1.22499999990497E-7");
}

TEST(IvcurveCliTest, TheDecimalSeparatorAppliesToTheFiguresButNotToTheSamples) {
  const Finished point = RunCli(QuickCell);
  const Finished comma = RunCli(With(QuickCell, {"--decimal-separator=,", "--S=0,5", "--n=1,5"}));
  std::string expected = point.Out;
  std::replace(expected.begin(), expected.end(), '.', ',');
  EXPECT_EQ(comma.Status, 0);
  EXPECT_EQ(comma.Out, expected);
  const Finished samples = RunCli(With(QuickCell, {"--decimal-separator=,", "--S=0,5", "--n=1,5", "--samples"}));
  EXPECT_EQ(samples.Out, RunCli(With(QuickCell, {"--samples"})).Out);
}

TEST(IvcurveCliTest, AUsageMistakePrintsOneLineAndExitsTwo) {
  const FailureCase cases[] = {
      {{"--foo"}, "ivcurve-cli: unknown option '--foo'\n"},
      {{"--Rs"}, "ivcurve-cli: --Rs needs a value: --Rs=...\n"},
      {{"--Rs=1", "--Rs=2"}, "ivcurve-cli: --Rs is given twice.\n"},
      {{"--decimal-separator=ab"}, "ivcurve-cli: --decimal-separator takes one single-byte character, not 'ab'\n"},
      {{"--search=quick"}, "ivcurve-cli: --search takes literal or fast, not 'quick'\n"},
      {{"--batch=a.csv", "--samples"}, "ivcurve-cli: --samples cannot be used with --batch.\n"},
  };
  for (const FailureCase& c : cases) {
    const Finished run = RunCli(c.Given);
    EXPECT_EQ(run.Status, 2) << c.Given.front();
    EXPECT_EQ(run.Out, "") << c.Given.front();
    EXPECT_EQ(run.Err, c.Err + "ivcurve-cli: see ivcurve-cli --help\n");
  }
}

TEST(IvcurveCliTest, HelpPrintsTheUsageAndExitsZero) {
  for (const char* help : {"--help", "-h"}) {
    const Finished run = RunCli({"--Rs=1", help});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out.rfind("Usage: ivcurve-cli [OPTION]...", 0), 0u) << run.Out;
    EXPECT_NE(run.Out.find("\n  --search=literal|fast "), std::string::npos);
    EXPECT_EQ(run.Err, "");
  }
}

TEST(IvcurveCliTest, VersionPrintsTheNameAndVersionAndExitsZero) {
  const Finished run = RunCli({"--version"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "ivcurve-cli " IVCURVE_VERSION "\n");
  EXPECT_EQ(run.Err, "");
}

TEST(IvcurveCliTest, AnUnwritableStandardOutputFailsTheRun) {
  const Finished run = RunCli({"--help"}, "", UnwritableFile);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "ivcurve-cli: cannot write standard output\n");
}

TEST(IvcurveCliTest, ABatchRunsEverySetAndReportsFailedOnesInTheirRow) {
  const Finished run = RunCli({"--batch=-", "--Jo=1e-20"},
                              "S,Jph\n"
                              "0.5,1e-6\n"
                              "0.5,x\n"
                              ",1e-6\n");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out,
            "S,Jph,Pmax,FF,Efficiency,Roc,Rsc,Isc,Voc,error\n"
            "0.5,1e-6,3.11999999999999E-9,0.41739130434783,6.23999999999999E-6,-50000.0000000001,"
            "999999.999999978,2.98999999999997E-7,0.025,\n"
            "0.5,x,,,,,,,,Jph: 'x' is not a number.\n"
            ",1e-6,,,,,,,,S: '' is not a number.\n");
  EXPECT_EQ(run.Err, "");
}

TEST(IvcurveCliTest, ABatchFileThatCannotBeUsedExitsOneWithTheReason) {
  const ScratchFile malformed("\nVolts,rs\n0.5,10\n");
  const std::string missing = malformed.Path() + "-missing";
  const FailureCase cases[] = {
      {{"--batch=" + malformed.Path()},
       "ivcurve-cli: " + malformed.Path() +
           ":2: the header names 'rs'; the parameter is Rs (names are case-sensitive)\n"},
      {{"--batch=" + missing}, "ivcurve-cli: cannot read '" + missing + "': No such file or directory.\n"},
  };
  for (const FailureCase& c : cases) {
    const Finished run = RunCli(c.Given);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.Err);
  }
}

TEST(IvcurveCliTest, AValueAsTheNextArgumentReadsAsAfterAnEqualsSign) {
  const Finished spaced = RunCli({"--Rs", "5", "--Jph", "1e-6", "--Jo", "1e-20"});
  EXPECT_EQ(spaced.Status, 0);
  EXPECT_EQ(spaced.Out, RunCli({"--Rs=5", "--Jph=1e-6", "--Jo=1e-20"}).Out);
  EXPECT_EQ(RunCli({"--Rs", "-1", "--method", "exact"}).Err,
            "ivcurve-cli: parameter outside the exact solution's domain (Rs = -1)\n");
}

TEST(IvcurveCliTest, FiguresAsCsvOrJsonHoldTheSameNumbers) {
  const Finished csv = RunCli({"--format=csv", "--stats"});
  EXPECT_EQ(csv.Status, 0);
  // The evaluations are the fast search's own count, whatever it takes.
  const SweepResult sweep = RunSweep(DefaultCell, [](const SweepSample&) {});
  EXPECT_EQ(csv.Out,
            "Pmax,FF,Efficiency,Roc,Rsc,Isc,Voc,evaluations,samples\n"
            "0.00345497338793009,0.773873191945134,6.90994677586018,-17.7487487132061,49999.9999829497,"
            "0.00499899999999966,0.893082886654507," +
                std::to_string(sweep.Evaluations) + ",1100\n");
  const Finished json = RunCli({"--format=json"});
  EXPECT_EQ(json.Status, 0);
  const std::vector<std::string> lines = Lines(json.Out);
  ASSERT_EQ(lines.size(), 1u) << json.Out;
  // Each figure reads back as the number that the window's 15 digits round.
  const std::vector<std::string> shown = Lines(RunCli({}).Out);
  for (const std::string& figure : shown) {
    const std::string name = figure.substr(0, figure.find(' '));
    const std::size_t at = lines[0].find("\"" + name + "\":");
    ASSERT_NE(at, std::string::npos) << name;
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", std::strtod(lines[0].c_str() + at + name.size() + 3, nullptr));
    EXPECT_EQ(std::strtod(text, nullptr), std::strtod(figure.c_str() + name.size() + 1, nullptr)) << name;
  }
}

TEST(IvcurveCliTest, SamplesAsJsonAreOneObjectClosedAlsoWhenTheRunFails) {
  const Finished json = RunCli(With(QuickCell, {"--samples", "--format=json"}));
  EXPECT_EQ(json.Status, 0);
  EXPECT_EQ(json.Out.rfind("{\"points\":[[-0.20000000000000001,", 0), 0u) << json.Out.substr(0, 80);
  EXPECT_EQ(std::count(json.Out.begin(), json.Out.end(), '['), 1101);
  const Finished failed = RunCli({"--samples", "--format=json", "--S=0", "--Jo=1e-20"});
  EXPECT_EQ(failed.Status, 1);
  EXPECT_EQ(failed.Out.substr(failed.Out.size() - 3), "]}\n");
  EXPECT_EQ(failed.Err, "ivcurve-cli: floating-point division by zero.\n");
}

// Good cells, bad rows and cells whose exponential overflows, mixed.
std::string MixedBatch() {
  const char* const kinds[] = {"0.5,1e-6,10\n", "0.5,1e-4,1e6\n", "x,1e-6,10\n", "1,2\n", "0.5,\"1e-6\"z,10\n",
                               "0.5,1e-6,-1\n", "0.25,2e-6,5\n"};
  std::string text = "S,Jph,Rs\n";
  for (int set = 0; set < 200; ++set) text += kinds[(set * 5 + set / 7) % std::size(kinds)];
  return text;
}

TEST(IvcurveCliTest, ABatchOnTwoThreadsPrintsByteForByteWhatOneThreadPrints) {
  const std::string batch = MixedBatch();
  for (const char* method : {"--method=sweep", "--method=exact"}) {
    for (const char* format : {"--format=csv", "--format=json"}) {
      const Finished one = RunCli({"--batch=-", "--Jo=1e-20", method, format, "--jobs=1"}, batch);
      const Finished two = RunCli({"--batch=-", "--Jo=1e-20", method, format, "--jobs=2"}, batch);
      EXPECT_EQ(one.Status, 0);
      EXPECT_EQ(two.Status, 0);
      EXPECT_EQ(Lines(one.Out).size(), std::string(format) == "--format=csv" ? 201u : 200u);
      EXPECT_EQ(two.Out, one.Out) << method << format;
      EXPECT_EQ(two.Err, one.Err) << method << format;
    }
  }
  // Only the sweep meets the overflowing exponential, once per such set.
  std::size_t overflowingSets = 0;
  for (std::size_t at = batch.find(",1e6\n"); at != std::string::npos; at = batch.find(",1e6\n", at + 1)) {
    ++overflowingSets;
  }
  const Finished sweep = RunCli({"--batch=-", "--Jo=1e-20", "--jobs=2"}, batch);
  EXPECT_GT(overflowingSets, 10u);
  EXPECT_EQ(Lines(sweep.Err), std::vector<std::string>(overflowingSets, "exp: OVERFLOW error"));
}

TEST(IvcurveCliTest, AnExactBatchPrintsTheElevenFiguresPerRow) {
  const Finished run = RunCli({"--batch", "-", "--method", "exact"}, "Rs\n10\n-1\n");
  EXPECT_EQ(run.Status, 0);
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 3u) << run.Out;
  EXPECT_EQ(lines[0], "Rs,Isc,Voc,Pmax,Vmp,Imp,FF,Efficiency,Roc,Rsc,Ix,Ixx,error");
  EXPECT_EQ(lines[1].rfind("10,0.0049990001986463042,0.89308308737396969,", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "-1,,,,,,,,,,,,parameter outside the exact solution's domain (Rs = -1)");
}

TEST(IvcurveCliTest, ABatchColumnNsMakesEachSetAModule) {
  const Finished run = RunCli({"--batch=-", "--method=exact", "--format=json"}, "Ns,Rsh\n1,50e3\n72,inf\n0.5,50e3\n");
  EXPECT_EQ(run.Status, 0);
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 3u) << run.Out;
  EXPECT_EQ(lines[0].rfind("{\"Ns\":\"1\",\"Rsh\":\"50e3\",\"Isc\":0.0049990001986463042,\"Voc\":0.89308308737396969,", 0), 0u)
      << lines[0];
  EXPECT_NE(lines[1].find("\"Voc\":64.3"), std::string::npos) << lines[1];  // 72 cells of 0.893 V
  EXPECT_NE(lines[2].find("\"error\":\"parameter outside the exact solution's domain (Ns = 0.5): a whole number of cells from 1 to 2048.\"}"), std::string::npos) << lines[2];
}

TEST(IvcurveCliTest, StandardInputThatCannotBeReadEndsTheBatchWithTheReason) {
  const Finished run = RunProgram("/bin/sh", {"-c", "exec \"$0\" --batch=- < /", CliPath()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "ivcurve-cli: cannot read standard input: Is a directory.\n");
}

// The shared libraries the executable names (its ELF NEEDED entries).
std::vector<std::string> NeededLibraries(const std::string& executable) {
  const Finished dynamic = RunProgram("readelf", {"--dynamic", "--wide", executable});
  EXPECT_EQ(dynamic.Status, 0) << dynamic.Err;
  std::vector<std::string> needed;
  for (const std::string& line : Lines(dynamic.Out)) {
    const std::size_t open = line.find("(NEEDED)");
    if (open == std::string::npos) continue;
    const std::size_t start = line.find('[', open);
    needed.push_back(line.substr(start + 1, line.find(']', start) - start - 1));
  }
  return needed;
}

TEST(IvcurveCliTest, TheToolLoadsNoQtToStartFast) {
  const std::vector<std::string> shell = NeededLibraries("/bin/sh");
  ASSERT_NE(std::find(shell.begin(), shell.end(), "libc.so.6"), shell.end()) << "the entries are not read";
  const std::vector<std::string> needed = NeededLibraries(CliPath());
#ifdef IVCURVE_STATIC_CLI
  EXPECT_TRUE(needed.empty()) << needed.front();
#endif
  for (const std::string& library : needed) {
    EXPECT_EQ(library.find("Qt"), std::string::npos) << library;
    EXPECT_EQ(library.find("libGL"), std::string::npos) << library;
  }
}

}  // namespace
}  // namespace ivcurve
