#include "io/measured_curve_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/expect_error.h"

namespace ivcurve {
namespace {

std::vector<double> Voltages(const MeasuredFile& file) {
  std::vector<double> v;
  for (const SweepSample& p : file.Scans.front().Points) v.push_back(p.V);
  return v;
}

std::vector<double> Currents(const MeasuredFile& file) {
  std::vector<double> i;
  for (const SweepSample& p : file.Scans.front().Points) i.push_back(p.I);
  return i;
}

// One text per layout; each holds the points (0 V, -0.5 A) and (0.25 V, 0.125 A).
struct Layout {
  const char* Name;
  const char* Text;
  std::optional<double> S = 0.5;  // cm2, the area given
};

class ReadsLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(ReadsLayout, IntoVoltsAndAmperes) {
  MeasuredFileRequest request;
  request.S = GetParam().S;
  const MeasuredFile file = ReadMeasuredFile(GetParam().Text, request);
  EXPECT_EQ(Voltages(file), (std::vector<double>{0, 0.25}));
  EXPECT_EQ(Currents(file), (std::vector<double>{-0.5, 0.125}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadsLayout,
    ::testing::Values(
        Layout{"Plain", "V,I\n0,-0.5\n0.25,0.125\n"},
        Layout{"NamesAndUnitsInAnyCase", "Voltage (V),Current (A)\n0,-0.5\n0.25,0.125\n"},
        Layout{"ColumnsInAnyOrderBesideOthers", "\xEF\xBB\xBF" "time, i ,note,v\r\n1, -0.5 ,a, 0\r\n\r\n2,0.125,b,0.25\r\n"},
        Layout{"QuotedAndTabs", "\"V\"\t\"I\"\n\"0\"\t\"-0.5\"\n0.25\t0.125\n"},
        Layout{"CommentLinesOnTop", "# Keithley 2400\n% sweep 1\n// lit\n\nU,Imeas\n0,-0.5\n0.25,0.125\n"},
        Layout{"NoHeader", "0,-0.5\n0.25,0.125\n"},
        Layout{"SemicolonsDecimalCommasMilliunits", "Spannung [mV];I [mA]\n0;-500\n250;125,0\n"},
        Layout{"RunsOfBlanks", "  Vmeas   Imeas  \n 0   -5E-1\n\n0.25 \t 0.125\n"},
        Layout{"DensityTimesArea", "V,J (mA/cm2)\n0,-1000\n0.25,250\n"},
        Layout{"MicroSign", "V;I (\xC2\xB5" "A)\n0;-500000\n0,25;125000\n"},
        Layout{"Latin1FromAWesternWindows",
               "Fl\xE4" "che: 0,5 cm\xB2\nSpannung (V);J (\xB5" "A/cm\xB2)\n0;-1000000\n0,25;250000\n", std::nullopt},
        Layout{"PreambleWithoutCommentMarks", "Sample: A3\nOperator: jk\nArea (cm2),0.09\n\nVoltage (V),Current (A)\n0,-0.5\n0.25,0.125\n"},
        Layout{"UnitsAfterASlash", "U/V;I/mA\n0;-500\n0,25;125\n"},
        Layout{"SourceMeterBufferWithUnitColumns",
               "Index,Reading,Unit,Source Value,Source Unit\n1,-0.5,Amp DC,0,Volt DC\n2,0.125,Amp DC,0.25,Volt DC\n"},
        Layout{"SourcedCurrentMeasuredVoltage",
               "Reading,Unit,Source Value,Source Unit\n0,Volt DC,-500,mA\n0.25,Volt DC,125,mA\n"},
        Layout{"ParameterAnalyserRowPrefixes",
               "SetupTitle, I/V Sweep\nPrimitiveTest, I/V\nDataName, V1, I1\nDataValue, 0, -0.5\nDataValue, 0.25, 0.125\n"},
        Layout{"ChannelNumbers", "Time,Voltage_1,Current_1\n1,0,-0.5\n2,0.25,0.125\n"},
        Layout{"CommentsAmongTheData", "V,I\n0,-0.5\n# lamp flickered\n% ok\n0.25,0.125\n"},
        Layout{"CarriageReturnsAlone", "V,I\r0,-0.5\r0.25,0.125\r"},
        Layout{"DensityByTheFilesArea", "# Area: 50 mm2\nV,J (mA/cm2)\n0,-1000\n0.25,250\n", std::nullopt},
        Layout{"DensityByTheAreaGivenOverTheFiles", "Area;7\nV;J (mA/cm2)\n0;-1000\n0,25;250\n"}),
    [](const ::testing::TestParamInfo<Layout>& info) { return info.param.Name; });

TEST(ReadMeasuredFile, ColumnsPickedByNameWhereTheHeaderIsAmbiguous) {
  const std::string text = "Vset,Vmeas (mV),Imeas,I (mA)\n1,0,9,-500\n2,250,9,125\n";
  EXPECT_ERROR(ReadMeasuredFile(text), EMeasuredCurveError,
               "line 1: the header names 2 current columns that it recognises among 'Vset', 'Vmeas (mV)', 'Imeas', "
               "'I (mA)'; pick them with --columns=V_NAME,I_NAME or --columns=1,2");
  MeasuredFileRequest request;
  request.Columns = ColumnChoice{"vmeas", "I (mA)"};
  const MeasuredFile file = ReadMeasuredFile(text, request);
  EXPECT_EQ(Voltages(file), (std::vector<double>{0, 0.25}));
  EXPECT_EQ(Currents(file), (std::vector<double>{-0.5, 0.125}));
}

// One column taken for both would fit the line I = V, which no cell is.
TEST(ReadMeasuredFile, RefusesOneColumnPickedForTheVoltageAndTheCurrent) {
  const std::string text = "Time,Voltage (V),Current (A)\n1,0,-0.5\n2,0.25,0.125\n";
  const ColumnChoice choices[] = {{"2", "2"}, {"Voltage", "voltage (V)"}, {"Voltage", "2"}};
  for (const ColumnChoice& choice : choices) {
    MeasuredFileRequest request;
    request.Columns = choice;
    EXPECT_ERROR(ReadMeasuredFile(text, request), EMeasuredCurveError,
                 "line 1: --columns names column 2 for both the voltage and the current; give two "
                 "columns, as in --columns=V_NAME,I_NAME or --columns=1,2");
  }
  MeasuredFileRequest request;
  request.Columns = ColumnChoice{"2", "2"};
  EXPECT_ERROR(ReadMeasuredFile("1,0,-0.5\n2,0.25,0.125\n", request), EMeasuredCurveError,
               "line 1: --columns names column 2 for both the voltage and the current; give two columns, as in "
               "--columns=V_NAME,I_NAME or --columns=1,2");
}

TEST(ReadMeasuredFile, SamplesOfTheToolReadBackExactly) {
  // As --samples writes them: 17 significant digits.
  const std::string text = "V,I\n-0.20000000000000001,-0.0050000000000000001\n0.5,-0.004988285964107342\n";
  EXPECT_EQ(Voltages(ReadMeasuredFile(text)), (std::vector<double>{-0.2, 0.5}));
  EXPECT_EQ(Currents(ReadMeasuredFile(text))[1], -4.9882859641073420e-3);
}

struct BadFile {
  const char* Text;
  const char* Message;
};

class ReadMeasuredFileRejects : public ::testing::TestWithParam<BadFile> {};

TEST_P(ReadMeasuredFileRejects, NamingTheLine) {
  EXPECT_ERROR(ReadMeasuredFile(GetParam().Text), EMeasuredCurveError, GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadMeasuredFileRejects,
    ::testing::Values(
        BadFile{"", "line 1: the file holds no curve; it needs a voltage column V and a current column I"},
        BadFile{"# only a comment\n  \n", "line 1: the file holds no curve; it needs a voltage column V and a current column I"},
        BadFile{"\nX,I\n0,1\n",
                "line 2: the header names no voltage column that it recognises among 'X', 'I'; pick them with "
                "--columns=V_NAME,I_NAME or --columns=1,2"},
        BadFile{"V,Power\n0,1\n",
                "line 1: the header names no current column that it recognises among 'V', 'Power'; pick them with "
                "--columns=V_NAME,I_NAME or --columns=1,2"},
        BadFile{"V,I (kA)\n0,1\n",
                "line 1: column 'I (kA)' gives its current in 'kA', which is no unit read here (V, mV; A, mA, uA, nA; "
                "A/cm2, mA/cm2, uA/cm2)"},
        BadFile{"V,J\n0,1\n",
                "line 1: column 'J' holds a current density, which needs the cell area to become a current: give it "
                "as S (--S=AREA in cm2) or in a line above the header, as in 'Area: 0.09 cm2'"},
        BadFile{"0.1,-0.5,2\n0.2,-0.4,2\n1e5,7,2\n",
                "line 3: the file has no header, and its first two columns, '1e5' and '7', do not look like a "
                "voltage in V and a current in A; a header line or --columns=N,M names the columns"},
        BadFile{"Reading,Unit,Source Value,Source Unit\n0.1,Ohm,0,Volt DC\n",
                "line 1: column 'Unit' gives 'Ohm' as the unit of 'Reading', which is no unit read here (V, mV; A, "
                "mA, uA, nA; A/cm2, mA/cm2, uA/cm2)"},
        BadFile{"V,I\n0,-1\nFF,0.78\n0.2,-0.8\n", "line 3: 'FF' in column V is not a finite number"},
        BadFile{"V,I\n0,-1\nVoc=0.61\n0.2,-0.8\n", "line 3: 1 field where the header has 2"},
        BadFile{"V,I\n0,-1\n0.1,-0.9\n0.2\n", "line 4: 1 field where the header has 2"},
        BadFile{"V,I\n0,-1\n0,5,-0.9\n", "line 3: 3 fields where the header has 2"},
        BadFile{"V;I\n0;-1\n0,1;abc\n", "line 3: 'abc' in column I is not a finite number"},
        BadFile{"V,I\n0,-1\n0x1p-3,0\n0.2,-0.8\n", "line 3: '0x1p-3' in column V is not a finite number"},
        BadFile{"V,I\n0,-1\n0.5,5e\n", "line 3: '5e' in column I is not a finite number"},
        BadFile{"\"V\",\"I\"\n\"0,0\",\"-0,005\"\n\"0,1\",\"-0,0049\"\n",
                "line 2: '0,0' in column V is not a finite number: in a file whose fields commas separate, a decimal "
                "comma cannot be told from a thousands separator; save it with semicolons between the fields, or "
                "with decimal points"},
        BadFile{"V,I\n0,\"-1,5\"\n", "line 2: '-1,5' in column I is not a finite number: in a file whose fields "
                "commas separate, a decimal comma cannot be told from a thousands separator; save it with semicolons "
                "between the fields, or with decimal points"},
        BadFile{"V,I\nabc,def\nghi,jkl\n", "line 2: 'abc' in column V is not a finite number"},
        BadFile{"V,I\n0,-1\n\"0.1,0\n", "line 3: the quoted field that starts on line 3 has no closing quote"},
        BadFile{"\"V,I\n0,-1\n", "line 1: the quoted field that starts on line 1 has no closing quote"}));

// UTF-16 text, as spreadsheets' "Unicode text" writes it, and binary files:
// their NUL bytes say so, before any column is looked for.
TEST(ReadMeasuredFile, RefusesUtf16AndBinaryFilesSayingHowToSaveThem) {
  using namespace std::string_view_literals;
  const std::string utf16 =
      "line 1: the file holds NUL bytes, so it is UTF-16 text or binary, not the UTF-8 or ASCII text read here; "
      "save it as UTF-8 text (a spreadsheet's \"CSV UTF-8\")";
  const std::string_view texts[] = {"\xFF\xFEV\0,\0I\0\n\0"sv, "\xFE\xFF\0V\0,\0I\0\n"sv, "V\0,\0I\0\n\0"sv};
  for (const std::string_view text : texts) EXPECT_ERROR(ReadMeasuredFile(text), EMeasuredCurveError, utf16);
  EXPECT_ERROR(ReadMeasuredFile("V,I\n0,-1\n0.1\0,-0.9\n"sv), EMeasuredCurveError,
               "line 3: the file holds NUL bytes, so it is UTF-16 text or binary, not the UTF-8 or ASCII text read "
               "here; save it as UTF-8 text (a spreadsheet's \"CSV UTF-8\")");
}

// Missing readings, as spreadsheets and source-meters write them, and the
// summary after the data: the points stay, the rest is counted and named.
TEST(ReadMeasuredFile, DropsMissingReadingsWithOneWarningAndEndsTheDataAtTrailingText) {
  const MeasuredFile file = ReadMeasuredFile(
      "V,I\n0,-0.5\n,1\n0.1,NaN\n0.15, #N/A \n0.2,9.91E+37\n-inf,1\n0.22,1e999\n0.25,0.125\n\nVoc=0.61\nFF,0.78\n");
  EXPECT_EQ(Voltages(file), (std::vector<double>{0, 0.25}));
  EXPECT_EQ(file.Warnings, (std::vector<std::string>{
                               "6 rows are dropped, their voltage or current being blank, NaN, #N/A, infinite or an "
                               "overflow reading (1e30 or more): line 3, 4, 5 and 3 more"}));
  EXPECT_EQ(file.Notes, (std::vector<std::string>{"the data end at line 9; 2 lines of text after them (line 11, 12) "
                                                  "are not read"}));
  EXPECT_EQ(file.LastLine, 9);
}

TEST(ReadMeasuredFile, NumbersAsTheFitTakesThem) {
  const MeasuredFile file = ReadMeasuredFile("V,I\n+0.5,4.9406564584124654e-324\n1e-400,-2.5E+2\n");
  EXPECT_EQ(Voltages(file), (std::vector<double>{0.5, 0}));
  EXPECT_EQ(Currents(file), (std::vector<double>{4.9406564584124654e-324, -250}));
}

TEST(ReadMeasuredFile, KeepsTheMetadataAboveTheHeader) {
  const MeasuredFile file = ReadMeasuredFile(
      "Sample: A3\nArea (cm2),0.09\nTemperature;25\n# Irradiance: 100 mW/cm2\nArea: 7 cm2\nV,I\n0,-1\n");
  ASSERT_TRUE(file.Metadata.Area && file.Metadata.Temperature && file.Metadata.Irradiance);
  EXPECT_EQ(file.Metadata.Area->Value, 0.09);
  EXPECT_EQ(file.Metadata.Area->Line, 2);
  EXPECT_EQ(file.Metadata.Area->Text, "Area (cm2),0.09");
  EXPECT_EQ(file.Metadata.Temperature->Value, 298.15);
  EXPECT_EQ(file.Metadata.Irradiance->Value, 1000);
  EXPECT_FALSE(file.AreaFromFile);
}

TEST(ReadMeasuredFile, AFileWithoutAHeaderOfMoreColumnsGivesItsFirstTwoAndSaysSo) {
  const MeasuredFile file = ReadMeasuredFile("0 -0.5 1.0e6 0.01 0\n0.25 0.125 2.0 0.02 0\n");
  EXPECT_EQ(Voltages(file), (std::vector<double>{0, 0.25}));
  EXPECT_EQ(Currents(file), (std::vector<double>{-0.5, 0.125}));
  EXPECT_EQ(file.Notes, (std::vector<std::string>{
                            "the file has no header: of its 5 columns, the first is read as the voltage in V and "
                            "the second as the current in A; a header line or --columns=N,M names others"}));
  MeasuredFileRequest request;
  request.Columns = ColumnChoice{"2", "4"};
  EXPECT_EQ(Voltages(ReadMeasuredFile("0 -0.5 1.0e6 0.01 0\n0.25 0.125 2.0 0.02 0\n", request)),
            (std::vector<double>{-0.5, 0.125}));
  request.Columns = ColumnChoice{"2", "6"};
  EXPECT_ERROR(ReadMeasuredFile("0 -0.5 1.0e6 0.01 0\n", request), EMeasuredCurveError,
               "line 1: --columns names column 6, and the file has 5 columns");
}

TEST(ReadMeasuredFile, AScanColumnSplitsTheRowsInTheOrderTheScansFirstAppear) {
  const std::string text = "Scan;V;I\nreverse;0,25;0,125\nreverse;0;-0,5\nforward;0;-0,4\nforward;0,25;0,1\n";
  for (const std::optional<std::string>& by : {std::optional<std::string>(), std::optional<std::string>("scan")}) {
    MeasuredFileRequest request;
    request.By = by;
    const MeasuredFile file = ReadMeasuredFile(text, request);
    ASSERT_EQ(file.Scans.size(), 2u);
    EXPECT_EQ(file.Scans[0].Name, "reverse");
    EXPECT_EQ(file.Scans[1].Name, "forward");
    EXPECT_EQ(file.Scans[1].Points.back().I, 0.1);
  }
  MeasuredFileRequest request;
  request.By = "Sweep";
  EXPECT_ERROR(ReadMeasuredFile(text, request), EMeasuredCurveError,
               "line 1: the header names no column 'Sweep' (--by) among 'Scan', 'V', 'I'");
}

// The advice names the options of the front end that asks, and counts the
// columns as it does: the command line from 1, Python from 0.
struct FrontEndAdvice {
  const char* Name;
  std::string Text;
  std::optional<ColumnChoice> CommandLineColumns;
  std::optional<ColumnChoice> PythonColumns;
  std::optional<std::string> By;
  const char* CommandLineMessage;
  const char* PythonMessage;
};

std::string ManyScans() {
  std::string text = "Scan,V,I\n";
  for (std::size_t scan = 0; scan <= MaxMeasuredScans; ++scan) text += std::to_string(scan) + ",0,-0.5\n";
  return text;
}

class ReadMeasuredFileAdvises : public ::testing::TestWithParam<FrontEndAdvice> {};

TEST_P(ReadMeasuredFileAdvises, InTheWordsOfEachFrontEnd) {
  const FrontEndAdvice& advice = GetParam();
  MeasuredFileRequest commandLine;
  commandLine.Columns = advice.CommandLineColumns;
  commandLine.By = advice.By;
  EXPECT_ERROR(ReadMeasuredFile(advice.Text, commandLine), EMeasuredCurveError, advice.CommandLineMessage);
  MeasuredFileRequest python = commandLine;
  python.FrontEnd = RequestFrontEnd::Python;
  python.Columns = advice.PythonColumns;
  EXPECT_ERROR(ReadMeasuredFile(advice.Text, python), EMeasuredCurveError, advice.PythonMessage);
}

const std::string HeaderlessFive = "0 -0.5 1.0e6 0.01 0\n0.25 0.125 2.0 0.02 0\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ReadMeasuredFileAdvises,
    ::testing::Values(
        FrontEndAdvice{"UnrecognisedHeader", "X,I\n0,1\n", std::nullopt, std::nullopt, std::nullopt,
                       "line 1: the header names no voltage column that it recognises among 'X', 'I'; pick them "
                       "with --columns=V_NAME,I_NAME or --columns=1,2",
                       "line 1: the header names no voltage column that it recognises among 'X', 'I'; pick them "
                       "with columns=('V_NAME', 'I_NAME') or columns=(0, 1)"},
        // Column 5 of five for Python, one past the last for the command line.
        FrontEndAdvice{"ColumnPastTheLast", HeaderlessFive, ColumnChoice{"1", "6"}, ColumnChoice{"0", "5"},
                       std::nullopt, "line 1: --columns names column 6, and the file has 5 columns",
                       "line 1: columns= names column 5, and the file has 5 columns, counted from 0"},
        FrontEndAdvice{"OneColumnForBoth", HeaderlessFive, ColumnChoice{"2", "2"}, ColumnChoice{"1", "1"},
                       std::nullopt,
                       "line 1: --columns names column 2 for both the voltage and the current; give two columns, "
                       "as in --columns=V_NAME,I_NAME or --columns=1,2",
                       "line 1: columns= names column 1 for both the voltage and the current; give two columns, "
                       "as in columns=('V_NAME', 'I_NAME') or columns=(0, 1)"},
        FrontEndAdvice{"UnknownColumnName", "V,I\n0,1\n", ColumnChoice{"Volt", "I"}, ColumnChoice{"Volt", "I"},
                       std::nullopt, "line 1: the header names no column 'Volt' (--columns) among 'V', 'I'",
                       "line 1: the header names no column 'Volt' (columns=) among 'V', 'I'"},
        FrontEndAdvice{"UnknownScanColumn", "V,I\n0,1\n", std::nullopt, std::nullopt, "Sweep",
                       "line 1: the header names no column 'Sweep' (--by) among 'V', 'I'",
                       "line 1: the header names no column 'Sweep' (by=) among 'V', 'I'"},
        FrontEndAdvice{"TooManyScans", ManyScans(), std::nullopt, std::nullopt, std::nullopt,
                       "line 1002: column 'Scan' holds more than 1000 different values, more scans than a file "
                       "holds; --by names the column of scans",
                       "line 1002: column 'Scan' holds more than 1000 different values, more scans than a file "
                       "holds; by= names the column of scans"},
        FrontEndAdvice{"DensityWithoutArea", "V,J\n0,1\n", std::nullopt, std::nullopt, std::nullopt,
                       "line 1: column 'J' holds a current density, which needs the cell area to become a current: "
                       "give it as S (--S=AREA in cm2) or in a line above the header, as in 'Area: 0.09 cm2'",
                       "line 1: column 'J' holds a current density, which needs the cell area to become a current: "
                       "give it as S (S=AREA in cm2) or in a line above the header, as in 'Area: 0.09 cm2'"},
        FrontEndAdvice{"HeaderlessColumnsThatAreNoCurve", "0.1,-0.5,2\n0.2,-0.4,2\n1e5,7,2\n", std::nullopt,
                       std::nullopt, std::nullopt,
                       "line 3: the file has no header, and its first two columns, '1e5' and '7', do not look like "
                       "a voltage in V and a current in A; a header line or --columns=N,M names the columns",
                       "line 3: the file has no header, and its first two columns, '1e5' and '7', do not look like "
                       "a voltage in V and a current in A; a header line or columns=(N, M) names the columns"}),
    [](const ::testing::TestParamInfo<FrontEndAdvice>& info) { return info.param.Name; });

TEST(ReadMeasuredFile, TheNoteOfAFileWithoutAHeaderNamesTheFrontEndsOption) {
  MeasuredFileRequest python;
  python.FrontEnd = RequestFrontEnd::Python;
  EXPECT_EQ(ReadMeasuredFile(HeaderlessFive, python).Notes,
            (std::vector<std::string>{"the file has no header: of its 5 columns, the first is read as the voltage "
                                      "in V and the second as the current in A; a header line or columns=(N, M) "
                                      "names others"}));
  // Python's column 1 is the command line's column 2.
  python.Columns = ColumnChoice{"1", "3"};
  EXPECT_EQ(Voltages(ReadMeasuredFile(HeaderlessFive, python)), (std::vector<double>{-0.5, 0.125}));
  EXPECT_EQ(Currents(ReadMeasuredFile(HeaderlessFive, python)), (std::vector<double>{0.01, 0.02}));
}

// A stream that repeats its text for ever, as a device or an endless pipe does.
class EndlessText : public std::streambuf {
 public:
  explicit EndlessText(std::string text) : text_(std::move(text)) {}

 protected:
  int_type underflow() override {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
    return traits_type::to_int_type(text_.front());
  }

 private:
  std::string text_;
};

TEST(ReadMeasuredFile, AnEndlessStreamEndsWithTheLimitItPasses) {
  EndlessText zeros(std::string(4096, '\0'));
  EXPECT_ERROR(ReadMeasuredFile(zeros), EMeasuredCurveError,
               "line 1 is longer than 65536 bytes: no header or row of a measured curve is "
               "that long");
  EndlessText blankLines("\n\n\n\n");
  EXPECT_ERROR(ReadMeasuredFile(blankLines), EMeasuredCurveError,
               "line 25000001: the file has more than 25000000 lines, more than a measured curve holds");
  EndlessText points("1,1\n");
  EXPECT_ERROR(ReadMeasuredFile(points), EMeasuredCurveError,
               "line 10000001: the file holds more than 10000000 points, the most a measured curve may have; take "
               "every n-th point or split the file");
}

TEST(ReadMeasuredFile, AHeaderOfAHundredThousandColumnsIsTooLong) {
  std::string header = "V,I";
  for (int i = 0; i < 100000; ++i) header += ",x";
  EXPECT_ERROR(ReadMeasuredFile(header + "\n0,1\n"), EMeasuredCurveError,
               "line 1 is longer than 65536 bytes: no header or row of a measured curve is "
               "that long");
}

}  // namespace
}  // namespace ivcurve
