// ivcurve-cli --method=exact, run as a script would run it: the exact figures
// against values computed independently with 50-digit arithmetic, and the
// exact curve against the solver itself.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/exact_curve.h"
#include "run_cli.h"
#include "io/curve_csv.h"
#include "run/simulation.h"

namespace ivcurve {
namespace {

// Multiplied by each anchor's magnitude, since the figures run from about 3e-3 to 5e4 and no
// single absolute bound would suit them. For Voc near 0.893 it allows about 9e-13.
constexpr double AnchorTolerance = 1e-12;  // relative

// A printed value, read whole.
double ValueOf(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod leaves end at the first character it did not use, so anything after the number fails
  // the check. Empty text needs its own test, because end then points at the terminator and would
  // look like a full read. The failure is recorded and the value still returned.
  EXPECT_TRUE(!text.empty() && *end == '\0') << "'" << text << "'";
  return value;
}

// Pairs the name a line must start with and the figure it must show; the order of the table is the
// order of printing.
struct Anchor {
  const char* Name;
  double Value;
};

// The default cell; Roc carries the window's sign, its magnitude is |dV/dI|.
const Anchor DefaultCellAnchors[] = {
    {"Isc", 4.9990001986463037e-3},  {"Voc", 0.89308308737396966},
    {"Pmax", 3.4549789528175953e-3}, {"Vmp", 0.73229074079488331},
    {"Imp", 4.7180426575751892e-3},  {"FF", 0.77387423373504299},
    {"Efficiency", 6.9099579056351906}, {"Roc", -17.785029687221906},
    {"Rsc", 50009.883097259026},        {"Ix", 4.9898905438303103e-3},
    {"Ixx", 3.4549765968821006e-3},
};

TEST(IvcurveCliExactTest, PrintsTheExactFiguresInOrderWithinTheAnchors) {
  const Finished run = RunCli({"--method=exact"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  const std::vector<std::string> lines = Lines(run.Out);
  // The loop takes an anchor for each printed line, so an extra line must stop the test before it
  // reads past the table.
  ASSERT_EQ(lines.size(), std::size(DefaultCellAnchors)) << run.Out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Anchor& anchor = DefaultCellAnchors[i];
    const std::string prefix = std::string(anchor.Name) + " ";
    // The prefix ends in a space, so Ix cannot pass for Ixx, nor the reverse.
    ASSERT_EQ(lines[i].rfind(prefix, 0), 0u) << lines[i];
    const std::string text = lines[i].substr(prefix.size());
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    EXPECT_NEAR(ValueOf(text), anchor.Value, std::abs(anchor.Value) * AnchorTolerance) << lines[i];
  }
}

TEST(IvcurveCliExactTest, FiguresAreTheSolversToTheLastBitWhateverTheSeparator) {
  const Finished run =
      RunCli({"--method=exact", "--decimal-separator=,", "--S=0,25", "--Rs=2,5", "--n=1,25"});
  EXPECT_EQ(run.Status, 0);
  // The same cell as on the command line, written with points. The fields not given there appear
  // here with their defaults.
  const ExactFigures expected =
      ComputeExactFigures(ParseCellParameters({"0.25", "10e-3", "2.5", "50e3", "1.25", "300", "10e-13"}, '.'));
  // Listed in the order the tool prints them, since the lines are matched by position alone.
  const double values[] = {expected.Isc, expected.Voc, expected.Pmax, expected.Vmp,       expected.Imp,
                           expected.FF,  expected.Efficiency, expected.Roc, expected.Rsc,
                           expected.Ix,  expected.Ixx};
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), std::size(values)) << run.Out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double printed = ValueOf(lines[i].substr(lines[i].find(' ') + 1));
    // Comparing the bytes allows no rounding at all, so the tool must print enough digits for a
    // double to be read back exactly. It is also stricter than ==, which takes 0 and -0 as equal.
    EXPECT_EQ(std::memcmp(&printed, &values[i], sizeof printed), 0) << lines[i];
  }
}

// The printed value of each named figure, as the solver gives it for the cell.
TEST(IvcurveCliExactTest, CellsAtTheEdgesGiveTheSolversFigures) {
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  // Each case states one cell twice, as options and as the structure the solver takes. The
  // structure is filled by position, so the defaults of the earlier members must be written out to
  // reach a later one, as with the constants at the end. The irradiance is apart because the
  // solver takes it as a separate argument.
  const struct {
    Arguments Given;
    CellParameters Cell;
    double Irradiance;
  } cases[] = {
      {{"--Jph=0"}, {0.5, 0, 10, 50e3, 1.5, 300, 10e-13}, 1000},
      {{"--Rsh=inf", "--Rs=0"}, {0.5, 10e-3, 0, Infinity, 1.5, 300, 10e-13}, 1000},
      {{"--Jph", "25e-3", "--Jo", "1e-19", "--n", "1", "--Rs", "1"}, {0.5, 25e-3, 1, 50e3, 1, 300, 1e-19}, 1000},
      {{"--Ns=72", "--S=156.25", "--Jph=38e-3", "--Rs=0.4", "--Rsh=400", "--n=1.2", "--Jo=1e-12", "--T=298.15",
        "--irradiance=800"},
       {156.25, 38e-3, 0.4, 400, 1.2, 298.15, 1e-12, 72},
       800},
      // The general cell's terms, the decimal comma on them, and the CODATA constants.
      {{"--Jo2=1e-8", "--abr=0.1"}, {0.5, 10e-3, 10, 50e3, 1.5, 300, 10e-13, 1, 1e-8, 2, 0, Infinity, 0.1}, 1000},
      {{"--decimal-separator=,", "--Jo2=1e-8", "--n2=1,8", "--abr=0,1", "--Vbr=-4,5", "--mbr=2,5"},
       {0.5, 10e-3, 10, 50e3, 1.5, 300, 10e-13, 1, 1e-8, 1.8, 0, Infinity, 0.1, -4.5, 2.5},
       1000},
      {{"--d2mutau=0.2", "--Vbi=1.3", "--Ns=2"}, {0.5, 10e-3, 10, 50e3, 1.5, 300, 10e-13, 2, 0, 2, 0.2, 1.3}, 1000},
      {{"--constants=codata"}, {0.5, 10e-3, 10, 50e3, 1.5, 300, 10e-13, 1, 0, 2, 0, Infinity, 0, -5.5, 3.28, CodataConstants},
       1000},
  };
  for (const auto& c : cases) {
    const Finished run = RunCli(With({"--method=exact"}, c.Given));
    EXPECT_EQ(run.Status, 0) << run.Err;
    const ExactFigures expected = ComputeExactFigures(c.Cell, c.Irradiance);
    const double values[] = {expected.Isc, expected.Voc, expected.Pmax, expected.Vmp, expected.Imp, expected.FF,
                             expected.Efficiency, expected.Roc, expected.Rsc, expected.Ix, expected.Ixx};
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), std::size(values)) << run.Out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string text = lines[i].substr(lines[i].find(' ') + 1);
      // A figure that has no value for the cell is NaN in the solver and a word in the output. It
      // is handled before the number is read, since ValueOf would reject the word.
      if (std::isnan(values[i])) {
        EXPECT_EQ(text, "undefined") << lines[i];
      } else {
        const double printed = ValueOf(text);
        EXPECT_EQ(std::memcmp(&printed, &values[i], sizeof printed), 0) << lines[i];
      }
    }
  }
}

TEST(IvcurveCliExactTest, TheVoltageAtACurrentIsTheSolvers) {
  const Finished run = RunCli({"--method=exact", "--current=-0.004"});
  EXPECT_EQ(run.Status, 0);
  const double expected = ExactVoltage(ParseCellParameters(DefaultInputTexts, '.'), -0.004);
  // The expected text is made with the same function for round-trip numbers, so the two can be
  // compared as strings.
  EXPECT_EQ(run.Out, "V " + std::string(RoundTripNumberText(expected)) + "\n");
  // Without a shunt the current cannot fall much below the photocurrent, 0.5 x 10e-3 = 5 mA in
  // size, however negative the voltage. No voltage gives -1 A, so this is a failed run with status
  // 1 and not a usage mistake.
  const Finished unreachable = RunCli({"--method=exact", "--Rsh=inf", "--current=-1"});
  EXPECT_EQ(unreachable.Status, 1);
  EXPECT_EQ(unreachable.Err, "ivcurve-cli: parameter outside the exact solution's domain (I = -1)\n");
  EXPECT_EQ(RunCli({"--current=-0.004"}).Status, 2);  // the sweep has no voltage at a current
}

TEST(IvcurveCliExactTest, SamplesAreTheExactCurrentOnTheSweepsVoltagesBitForBit) {
  const Finished run = RunCli({"--method=exact", "--samples"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, "");
  const CellParameters cell = ParseCellParameters(DefaultInputTexts, '.');
  const std::vector<double> voltages = SweepVoltages();
  const std::vector<std::string> lines = Lines(run.Out);
  // One header and 1100 points. Both counts are checked first because the loop below indexes the
  // two lists together.
  ASSERT_EQ(lines.size(), 1101u);
  ASSERT_EQ(voltages.size(), 1100u);
  EXPECT_EQ(lines[0], "V,I");
  for (std::size_t i = 0; i < voltages.size(); ++i) {
    const std::string& line = lines[i + 1];
    const std::size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    const double V = ValueOf(line.substr(0, comma));
    const double I = ValueOf(line.substr(comma + 1));
    const double expectedI = ExactCurrent(cell, voltages[i]);
    // The voltages are compared bit for bit too, so the exact method must use the sweep's own
    // values and not recompute them with another rounding.
    EXPECT_EQ(std::memcmp(&V, &voltages[i], sizeof V), 0) << i << ": " << line;
    EXPECT_EQ(std::memcmp(&I, &expectedI, sizeof I), 0) << i << ": " << line;
  }
  // Two points of the curve against their 50-digit values at 0.5 V and 0.899 V,
  // from which the sweep's voltages differ by a few units in the last place.
  const struct {
    std::size_t Line;
    double I;
  } anchors[] = {{701, -4.9882859641073420e-3}, {1100, 3.3747738087653685e-4}};
  for (const auto& anchor : anchors) {
    const std::string& line = lines[anchor.Line];
    // A tolerance is needed here, unlike in the loop above, because the anchors belong to the
    // round voltages and not to the sweep's slightly different ones.
    EXPECT_NEAR(ValueOf(line.substr(line.find(',') + 1)), anchor.I, std::abs(anchor.I) * AnchorTolerance)
        << line;
  }
}

// OutLines counts what was written before the failure, which is not always nothing: samples go out
// before the figures are computed.
struct FailureCase {
  Arguments Given;
  std::size_t OutLines;
  std::string Err;
};

TEST(IvcurveCliExactTest, AFailedRunPrintsTheMessageOnStandardErrorAndExitsOne) {
  // In the overflow case 385 lines are the header and 384 points, the last at 0.183 V. With n 0.01
  // at 300 K the exponent is V / 0.0002585, about 708 there and about 712 at 0.184 V, while exp
  // leaves the double range just under 710.
  const FailureCase cases[] = {
      {{"--Rs=-1"}, 0, "ivcurve-cli: parameter outside the exact solution's domain (Rs = -1)\n"},
      {{"--Rs=x"}, 0, "ivcurve-cli: --Rs: 'x' is not a number.\n"},
      {{"--Jph=-1e-3"}, 0, "ivcurve-cli: the cell's current is zero at no voltage.\n"},
      // The curve is written, then its figures fail as the sweep's would.
      {{"--Jph=-1e-3", "--samples"}, 1101, "ivcurve-cli: the cell's current is zero at no voltage.\n"},
      // A diode without series resistance whose current leaves the double
      // range part way through the sweep: the lines before it stay.
      {{"--Rs=0", "--n=0.01", "--Jo=1", "--samples"}, 385, "ivcurve-cli: floating-point overflow.\n"},
      {{"--Vbr=1"}, 0, "ivcurve-cli: parameter outside the exact solution's domain (Vbr = 1)\n"},
      {{"--mbr=x"}, 0, "ivcurve-cli: --mbr: 'x' is not a number.\n"},
      {{"--d2mutau=1", "--Vbi=0.8"}, 0, "ivcurve-cli: parameter outside the exact solution's domain (d2mutau = 1)\n"},
  };
  for (const FailureCase& c : cases) {
    const Finished run = RunCli(With({"--method=exact"}, c.Given));
    EXPECT_EQ(run.Status, 1) << c.Given.front();
    // Counting the lines shows that the points computed before a failure are kept and that none
    // follows it.
    EXPECT_EQ(Lines(run.Out).size(), c.OutLines) << c.Given.front();
    EXPECT_EQ(run.Err, c.Err) << c.Given.front();
  }
}

// The sweep is the window's single diode: a further term, or other constants,
// would be dropped without a word, so it is refused by name.
TEST(IvcurveCliExactTest, TheSweepRefusesWhatOnlyTheExactMethodModels) {
  // One option from each further term and one for the constants. Options that only shape a term,
  // such as --n2 without --Jo2, are accepted, and the comparison after the loop shows that they
  // leave the output as it is without them.
  const struct {
    Arguments Given;
    const char* Err;
  } cases[] = {
      {{"--Jo2=1e-8"}, "ivcurve-cli: --Jo2: the sweep models the single-diode cell with the tool's constants; "
                       "the exact method solves this.\n"},
      {{"--d2mutau=0.2", "--Vbi=1"}, "ivcurve-cli: --d2mutau: the sweep models the single-diode cell with the "
                                     "tool's constants; the exact method solves this.\n"},
      {{"--abr=0.1"}, "ivcurve-cli: --abr: the sweep models the single-diode cell with the tool's constants; "
                      "the exact method solves this.\n"},
      {{"--constants=codata"}, "ivcurve-cli: --constants: the sweep models the single-diode cell with the tool's "
                               "constants; the exact method solves this.\n"},
  };
  for (const auto& c : cases) {
    const Finished run = RunCli(c.Given);
    // The status is 1 and not 2 because the options are valid in themselves; the refusal comes
    // when the sweep is to run with such a cell.
    EXPECT_EQ(run.Status, 1) << c.Given.front();
    EXPECT_EQ(run.Out, "") << c.Given.front();
    EXPECT_EQ(run.Err, c.Err);
  }
  // Fields whose term is off change nothing.
  EXPECT_EQ(RunCli({"--n2=1.5", "--Vbr=-3", "--Vbi=1"}).Out, RunCli({}).Out);
}

TEST(IvcurveCliExactTest, UnknownConstantsAreAUsageMistake) {
  // The value is checked while the arguments are parsed, so the status is 2 even with the method
  // that does support other constants.
  const Finished run = RunCli({"--method=exact", "--constants=si"});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, "ivcurve-cli: --constants takes tool or codata, not 'si'\n"
                     "ivcurve-cli: see ivcurve-cli --help\n");
}

TEST(IvcurveCliExactTest, OptionsOfTheSweepAloneAreUsageMistakes) {
  const Finished run = RunCli({"--method=exact", "--stats"});
  // Status 2 marks a mistake in the arguments, found before anything is computed, which is also
  // why the output is empty.
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "");
  // The parser's reason as the user sees it: after the tool's name, closed with a full stop, and
  // followed by the pointer to the help.
  EXPECT_EQ(run.Err, "ivcurve-cli: --stats cannot be used with --method=exact.\n"
                     "ivcurve-cli: see ivcurve-cli --help\n");
}

}  // namespace
}  // namespace ivcurve
