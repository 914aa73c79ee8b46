// --fit through the built executable: the exact curve that --samples writes
// comes back as the cell that made it, in either sign convention, and bad
// files and option mistakes end with a message that says what is wrong.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "run_cli.h"

namespace ivcurve {
namespace {

// The "name text" lines of a report, by name.
std::map<std::string, std::string> ReportLines(const std::string& out) {
  std::map<std::string, std::string> lines;
  for (const std::string& line : Lines(out)) {
    const std::size_t space = line.find(' ');
    lines[line.substr(0, space)] = line.substr(space + 1);
  }
  return lines;
}

// The exact curve of a cell at the sweep's voltages, with its currents negated
// when they are to be written as curve tracers write them.
std::string ExactCurveCsv(const Arguments& cell, bool generated) {
  const Finished samples = RunCli(With({"--method=exact", "--samples"}, cell));
  EXPECT_EQ(samples.Status, 0) << samples.Err;
  if (!generated) return samples.Out;
  std::string csv = "V,I\n";
  for (const std::string& line : Lines(samples.Out)) {
    if (line == "V,I") continue;
    const std::size_t comma = line.find(',');
    const std::string current = line.substr(comma + 1);
    csv += line.substr(0, comma) + "," + (current[0] == '-' ? current.substr(1) : "-" + current) + "\n";
  }
  return csv;
}

TEST(IvcurveCliFitTest, TheExactCurveComesBackAsItsCellInEitherConvention) {
  const Arguments cell = {"--S=2", "--Jph=0.03", "--Rs=0.5", "--Rsh=2000", "--n=1.3", "--T=310", "--Jo=1e-11"};
  const std::map<std::string, double> truth = {{"Jph", 0.03}, {"Rs", 0.5}, {"Rsh", 2000}, {"n", 1.3}, {"Jo", 1e-11}};
  std::string forwardReport;
  for (const bool generated : {false, true}) {
    const ScratchFile curve(ExactCurveCsv(cell, generated));
    const Finished fit = RunCli({"--fit", curve.Path(), "--S=2", "--T=310",
                                 generated ? "--measured-current=generated" : "--measured-current=forward"});
    ASSERT_EQ(fit.Status, 0) << fit.Err;
    EXPECT_EQ(fit.Err, "");
    const std::map<std::string, std::string> lines = ReportLines(fit.Out);
    EXPECT_EQ(lines.at("S"), "2");
    EXPECT_EQ(lines.at("T"), "310");
    for (const auto& [name, value] : truth) {
      EXPECT_NEAR(std::stod(lines.at(name)) / value, 1, 1e-9) << name << " " << lines.at(name);
      EXPECT_EQ(lines.count(name + "_ci95"), 1u) << name;
    }
    EXPECT_LT(std::stod(lines.at("RMSE")), 1e-12);
    EXPECT_EQ(lines.at("current"), generated ? "generated" : "forward");
    const std::string report = fit.Out.substr(0, fit.Out.find("current "));
    if (generated) {
      EXPECT_EQ(report, forwardReport);
    } else {
      forwardReport = report;
    }
  }
}

// Files as instruments and people write them (tests/cli/data), each with the
// cell it must give or the message it must show. The curves are exact: the
// default cell from 0 to 0.89 V, or the GaAs-like one (Jph 25e-3, Jo 1e-19,
// n 1, Rs 1) from 0 to 0.9 V.
struct LayoutCase {
  const char* Name;
  const char* File;
  Arguments Options;
  std::map<std::string, double> Cell;  // empty: the fit must fail
  std::string Current;                 // the convention read, or a part of standard error
  std::string Err = "";                // a part of standard error, where the file gets a warning or note
  std::vector<std::string> Lines = {};  // lines the report must hold, as printed
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.Name; }

class FitsFile : public testing::TestWithParam<LayoutCase> {};

const std::map<std::string, double> DefaultFitted = {{"Jph", 10e-3}, {"Rs", 10}, {"Rsh", 50e3}, {"n", 1.5}, {"Jo", 1e-12}};
const std::map<std::string, double> GaasFitted = {{"Jph", 25e-3}, {"Rs", 1}, {"Rsh", 50e3}, {"n", 1}, {"Jo", 1e-19}};

TEST_P(FitsFile, AsItsCellOrWithItsMessage) {
  const LayoutCase& c = GetParam();
  Arguments arguments = {"--fit", std::string(IVCURVE_CLI_DATA_DIR) + "/" + c.File};
  arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
  const Finished fit = RunCli(arguments);
  if (c.Cell.empty()) {
    EXPECT_EQ(fit.Status, 1);
    EXPECT_EQ(fit.Out, "");
    EXPECT_NE(fit.Err.find(c.Current), std::string::npos) << fit.Err;
    return;
  }
  ASSERT_EQ(fit.Status, 0) << fit.Err;
  const std::map<std::string, std::string> lines = ReportLines(fit.Out);
  for (const auto& [name, value] : c.Cell) EXPECT_NEAR(std::stod(lines.at(name)) / value, 1, 1e-4) << name;
  EXPECT_EQ(lines.at("current"), c.Current);
  EXPECT_NE(fit.Err.find(c.Err), std::string::npos) << fit.Err;
  for (const std::string& line : c.Lines) EXPECT_NE(("\n" + fit.Out).find("\n" + line + "\n"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitsFile,
    testing::Values(
        LayoutCase{"TracerSemicolonsDecimalCommasMilliamperes", "tracer_semicolon_mA.csv", {}, DefaultFitted,
                   "generated"},
        LayoutCase{"QuotedTabsWithUnits", "quoted_tab.txt", {}, DefaultFitted, "forward"},
        LayoutCase{"NoHeaderBlanks", "no_header_blanks.dat", {}, GaasFitted, "generated"},
        LayoutCase{"DensityBesideATimeColumn", "density_mA_cm2.csv", {"--S=0.5"}, GaasFitted, "forward"},
        LayoutCase{"DensityWithoutAnArea", "density_mA_cm2.csv", {}, {},
                   "line 1: column 'J (mA/cm2)' holds a current density, which needs the cell area to become a "
                   "current: give it as S (--S=AREA in cm2) or in a line above the header, as in 'Area: 0.09 cm2'"},
        LayoutCase{"AmbiguousColumnsPicked", "ambiguous_columns.csv", {"--columns=vmeas,I"}, DefaultFitted,
                   "forward"},
        LayoutCase{"AmbiguousColumns", "ambiguous_columns.csv", {}, {},
                   "line 1: the header names 2 voltage columns that it recognises among 'V', 'Vmeas', 'I'; "
                   "pick them with --columns=V_NAME,I_NAME or --columns=1,2"},
        LayoutCase{"WrongSignForced", "tracer_semicolon_mA.csv", {"--measured-current=forward"}, {},
                   "check the current's sign, its unit and the columns read (the current is read as forward "
                   "current (negative for a lit cell), as asked; --measured-current=forward|generated sets the "
                   "sign, --columns=V_NAME,I_NAME the columns)"},
        LayoutCase{"DensityWithoutTheRightArea", "density_mA_cm2.csv", {"--S=1"}, {{"Jph", 25e-3}, {"Rs", 0.5}},
                   "forward"},
        LayoutCase{"LabviewExportBelowAPreamble", "labview_preamble.csv", {}, DefaultFitted, "generated", "",
                   {"from_file S line 5: Area (cm2),0.5"}},
        LayoutCase{"AreaGivenWinsOverTheFiles", "labview_preamble.csv", {"--S=0.25"}, {{"Jph", 20e-3}, {"Jo", 2e-12}},
                   "generated", "", {"S 0.25"}},
        LayoutCase{"ModuleTracerOf36Cells", "module_tracer.csv", {"--Ns=36"}, DefaultFitted, "generated", "",
                   {"T 300"}},
        LayoutCase{"OssilaDensitiesOnThePixelsArea", "ossila_export.csv", {}, DefaultFitted, "generated", "",
                   {"S 0.5"}},
        LayoutCase{"FlashTesterTextFile", "flash_tester.txt", {"--T=300"}, DefaultFitted, "generated", "",
                   {"from_file irradiance line 3: Irradiance\t1000 W/m2"}},
        LayoutCase{"GermanLabFile", "german_lab.csv", {}, DefaultFitted, "forward", "",
                   {"T 300", "S 0.5"}},
        LayoutCase{"SourceMeterBufferWithUnitColumns", "sourcemeter_buffer.csv", {}, DefaultFitted, "forward"},
        LayoutCase{"ParameterAnalyserDataValueRows", "analyser_dataname.csv", {}, DefaultFitted, "forward"},
        LayoutCase{"UnitsAfterASlash", "slash_units.csv", {}, DefaultFitted, "generated"},
        LayoutCase{"BadCellsDropped", "bad_cells.csv", {}, DefaultFitted, "forward",
                   "bad_cells.csv: warning: 4 rows are dropped, their voltage or current being blank, NaN, #N/A, "
                   "infinite or an overflow reading (1e30 or more): line 5, 9, 13 and 1 more\n"},
        LayoutCase{"TrailingSummaryLines", "trailing_summary.csv", {}, DefaultFitted, "forward",
                   "trailing_summary.csv: note: the data end at line 27; 3 lines of text after them (line 29, 30, 31) "
                   "are not read\n"},
        LayoutCase{"ReadingsDumpOfFiveColumns", "readings_dump.txt", {}, DefaultFitted, "forward",
                   "readings_dump.txt: note: the file has no header: of its 5 columns, the first is read as the "
                   "voltage in V and the second as the current in A"},
        LayoutCase{"ReadingsDumpColumnsByNumber", "readings_dump.txt", {"--columns=1,2"}, DefaultFitted, "forward"},
        LayoutCase{"DensityWithTheAreaInAComment", "jv_area_header.txt", {}, DefaultFitted, "forward", "",
                   {"from_file S line 2: Area: 0.5 cm2"}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.Name); });

TEST(IvcurveCliFitTest, ATemperatureOfDegreesCelsiusIsWarnedAbout) {
  const Finished fit = RunCli({"--fit", std::string(IVCURVE_CLI_DATA_DIR) + "/quoted_tab.txt", "--T=27"});
  EXPECT_EQ(fit.Status, 0);
  EXPECT_NE(fit.Err.find("quoted_tab.txt: warning: T = 27 K: the temperature is in kelvin"), std::string::npos)
      << fit.Err;
}

// A noisy curve of a cell without shunt: Rsh keeps its value and interval and
// gets a note, in the lines and in JSON alike.
TEST(IvcurveCliFitTest, AnUndeterminedParameterGetsANoteBesideItsValueInLinesAndJson) {
  const std::string file = std::string(IVCURVE_CLI_DATA_DIR) + "/noisy_no_shunt.csv";
  const Finished lines = RunCli({"--fit", file});
  ASSERT_EQ(lines.Status, 0) << lines.Err;
  const std::map<std::string, std::string> report = ReportLines(lines.Out);
  EXPECT_EQ(report.at("Rsh"), "INF");
  EXPECT_EQ(report.at("note"), "Rsh: the shunt current at open circuit is below the noise");
  EXPECT_EQ(report.count("Rsh_ci95"), 1u);
  EXPECT_NE(lines.Out.find("Rsh INF\nnote Rsh: "), std::string::npos) << lines.Out;

  const Finished json = RunCli({"--fit", file, "--format=json"});
  ASSERT_EQ(json.Status, 0) << json.Err;
  EXPECT_EQ(json.Out.substr(0, 41), "{\"S\":0.5,\"Jph\":0.010002762290266264,\"Rs\":");
  EXPECT_NE(json.Out.find("\"Rsh\":null,"), std::string::npos) << json.Out;
  EXPECT_NE(json.Out.find(",\"notes\":{\"Rsh\":\"the shunt current at open circuit is below the noise\"},"
                          "\"current\":\"forward\",\"measured\":{"),
            std::string::npos)
      << json.Out;
}

// RTC France with two diodes: the model and the stop reason in the lines and
// in JSON, the second diode's value lines after Jo, n2 on its bound noted.
TEST(IvcurveCliFitTest, TwoDiodesAreReportedWithTheModelAndTheStopReason) {
  const std::string file = std::string(IVCURVE_FIT_DATA_DIR) + "/rtc_france.csv";
  const Finished lines = RunCli({"--fit", file, "--S=25.52", "--T=306.15", "--diodes=2"});
  ASSERT_EQ(lines.Status, 0) << lines.Err;
  const std::map<std::string, std::string> report = ReportLines(lines.Out);
  EXPECT_EQ(report.at("model"), "two-diode");
  EXPECT_EQ(report.at("stop"), "gain-below-noise");
  EXPECT_EQ(report.at("n2"), "2");
  EXPECT_EQ(report.at("RMSE").substr(0, 10), "0.00073262");
  EXPECT_NE(lines.Out.find("Jo "), std::string::npos);
  EXPECT_LT(lines.Out.find("\nJo "), lines.Out.find("\nn2 2\nnote n2: held at 2 by the range 1 to 2"));

  const Finished json = RunCli({"--fit", file, "--S=25.52", "--T=306.15", "--diodes=2", "--format=json"});
  ASSERT_EQ(json.Status, 0) << json.Err;
  EXPECT_NE(json.Out.find("\"Ns\":1,\"Jo2\":"), std::string::npos) << json.Out;
  EXPECT_NE(json.Out.find(",\"model\":\"two-diode\",\"stop\":\"gain-below-noise\",\"ci95\":{"), std::string::npos)
      << json.Out;
  EXPECT_NE(json.Out.find("\"n2\":[null,null]"), std::string::npos) << json.Out;

  const Finished single = RunCli({"--fit", file, "--S=25.52", "--T=306.15", "--format=json"});
  EXPECT_NE(single.Out.find(",\"model\":\"single-diode\",\"stop\":"), std::string::npos) << single.Out;
  EXPECT_EQ(single.Out.find("Jo2"), std::string::npos) << single.Out;
}

// The fit's thermal voltage n*k*T/q is the curve's: with the CODATA k and q
// the same curve fits with the same n*k/q, the other parameters unchanged.
TEST(IvcurveCliFitTest, TheCodataConstantsScaleTheFittedIdealityByTheirRatio) {
  const std::string file = std::string(IVCURVE_FIT_DATA_DIR) + "/rtc_france.csv";
  const Arguments fit = {"--fit", file, "--S=25.52", "--T=306.15"};
  const Finished tool = RunCli(fit);
  const Finished codata = RunCli(With(fit, {"--constants=codata"}));
  ASSERT_EQ(codata.Status, 0) << codata.Err;
  const std::map<std::string, std::string> a = ReportLines(tool.Out), b = ReportLines(codata.Out);
  // (1.380649e-23/1.602176634e-19)/(1.381e-23/1.602e-19) by mpmath, 17 digits
  EXPECT_NEAR(std::stod(a.at("n")) / std::stod(b.at("n")), 0.99963561809967953, 1e-9);
  for (const char* name : {"Jph", "Rs", "Rsh", "Jo", "RMSE"}) {
    EXPECT_NEAR(std::stod(b.at(name)) / std::stod(a.at(name)), 1, 1e-9) << name;
  }
}

TEST(IvcurveCliFitTest, WeightedFitsSayTheirWeightsAndWeightedError) {
  const std::string file = std::string(IVCURVE_CLI_DATA_DIR) + "/noisy_no_shunt.csv";
  const Finished lines = RunCli({"--fit", file, "--weights=relative"});
  ASSERT_EQ(lines.Status, 0) << lines.Err;
  const std::map<std::string, std::string> report = ReportLines(lines.Out);
  EXPECT_EQ(report.at("weights"), "relative");
  EXPECT_EQ(report.count("RMSE_weighted"), 1u);
  const Finished json = RunCli({"--fit", file, "--weights=log", "--format=json"});
  ASSERT_EQ(json.Status, 0) << json.Err;
  EXPECT_NE(json.Out.find(",\"weights\":\"log\",\"RMSE_weighted\":"), std::string::npos) << json.Out;
}

TEST(IvcurveCliFitTest, HeldParametersAreMarkedAndHaveNoInterval) {
  const std::string file = std::string(IVCURVE_CLI_DATA_DIR) + "/noisy_no_shunt.csv";
  const Finished fit = RunCli({"--fit", file, "--hold=Rsh=inf,n=1.5"});
  ASSERT_EQ(fit.Status, 0) << fit.Err;
  const std::map<std::string, std::string> report = ReportLines(fit.Out);
  EXPECT_EQ(report.at("n"), "1.5");
  EXPECT_NE(fit.Out.find("Rsh INF\nnote Rsh: held at the value given\n"), std::string::npos) << fit.Out;
  EXPECT_NE(fit.Out.find("n 1.5\nnote n: held at the value given\n"), std::string::npos) << fit.Out;
  EXPECT_EQ(report.count("n_ci95") + report.count("Rsh_ci95"), 0u);
  EXPECT_EQ(report.count("Rs_ci95"), 1u);
}

struct BadFitCase {
  const char* Name;
  Arguments Options;  // "FILE" stands for the scratch file
  std::string Content;
  int Status;
  std::string Message;  // a part of standard error
};

void PrintTo(const BadFitCase& c, std::ostream* os) { *os << c.Name; }

class BadFit : public testing::TestWithParam<BadFitCase> {};

TEST_P(BadFit, SaysWhatIsWrongAndPrintsNoReport) {
  const BadFitCase& c = GetParam();
  const ScratchFile file(c.Content);
  Arguments arguments;
  for (const std::string& argument : c.Options) arguments.push_back(argument == "FILE" ? file.Path() : argument);
  const Finished run = RunCli(arguments);
  EXPECT_EQ(run.Status, c.Status);
  EXPECT_EQ(run.Out, "");
  EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFit,
    testing::Values(
        BadFitCase{"NoSuchFile", {"--fit=/nonexistent/curve.csv"}, "", 1,
                   "cannot read '/nonexistent/curve.csv': No such file or directory"},
        BadFitCase{"NotANumber", {"--fit", "FILE"}, "V,I\n0,-1\n0.1,-1\nx,-1\n0.3,-1\n", 1,
                   "line 4: 'x' in column V is not a finite number"},
        BadFitCase{"MissingCurrentColumn", {"--fit", "FILE"}, "V,A\n0,1\n", 1, "no current column"},
        BadFitCase{"WrongFieldCount", {"--fit", "FILE"}, "V,I\n0,-1,7\n", 1, "line 2: "},
        BadFitCase{"TooFewVoltages", {"--fit", "FILE"}, "V,I\n0,-1\n0.1,-1\n0.2,-0.9\n0.2,-0.9\n", 1, "5"},
        BadFitCase{"EmptyFile", {"--fit", "FILE"}, "", 1, ""},
        BadFitCase{"WithBatch", {"--fit", "FILE", "--batch=-"}, "", 2, "--batch cannot be used with --fit"},
        BadFitCase{"CsvFormat", {"--fit", "FILE", "--format=csv"}, "", 2, "--fit cannot be used with --format=csv"},
        BadFitCase{"ColumnsWithoutFit", {"--columns=V,I"}, "", 2, "--columns needs --fit or --measured"},
        BadFitCase{"OneColumnName", {"--fit", "FILE", "--columns=V"}, "", 2,
                   "--columns takes the voltage and the current column's names or numbers, V_NAME,I_NAME or 1,2, "
                   "not 'V'"},
        BadFitCase{"HoldUnknownName", {"--fit", "FILE", "--hold=n=1,Rp=3"}, "", 2,
                   "--hold takes NAME=NUMBER pairs of Jph, Rs, Rsh, n, Jo, n2, Jo2, separated by commas, not 'Rp=3'"},
        BadFitCase{"HoldTwice", {"--fit", "FILE", "--hold=n=1,n=2"}, "", 2, "--hold holds n twice"},
        BadFitCase{"HoldWithoutFit", {"--hold=n=1"}, "", 2, "--hold needs --fit"},
        BadFitCase{"WithSamples", {"--fit", "FILE", "--samples"}, "", 2, "--samples cannot be used with --fit"},
        BadFitCase{"WithASecondDiode", {"--fit", "FILE", "--Jo2=1e-8"}, "", 2, "--Jo2 cannot be used with --fit"},
        BadFitCase{"WithBreakdown", {"--fit", "FILE", "--mbr=3"}, "", 2, "--mbr cannot be used with --fit"},
        BadFitCase{"ConventionWithoutFit", {"--measured-current=generated"}, "", 2,
                   "--measured-current needs --fit or --measured"},
        BadFitCase{"UnknownConvention", {"--fit", "FILE", "--measured-current=up"}, "", 2,
                   "--measured-current takes auto, forward or generated, not 'up'"},
        BadFitCase{"UnknownWeights", {"--fit", "FILE", "--weights=square"}, "", 2,
                   "--weights takes absolute, relative or log, not 'square'"},
        BadFitCase{"WeightsWithoutFit", {"--weights=log"}, "", 2, "--weights needs --fit"},
        BadFitCase{"MeasuredNegativeArea", {"--measured", "FILE", "--S=-1"}, "V,J (mA/cm2)\n0,-10\n0.1,-9\n", 2,
                   "--S takes the measured cell's area, a positive number of cm2, not '-1'"},
        BadFitCase{"FitZeroArea", {"--fit", "FILE", "--S=0"}, "V,I\n0,-1\n0.1,-0.9\n", 2,
                   "--S takes the measured cell's area, a positive number of cm2, not '0'"},
        BadFitCase{"MeasuredNegativeTemperature", {"--measured", "FILE", "--T=-5"}, "V,I\n0,-1\n0.1,-0.9\n", 2,
                   "--T takes the measured cell's temperature, a positive number of K, not '-5'"},
        BadFitCase{"ThreeDiodes", {"--fit", "FILE", "--diodes=3"}, "", 2, "--diodes takes 1 or 2, not '3'"},
        BadFitCase{"ZeroCurrentUnderLogWeights", {"--fit", "FILE", "--weights=log"},
                   "V,I\n0.1,1e-9\n0.2,0\n0.3,1e-7\n0.4,1e-6\n0.5,1e-5\n0.6,1e-4\n", 1,
                   "the point 2 (0.2 V, 0 A) has no current, which log weights cannot scale"}),
    [](const testing::TestParamInfo<BadFitCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ivcurve
