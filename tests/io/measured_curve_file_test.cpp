#include "io/measured_curve_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expect_error.h"

namespace ivcurve {
namespace {

std::vector<double> Voltages(const MeasuredFile& file) {
  std::vector<double> v;
  for (const SweepSample& p : file.Points) v.push_back(p.V);
  return v;
}

std::vector<double> Currents(const MeasuredFile& file) {
  std::vector<double> i;
  for (const SweepSample& p : file.Points) i.push_back(p.I);
  return i;
}

// One text per layout; each holds the points (0 V, -0.5 A) and (0.25 V, 0.125 A).
struct Layout {
  const char* Name;
  const char* Text;
};

class ReadsLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(ReadsLayout, IntoVoltsAndAmperes) {
  MeasuredFileRequest request;
  request.S = 0.5;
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
        Layout{"MicroSign", "V;I (\xC2\xB5" "A)\n0;-500000\n0,25;125000\n"}),
    [](const ::testing::TestParamInfo<Layout>& info) { return info.param.Name; });

TEST(ReadMeasuredFile, ColumnsPickedByNameWhereTheHeaderIsAmbiguous) {
  const std::string text = "Vset,Vmeas (mV),Imeas,I (mA)\n1,0,9,-500\n2,250,9,125\n";
  EXPECT_ERROR(ReadMeasuredFile(text), EMeasuredCurveError,
               "line 1: the header names 2 current columns that it recognises among 'Vset', 'Vmeas (mV)', 'Imeas', "
               "'I (mA)'; pick them with --columns=V_NAME,I_NAME");
  MeasuredFileRequest request;
  request.Columns = ColumnChoice{"vmeas", "I (mA)"};
  const MeasuredFile file = ReadMeasuredFile(text, request);
  EXPECT_EQ(Voltages(file), (std::vector<double>{0, 0.25}));
  EXPECT_EQ(Currents(file), (std::vector<double>{-0.5, 0.125}));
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
                "--columns=V_NAME,I_NAME"},
        BadFile{"V,Power\n0,1\n",
                "line 1: the header names no current column that it recognises among 'V', 'Power'; pick them with "
                "--columns=V_NAME,I_NAME"},
        BadFile{"V,I (kA)\n0,1\n",
                "line 1: column 'I (kA)' gives its current in 'kA', which is no unit read here (V, mV; A, mA, uA, nA; "
                "A/cm2, mA/cm2, uA/cm2)"},
        BadFile{"V,J\n0,1\n",
                "line 1: column 'J' holds a current density, which needs the cell area S to become a current"},
        BadFile{"0,1,2\n", "line 1: the file has no header and 3 columns; without a header it needs two, V and I, "
                           "or a header line naming them"},
        BadFile{"V,I\n0,-1\n0.1,-0.9\n0.2\n", "line 4: 1 field where the header has 2"},
        BadFile{"V,I\n0,-1\n0,5,-0.9\n", "line 3: 3 fields where the header has 2"},
        BadFile{"V;I\n0;-1\n0,1;abc\n", "line 3: 'abc' in column I is not a finite number"},
        BadFile{"V,I\n0,-1\n,-0.9\n", "line 3: '' in column V is not a finite number"},
        BadFile{"V,I\n0,-1\n0.1,inf\n", "line 3: 'inf' in column I is not a finite number"},
        BadFile{"V,I\n0,-1\n1e999,0\n", "line 3: '1e999' in column V is not a finite number"},
        BadFile{"V,I\n0,-1\n\"0.1,0\n", "line 3: the quoted field that starts on line 3 has no closing quote"}));

}  // namespace
}  // namespace ivcurve
