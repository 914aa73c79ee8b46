#pragma once

// What the header of a measured curve file says its columns hold: the names
// and units of voltages, currents and current densities that instruments,
// curve tracers and spreadsheets write, and the columns that tell scans apart.
//
// Examples: "Voltage (V)", "I [mA]", "U/V", "I/mA", "J (mA/cm2)", "V1",
// "Voltage_1", "Vmeas"; "Source Value" and "Reading", whose quantity is in a
// companion column ("Source Unit" = "Volt DC", "Unit" = "Amp DC"); "Scan".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ivcurve {

enum class Quantity {
  Voltage,
  Current,
  CurrentDensity,
  SourceValue,  // a source-meter's sourced value, its unit in "Source Unit"
  Reading,      // a source-meter's measured value, its unit in "Unit"
  Group,        // a column of scans: "Scan", "Direction", "Sweep"
  Other
};

struct MeasuredUnit {
  std::string_view Text;  // as Normalised writes it
  Quantity Kind;
  double Scale;  // to V, A or A/cm^2
};

// The units read, for messages.
constexpr std::string_view KnownMeasuredUnits = "V, mV; A, mA, uA, nA; A/cm2, mA/cm2, uA/cm2";

// Lower case without the characters people put between words; micro signs as
// "u", a superscript or "^" two as "2"; bytes that are no UTF-8 read as
// Latin-1, so "Fl\xE4che" and "\xB5A" match as "Fläche" and "µA" do.
std::string Normalised(std::string_view text);

// A header field split into its name and its unit: "Current (mA)" and
// "I/mA" -> "Current", "mA" and "I", "mA".
struct HeaderField {
  std::string Text;
  std::string Name;
  std::string UnitText;  // empty without a unit
};

HeaderField SplitHeaderField(std::string_view field);

// The unit a text names, or nullptr: "mA" and "Amp DC" are units, "kA" is not.
const MeasuredUnit* FindMeasuredUnit(std::string_view text);

// What the field's name says it holds, else what its unit says.
Quantity Recognised(const HeaderField& field);

// What the name alone says: "Voltage_1" and "V1" are voltages.
Quantity NamedQuantity(std::string_view name);

// Whether a field names the row prefix of a parameter analyser's export
// ("DataName" over rows that begin with "DataValue").
bool IsDataNameField(std::string_view field);
bool IsDataValueField(std::string_view field);

// The companion column's name of a source-meter's value column: "sourceunit"
// for Source Value; "unit" or "readingunit" for Reading.
bool IsCompanionUnit(Quantity kind, const HeaderField& field);

}  // namespace ivcurve
