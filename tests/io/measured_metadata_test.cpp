/*
 * Feeds single metadata lines to ReadMetadataLine and checks which of the three optional slots of
 * MeasuredMetadata it fills. Values come out in cm2, K and W/m2, whatever unit the line names,
 * together with the line number passed in and the line's text in UTF-8. The table gives each line
 * a fresh MeasuredMetadata; two of the later tests pass one object through several calls, because
 * lines add up in it and a filled slot keeps its first value.
 */
#include "io/measured_metadata.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>

namespace ivcurve {
namespace {

// The first three stand in the order of slots[] in the test below, which compares them by number,
// so both must change together. Nothing is 3, which no index reaches, so for it all three slots
// must stay empty.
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

// The unit converts the value: 9 mm2 / 100 = 0.09 cm2, 1e-5 m2 * 1e4 = 0.1 cm2, 25 degC + 273.15 =
// 298.15 K, 0.5 suns * 1000 = 500 W/m2. Without a unit, a temperature of 25 is taken as degC but
// 300 as K. The literals are split after some \x escapes because a hex digit that follows, such as
// the c of "che", would be read as part of the escape.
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
                      MetadataCase{"Temperature: -300 degC", Read::Nothing, 0},
                      MetadataCase{"Area: 0x1p-3 cm2", Read::Nothing, 0}, MetadataCase{"Area: inf", Read::Nothing, 0},
                      MetadataCase{"Irradiance: 1e3suns", Read::Irradiance, 1e6}, MetadataCase{"Temp: 3e2K", Read::Temperature, 300},
                      MetadataCase{"Fl\xE4" "che: 0,25 cm\xB2", Read::Area, 0.25},
                      MetadataCase{"Temperatur: 25 \xB0" "C", Read::Temperature, 298.15},
                      MetadataCase{"Bestrahlungsst\xE4" "rke;1000", Read::Irradiance, 1000}));

// The window runs under the desktop's locale, whose C library may read
// "0,5" and stop at the point of "0.5": the file's numbers must not care.
TEST(ReadMetadataLine, ReadsThePointUnderACommaLocale) {
  constexpr char CommaLocale[] = "de_DE.UTF-8";
  ASSERT_NE(std::setlocale(LC_NUMERIC, CommaLocale), nullptr)
      << CommaLocale << " is not installed: scripts/install-deps makes it";
  MeasuredMetadata metadata;
  ReadMetadataLine("Area (cm2),0.5", 2, metadata);
  ReadMetadataLine("Temperature: 26.85 degC", 3, metadata);
  ReadMetadataLine("Intensity: 0.95suns", 4, metadata);
  // Set back before the first ASSERT below, which leaves the function when it fails: the locale
  // belongs to the whole process and would carry over into later tests.
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_TRUE(metadata.Area.has_value());
  EXPECT_EQ(metadata.Area->Value, 0.5);
  ASSERT_TRUE(metadata.Temperature.has_value());
  EXPECT_DOUBLE_EQ(metadata.Temperature->Value, 300);
  ASSERT_TRUE(metadata.Irradiance.has_value());
  EXPECT_DOUBLE_EQ(metadata.Irradiance->Value, 950);
}

TEST(ReadMetadataLine, KeepsALatin1LineInUtf8ForTheReport) {
  MeasuredMetadata metadata;
  ReadMetadataLine("Fl\xE4" "che: 0,25 cm\xB2", 2, metadata);
  ASSERT_TRUE(metadata.Area.has_value());
  EXPECT_EQ(metadata.Area->Text, "Fl\xC3\xA4" "che: 0,25 cm\xC2\xB2");
}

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
