#pragma once

// The lines above a measured curve's header, as instruments and lab programs
// write them ("Sample: A3", "Area (cm2),0.09", "Irradiance;1000",
// "# Area: 0.09 cm2", "Temperature = 25 degC"): the cell's area, its
// temperature and the irradiance, where a line gives them.
//
// A line is "key: value", "key = value" or "key" and "value" in two fields
// split by a tab, a semicolon or a comma; the unit follows the number or
// stands in the key's brackets. Areas in cm2, mm2 or m2 (cm2 without a
// unit); temperatures in K, degC or C (without a unit, degrees Celsius below
// 100, kelvin from there); irradiances in W/m2, mW/cm2 or suns (W/m2 without
// a unit).

#include <optional>
#include <string>
#include <string_view>

namespace ivcurve {

// A value read from a line of the file, and the line, for the report.
struct MetadataValue {
  double Value = 0;
  int Line = 0;
  std::string Text;  // the line as written, trimmed, in UTF-8 (Latin-1 bytes turned)
};

struct MeasuredMetadata {
  std::optional<MetadataValue> Area;         // cm^2
  std::optional<MetadataValue> Temperature;  // K
  std::optional<MetadataValue> Irradiance;   // W/m^2
};

// Takes what the line tells into metadata; the first line that gives a value
// keeps it. Lines that give none are ignored.
void ReadMetadataLine(std::string_view line, int number, MeasuredMetadata& metadata);

}  // namespace ivcurve
