/*
 * Turns one line of text at a time into an area, a temperature or an irradiance in the units
 * MeasuredMetadata keeps. The line is split into key and value, the key is looked up in a table,
 * the number is read off the front of the value, and the unit found picks the conversion. A line
 * that fails one of these steps leaves the metadata as it was, without an error. Nothing but the
 * caller's metadata carries over between lines, so the order of calls decides which value stays.
 */
#include "io/measured_metadata.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/field_text.h"
#include "io/decimal_number.h"
#include "io/measured_columns.h"
#include "io/utf8_text.h"

namespace ivcurve {
namespace {

constexpr std::string_view Blanks = " \t";
constexpr double KelvinAtZeroCelsius = 273.15;        // K
constexpr double HighestUnitlessCelsius = 100;        // degC: a bare number above is kelvin
constexpr double SquareCentimetresPerSquareMetre = 1e4;
constexpr double SquareCentimetresPerSquareMillimetre = 1e-2;
constexpr double WattsPerSquareMetrePerMilliwattPerSquareCentimetre = 10;
constexpr double WattsPerSquareMetrePerSun = 1000;

enum class Key { Area, Temperature, Irradiance, None };

struct KeyName {
  std::string_view Text;  // as Normalised writes it
  Key Kind;
};

// A literal is broken after its escape where a letter from a to f follows, as before "che": the
// compiler would read that c as another hex digit.
constexpr KeyName KeyNames[] = {
    {"area", Key::Area},
    {"cellarea", Key::Area},
    {"activearea", Key::Area},
    {"devicearea", Key::Area},
    {"samplearea", Key::Area},
    {"pixelarea", Key::Area},
    {"fl\xC3\xA4" "che", Key::Area},
    {"temperature", Key::Temperature},
    {"temperatur", Key::Temperature},
    {"temp", Key::Temperature},
    {"celltemperature", Key::Temperature},
    {"sampletemperature", Key::Temperature},
    {"irradiance", Key::Irradiance},
    {"intensity", Key::Irradiance},
    {"lightintensity", Key::Irradiance},
    {"illumination", Key::Irradiance},
    {"bestrahlungsst\xC3\xA4rke", Key::Irradiance},
};

// A reading becomes number * Scale + Offset: 9 mm2 gives 0.09 cm2, and 25 degC gives 298.15 K.
struct UnitFactor {
  std::string_view Text;  // as Normalised writes it
  Key Kind;
  double Scale;
  double Offset;
};

constexpr UnitFactor UnitFactors[] = {
    {"cm2", Key::Area, 1, 0},
    {"mm2", Key::Area, SquareCentimetresPerSquareMillimetre, 0},
    {"m2", Key::Area, SquareCentimetresPerSquareMetre, 0},
    {"k", Key::Temperature, 1, 0},
    {"degc", Key::Temperature, 1, KelvinAtZeroCelsius},
    {"\xC2\xB0" "c", Key::Temperature, 1, KelvinAtZeroCelsius},
    {"c", Key::Temperature, 1, KelvinAtZeroCelsius},
    {"w/m2", Key::Irradiance, 1, 0},
    {"mw/cm2", Key::Irradiance, WattsPerSquareMetrePerMilliwattPerSquareCentimetre, 0},
    {"sun", Key::Irradiance, WattsPerSquareMetrePerSun, 0},
    {"suns", Key::Irradiance, WattsPerSquareMetrePerSun, 0},
};

Key KeyOf(const std::string& name) {
  const std::string normalised = Normalised(name);
  for (const KeyName& key : KeyNames) {
    if (key.Text == normalised) return key.Kind;
  }
  return Key::None;
}

// Null means that the unit does not fit this kind, as "mm2" for a temperature, even where the
// table knows it for another.
const UnitFactor* UnitOf(std::string_view text, Key kind) {
  const std::string unit = Normalised(text);
  for (const UnitFactor& factor : UnitFactors) {
    if (factor.Kind == kind && factor.Text == unit) return &factor;
  }
  return nullptr;
}

struct KeyValue {
  std::string Key;
  std::string Value;
};

// The key and the value's text of a line: "Area: 0.09 cm2" and
// "Area,0.09,cm2" -> "Area", "0.09 cm2".
std::optional<KeyValue> SplitKeyValue(std::string_view line) {
  // The marks are tried in this order, not by their place in the line, so "Area: 0,09 cm2" splits
  // at the colon and keeps its comma for the decimal point.
  for (const char mark : {':', '=', '\t', ';', ','}) {
    const std::size_t at = line.find(mark);
    if (at == std::string_view::npos || at == 0) continue;
    KeyValue split{std::string(Trimmed(line.substr(0, at), Blanks)), {}};
    std::string value(Trimmed(line.substr(at + 1), Blanks));
    // Where the comma separates no fields, it is a decimal comma: "Fläche;0,09".
    if (mark != ',') std::replace(value.begin(), value.end(), ',', '.');
    const std::size_t next = value.find(mark);
    if (next == std::string::npos) {
      split.Value = value;
    } else {
      const std::string_view rest(value);
      const std::string_view unit = Trimmed(rest.substr(next + 1), Blanks);
      // A further mark means more fields than a value and its unit, so "Area,1,2,3" gives nothing.
      if (unit.find(mark) != std::string_view::npos) return std::nullopt;
      split.Value = std::string(Trimmed(rest.substr(0, next), Blanks)) + " " + std::string(unit);
    }
    if (split.Key.empty() || split.Value.empty()) return std::nullopt;
    return split;
  }
  return std::nullopt;
}

struct NumberAndUnit {
  double Number;
  std::string_view Unit;
};

// The decimal number that starts text and the unit after it: "0.5 cm2",
// "1e3suns". Read in the file's one syntax, not the C library's, whose
// locale may take "," for the point.
std::optional<NumberAndUnit> SplitNumber(std::string_view text) {
  // This run is only the longest candidate. The loop shortens it from the end until it reads as a
  // number, and what it gives back goes to the unit; "1e3suns" stops at the s and reads as 1000.
  std::size_t length = text.find_first_not_of("0123456789.+-eE");
  if (length == std::string_view::npos) length = text.size();
  for (; length > 0; --length) {
    if (const std::optional<double> number = ReadDecimalNumber(text.substr(0, length))) {
      return NumberAndUnit{*number, Trimmed(text.substr(length), Blanks)};
    }
  }
  return std::nullopt;
}

}  // namespace

void ReadMetadataLine(std::string_view line, int number, MeasuredMetadata& metadata) {
  const std::string_view text = Trimmed(line, " \t\r");
  const std::optional<KeyValue> split = SplitKeyValue(text);
  if (!split) return;
  const HeaderField key = SplitHeaderField(split->Key);
  const Key kind = KeyOf(key.Name);
  if (kind == Key::None) return;
  const std::string& value = split->Value;
  const std::optional<NumberAndUnit> reading = SplitNumber(value);
  if (!reading) return;
  const double read = reading->Number;
  const std::string_view unitText = reading->Unit;
  // A unit beside the number wins over one in the key's brackets.
  const std::string_view unitGiven = !unitText.empty() ? unitText : std::string_view(key.UnitText);
  const UnitFactor* unit = unitGiven.empty() ? nullptr : UnitOf(unitGiven, kind);
  // An unknown unit drops the line, since taking the number in the default unit could be wrong by
  // a large factor.
  if (!unitGiven.empty() && !unit) return;
  double scaled = read;
  if (unit) {
    scaled = read * unit->Scale + unit->Offset;
  } else if (kind == Key::Temperature && read <= HighestUnitlessCelsius) {
    scaled = read + KelvinAtZeroCelsius;
  }
  // The negated test drops NaN along with zero and negative values.
  if (!(scaled > 0)) return;
  std::optional<MetadataValue>& slot = kind == Key::Area          ? metadata.Area
                                       : kind == Key::Temperature ? metadata.Temperature
                                                                  : metadata.Irradiance;
  // Only a line that passed every check fills the slot, so an unusable one does not block a later
  // one.
  if (!slot) slot = MetadataValue{scaled, number, Latin1WhereNotUtf8(text)};
}

}  // namespace ivcurve
