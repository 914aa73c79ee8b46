// Extreme cell parameters, each typed into the fields and run as the window
// runs them (ParseCellParameters, then SimulateCell with the default search):
// every one ends, with the figures the window shows or with the error whose
// message the user reads. None of them may hang the window: searches that
// cannot end are stopped with ESearchDiverged as soon as that is certain.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/errors.h"
#include "run/simulation.h"
#include "support/counted_reports.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

constexpr char Separator = '.';
// The input fields in the order the run reads them.
namespace field {
enum Index { S, Jph, Rs, Rsh, n, T, Jo };
}
const std::string LargestDouble = "1.7976931348623157e308";
const std::string SmallestSubnormal = "4.9406564584124654e-324";

// What the user sees at the end of a run: the five result texts, or an error.
struct Outcome {
  ResultTexts Figures{};
  const std::type_info* ErrorClass = nullptr;
  std::string Message;
};

Outcome Figures(const ResultTexts& texts) { return {texts, nullptr, {}}; }
template <typename Error>
Outcome Raises(const std::string& message) {
  return {{}, &typeid(Error), message};
}

const std::string ZeroDivide = "0 による浮動小数点数除算";
const std::string Overflow = "浮動小数点数のオーバーフロー";
const std::string NoOpenCircuit = "開放電圧が掃引範囲内にありません";
std::string Diverged(const std::string& voltage) { return "電流の探索が収束しません (V = " + voltage + " V)"; }

struct PathologicalCase {
  std::string Name;
  InputTexts Texts;
  Outcome Expected;
};

// Names the case in test listings.
void PrintTo(const PathologicalCase& c, std::ostream* out) { *out << c.Name; }

InputTexts WithField(field::Index index, const std::string& text) {
  InputTexts texts = DefaultInputTexts;
  texts[index] = text;
  return texts;
}

std::vector<PathologicalCase> Cases() {
  return {
      {"EveryFieldZero", {"0", "0", "0", "0", "0", "0", "0"}, Raises<EZeroDivide>(ZeroDivide)},
      // Jo*S and Jph*S come out positive and nT too, but Rs < 0 makes the
      // exponent rise with the current: the diode runs away at 0.895 V.
      {"EveryFieldNegative",
       {"-0.5", "-10e-3", "-10", "-50e3", "-1.5", "-300", "-10e-13"},
       Raises<ESearchDiverged>(Diverged("0.895000000000001"))},
      {"TinyIdealityFactor", WithField(field::n, "1e-3"),
       Figures({"9.498589397179E-21", "2.68012780993456E-13", "1.8997178794358E-17", "-10.0051026023218",
                "10.0053028105184"})},
      {"SaturationCurrentOfOneAmperePerSquareCentimetre", WithField(field::Jo, "1"),
       Figures({"6.11326959490893E-21", "4.13466779027428E-13", "1.22265391898179E-17", "-10.0767851024756",
                "10.0768866451013"})},
      // The exponent overflows for the first steps of every sample; the model
      // is +infinity there and each sample ends once the current has risen enough.
      {"HugeSeriesResistance", WithField(field::Rs, "1e6"),
       Figures({"1.99361950138706E-7", "0.249999686570346", "0.000398723900277411", "-1000000",
                "1000000.00000003"})},
      {"TinyTemperature", WithField(field::T, "1e-3"),
       Figures({"4.73995664154566E-23", "5.37355622382074E-11", "9.47991328309133E-20", "-9.99999999998639",
                "9.99999999998626"})},
      // The shunt term dwarfs the current, which must not swamp the rounding bound.
      {"TinyShuntResistance", WithField(field::Rsh, "1e-6"),
       Figures({"0", "0", "0", "-9.99999999998632", "9.99999999998632"})},
      // The start current -5e5 A puts the exponent far into overflow; the
      // trial current would need about 5e14 steps to bring it down.
      {"HugePhotocurrent", WithField(field::Jph, "1e6"), Raises<ESearchDiverged>(Diverged("-0.2"))},
      // Adding the 1 nA step no longer changes a current of -1e28 A.
      {"HugeArea", WithField(field::S, "1e30"), Raises<ESearchDiverged>(Diverged("-0.2"))},

      {"LargestArea", WithField(field::S, LargestDouble), Raises<ESearchDiverged>(Diverged("-0.2"))},
      {"LargestPhotocurrent", WithField(field::Jph, LargestDouble), Raises<ESearchDiverged>(Diverged("-0.2"))},
      {"LargestSeriesResistance", WithField(field::Rs, LargestDouble),
       Figures({"1.00000111796628E-8", "0.249999999999922", "2.00000223593257E-5", "-1000000", "1000000"})},
      {"LargestShuntResistance", WithField(field::Rsh, LargestDouble),
       Figures({"0.00346565180393373", "0.776020548892879", "6.93130360786746", "-17.7342697027689",
                "999999.999658994"})},
      {"LargestIdealityFactor", WithField(field::n, LargestDouble), Raises<ENoOpenCircuit>(NoOpenCircuit)},
      // I0 is about 9e307 A, so the model's rounding dwarfs the 1 nA step; the
      // current follows V / Rs, 1e5 steps per sample.
      {"LargestSaturationCurrent", WithField(field::Jo, LargestDouble),
       Figures({"0", "0", "0", "-9.99999999998632", "9.99999999998632"})},
      {"LargestTemperature", WithField(field::T, LargestDouble), Raises<ENoOpenCircuit>(NoOpenCircuit)},

      {"SmallestArea", WithField(field::S, SmallestSubnormal), Raises<ENoOpenCircuit>(NoOpenCircuit)},
      {"SmallestPhotocurrent", WithField(field::Jph, SmallestSubnormal), Raises<ENoOpenCircuit>(NoOpenCircuit)},
      {"SmallestSeriesResistance", WithField(field::Rs, SmallestSubnormal),
       Figures({"0.00367902574993318", "0.823927301754085", "7.35805149986635", "-7.7016088660815",
                "999999.999658994"})},
      {"SmallestShuntResistance", WithField(field::Rsh, SmallestSubnormal), Raises<EOverflow>(Overflow)},
      {"SmallestIdealityFactor", WithField(field::n, SmallestSubnormal), Raises<EOverflow>(Overflow)},
      {"SmallestTemperature", WithField(field::T, SmallestSubnormal), Raises<EOverflow>(Overflow)},
      {"SmallestSaturationCurrent", WithField(field::Jo, SmallestSubnormal), Raises<ENoOpenCircuit>(NoOpenCircuit)},

      // Out of the physical domain. Each of these once scanned literally up to
      // the evaluation bound, freezing the window for seconds.
      // The diode term is +5 A: every sample's current stays near 5 A.
      {"NegativeSaturationCurrent", WithField(field::Jo, "-10"), Raises<ENoOpenCircuit>(NoOpenCircuit)},
      // The shunt term's rounding is about 1e280 A; the current follows V / Rs.
      {"VanishingShuntResistance", WithField(field::Rsh, "1e-300"),
       Figures({"0", "0", "0", "-9.99999999998632", "9.99999999998632"})},
      // Both signs flip the exponent: the default cell, to the last digit.
      {"NegativeIdealityAndTemperature",
       {"0.5", "10e-3", "10", "50e3", "-1.5", "-300", "10e-13"},
       Figures({"0.00345497338793009", "0.773873191945134", "6.90994677586018", "-17.7487487132061",
                "49999.9999829497"})},
      // Rs * I is nothing next to V: the diode alone sets the current, which
      // passes 1.7e7 A, where 1 nA no longer changes it, at 0.86 V.
      {"SubnormalSeriesResistanceAndAHotDiode",
       {"0.4193677", "4.0690757665960E-04", "4.9e-324", "2924.7450851", ".9120001", "194.4679564624",
        "1.586411127E-17"},
       Raises<ESearchDiverged>(Diverged("0.860000000000001"))},
      // With no area the model is (V - I * Rs) / Rsh = I - V / 13: every step
      // goes on by 15 mA until 1 nA no longer raises the current, near 1.7e7 A.
      {"NoAreaAndTheShuntCancellingTheSeriesResistance",
       {"0.", "10e-3", "13", "-13", "1.5", "300", "10e-13"},
       Raises<ESearchDiverged>(Diverged("-0.2"))},
      {"NegativeArea",
       {"-0.5", "5.627221200973E-03", "7.747021657", "34", "2.5203542", "355", "3.87E-17"},
       Raises<ENoOpenCircuit>(NoOpenCircuit)},
  };
}

Outcome RunAsTheWindowDoes(const InputTexts& texts) {
  try {
    const CellParameters params = ParseCellParameters(texts, Separator);
    const RunOutcome run = SimulateCell(params, [](const SweepSample&) {});
    return Figures(FormatShownFigures(run.Figures, Separator));
  } catch (const Exception& error) {
    return {{}, &typeid(error), WindowText(error)};
  }
}

class PathologicalParameters : public testing::TestWithParam<PathologicalCase> {};

TEST_P(PathologicalParameters, EndWithTheirFiguresOrTheirError) {
  const Outcome& expected = GetParam().Expected;
  const Outcome seen = RunAsTheWindowDoes(GetParam().Texts);
  if (expected.ErrorClass) {
    ASSERT_NE(seen.ErrorClass, nullptr) << "completed with Pmax " << seen.Figures[0];
    EXPECT_EQ(seen.ErrorClass->name(), expected.ErrorClass->name());
    EXPECT_EQ(seen.Message, expected.Message);
  } else {
    ASSERT_EQ(seen.ErrorClass, nullptr) << seen.Message;
    EXPECT_EQ(seen.Figures, expected.Figures);
  }
}

INSTANTIATE_TEST_SUITE_P(Run, PathologicalParameters, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<PathologicalCase>& info) { return info.param.Name; });

// A run whose exponent overflows at step after step shows the overflow once,
// whether it diverges or completes.
TEST(PathologicalParameters, ReportTheOverflowOncePerRun) {
  const InputTexts overflowing[] = {WithField(field::Jph, "1e6"), WithField(field::Rs, "1e6"),
                                    WithField(field::T, "1e-3"), WithField(field::Rs, LargestDouble)};
  for (const InputTexts& texts : overflowing) {
    const CountedReports reports;
    RunAsTheWindowDoes(texts);
    EXPECT_EQ(reports.Count(), 1);
  }
}

}  // namespace
}  // namespace ivcurve
