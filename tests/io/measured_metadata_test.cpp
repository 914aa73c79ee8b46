#include "io/measured_metadata.h"

#include <gtest/gtest.h>

#include <optional>

namespace ivcurve {
namespace {

enum class Read { Area, Temperature, Irradiance, Nothing };

struct MetadataCase {
  const char* Line;
  Read What;
  double Value;  // cm2, K or W/m2
};

class ReadsMetadataLine : public ::testing::TestWithParam<MetadataCase> {};

TEST_P(ReadsMetadataLine, InTheToolsUnits) {
  MeasuredMetadata metadata;
  ReadMetadataLine(GetParam().Line, 4, metadata);
  const std::optional<MetadataValue>* slots[] = {&metadata.Area, &metadata.Temperature, &metadata.Irradiance};
  for (int k = 0; k < 3; ++k) {
    const std::optional<MetadataValue>& slot = *slots[k];
    if (static_cast<int>(GetParam().What) != k) {
      EXPECT_FALSE(slot.has_value()) << k;
      continue;
    }
    ASSERT_TRUE(slot.has_value());
    EXPECT_DOUBLE_EQ(slot->Value, GetParam().Value);
    EXPECT_EQ(slot->Line, 4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadsMetadataLine,
    ::testing::Values(MetadataCase{"Area (cm2),0.09", Read::Area, 0.09}, MetadataCase{"Area: 0.09 cm2", Read::Area, 0.09},
                      MetadataCase{"Cell area = 9 mm2", Read::Area, 0.09},
                      MetadataCase{"Active Area;0,09;cm\xC2\xB2", Read::Area, 0.09},
                      MetadataCase{"Fl\xC3\xA4" "che;0,09", Read::Area, 0.09}, MetadataCase{"Area\t1e-5 m2", Read::Area, 0.1},
                      MetadataCase{"Temperature;25", Read::Temperature, 298.15},
                      MetadataCase{"Temp: 300", Read::Temperature, 300},
                      MetadataCase{"Temperature (K),298", Read::Temperature, 298},
                      MetadataCase{"Cell temperature: 25 degC", Read::Temperature, 298.15},
                      MetadataCase{"Irradiance;1000", Read::Irradiance, 1000},
                      MetadataCase{"Intensity: 100 mW/cm2", Read::Irradiance, 1000},
                      MetadataCase{"Illumination = 0.5 suns", Read::Irradiance, 500},
                      MetadataCase{"Sample: A3", Read::Nothing, 0}, MetadataCase{"Area: large", Read::Nothing, 0},
                      MetadataCase{"Area: 0.09 acres", Read::Nothing, 0}, MetadataCase{"Area: -1 cm2", Read::Nothing, 0},
                      MetadataCase{"Temperature: -300 degC", Read::Nothing, 0}));

TEST(ReadMetadataLine, TheFirstLineThatGivesAValueKeepsIt) {
  MeasuredMetadata metadata;
  ReadMetadataLine("Area: 0.09 cm2", 2, metadata);
  ReadMetadataLine("Area: 1 cm2", 3, metadata);
  ASSERT_TRUE(metadata.Area.has_value());
  EXPECT_EQ(metadata.Area->Value, 0.09);
  EXPECT_EQ(metadata.Area->Text, "Area: 0.09 cm2");
}

}  // namespace
}  // namespace ivcurve
