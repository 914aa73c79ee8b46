#include "io/output_record.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace ivcurve {
namespace {

const OutputRecord Mixed = {
    {"Rs", std::string("1,5")},
    {"Pmax", 0.5 / 3},
    {"evaluations", std::int64_t{2390}},
    {"Voc", std::numeric_limits<double>::infinity()},
    {"error", OutputValue()},
};

TEST(OutputRecordTest, CsvLineTakesTheNumberStyleAndQuotesWhatNeedsIt) {
  std::string fieldStyle;
  AppendCsvLine(fieldStyle, Mixed, {false, ','});
  EXPECT_EQ(fieldStyle, "\"1,5\",\"0,166666666666667\",2390,INF,\n");
  std::string roundTrip;
  AppendCsvLine(roundTrip, Mixed, {true, ','});
  EXPECT_EQ(roundTrip, "\"1,5\",0.16666666666666666,2390,inf,\n");
}

TEST(OutputRecordTest, JsonLineIsOneObjectWithTheNamesInOrder) {
  std::string json;
  AppendJsonLine(json, Mixed);
  EXPECT_EQ(json, "{\"Rs\":\"1,5\",\"Pmax\":0.16666666666666666,\"evaluations\":2390,\"Voc\":null,\"error\":null}\n");
}

TEST(OutputRecordTest, CsvHeaderQuotesOnlyWhatNeedsIt) {
  std::string header;
  AppendCsvHeader(header, {"Rs", "a,b", "error"});
  EXPECT_EQ(header, "Rs,\"a,b\",error\n");
}

}  // namespace
}  // namespace ivcurve
