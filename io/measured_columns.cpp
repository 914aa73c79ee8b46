/*
 * Recognises the columns of a measured curve by their header text. SplitHeaderField separates a
 * field into name and unit, Normalised brings either to the spelling used in the tables, and
 * Recognised looks the name up before it falls back on the unit. The tables are constant and
 * nothing else is shared between calls, so the functions can be called in any order.
 */
#include "io/measured_columns.h"

#include <cctype>

#include "core/field_text.h"
#include "io/utf8_text.h"

namespace ivcurve {
namespace {

constexpr std::string_view Blanks = " \t";

// The scales lead to V, A and A/cm^2: 5 in a column of "mA/cm2" is 5 * 1e-3 = 0.005 A/cm^2.
// FindMeasuredUnit hands out pointers into this table, so they stay valid for the whole run.
constexpr MeasuredUnit Units[] = {
    {"v", Quantity::Voltage, 1},          {"mv", Quantity::Voltage, 1e-3},
    {"a", Quantity::Current, 1},          {"ma", Quantity::Current, 1e-3},
    {"ua", Quantity::Current, 1e-6},      {"na", Quantity::Current, 1e-9},
    {"a/cm2", Quantity::CurrentDensity, 1}, {"ma/cm2", Quantity::CurrentDensity, 1e-3},
    {"ua/cm2", Quantity::CurrentDensity, 1e-6},
};

// Words source-meters write for their units, as the unit they stand for.
struct UnitWord {
  std::string_view Word;  // as Normalised writes it
  std::string_view Unit;
};
constexpr UnitWord UnitWords[] = {
    {"volt", "v"}, {"volts", "v"}, {"voltdc", "v"}, {"vdc", "v"},
    {"amp", "a"},  {"amps", "a"},  {"ampdc", "a"},  {"adc", "a"}, {"ampere", "a"},
};

struct ColumnName {
  std::string_view Text;  // as Normalised writes it, without trailing digits
  Quantity Kind;
};

constexpr ColumnName Names[] = {
    {"v", Quantity::Voltage},           {"u", Quantity::Voltage},
    {"voltage", Quantity::Voltage},     {"volt", Quantity::Voltage},
    {"volts", Quantity::Voltage},       {"vmeas", Quantity::Voltage},
    {"umeas", Quantity::Voltage},       {"vmeasured", Quantity::Voltage},
    {"measuredvoltage", Quantity::Voltage}, {"voltagemeas", Quantity::Voltage},
    {"bias", Quantity::Voltage},        {"biasvoltage", Quantity::Voltage},
    {"spannung", Quantity::Voltage},
    {"i", Quantity::Current},           {"current", Quantity::Current},
    {"imeas", Quantity::Current},       {"imeasured", Quantity::Current},
    {"measuredcurrent", Quantity::Current}, {"currentmeas", Quantity::Current},
    {"strom", Quantity::Current},
    {"j", Quantity::CurrentDensity},    {"currentdensity", Quantity::CurrentDensity},
    {"jmeas", Quantity::CurrentDensity},
    {"sourcevalue", Quantity::SourceValue}, {"reading", Quantity::Reading},
    {"scan", Quantity::Group},          {"direction", Quantity::Group},
    {"sweep", Quantity::Group},         {"scandirection", Quantity::Group},
    {"sweepdirection", Quantity::Group},
};

// "voltage1" -> "voltage": instruments number their channels.
std::string_view WithoutChannel(std::string_view name) {
  while (name.size() > 1 && std::isdigit(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
  // At least one character is left, so a name of digits alone such as "12" ends as "1" rather than
  // as nothing.
  return name;
}

}  // namespace

std::string Normalised(std::string_view raw) {
  const std::string utf8 = Latin1WhereNotUtf8(raw);
  const std::string_view text(utf8);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    // The micro sign, the Greek mu and the superscript two take two bytes each in UTF-8; the extra
    // step skips the second, which would otherwise be copied as a stray byte.
    if (rest.substr(0, 2) == "\xC2\xB5" || rest.substr(0, 2) == "\xCE\xBC") {
      out += 'u';
      ++i;
    } else if (rest.substr(0, 2) == "\xC2\xB2") {
      out += '2';
      ++i;
    } else if (text[i] != ' ' && text[i] != '_' && text[i] != '-' && text[i] != '.' && text[i] != '^') {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
  }
  return out;
}

const MeasuredUnit* FindMeasuredUnit(std::string_view text) {
  std::string unit = Normalised(text);
  for (const UnitWord& word : UnitWords) {
    // No Unit of the table is itself a Word, so going on with the loop after a match changes
    // nothing: "Volt DC" -> "voltdc" -> "v".
    if (word.Word == unit) unit = std::string(word.Unit);
  }
  for (const MeasuredUnit& u : Units) {
    if (u.Text == unit) return &u;
  }
  return nullptr;
}

HeaderField SplitHeaderField(std::string_view field) {
  const std::string_view text = Trimmed(field, Blanks);
  HeaderField split{std::string(text), std::string(text), {}};
  if (text.empty()) return split;
  const char close = text.back();
  const char open = close == ')' ? '(' : close == ']' ? '[' : 0;
  // The last opening bracket counts, and what it holds is taken as the unit even if it is none. In
  // "Current (mA)" the bracket is at 8 of 12 characters, so the unit is the 12 - 8 - 2 = 2
  // characters from index 9.
  const std::size_t at = open ? text.rfind(open) : std::string_view::npos;
  if (at != std::string_view::npos) {
    split.Name = std::string(Trimmed(text.substr(0, at), Blanks));
    split.UnitText = std::string(Trimmed(text.substr(at + 1, text.size() - at - 2), Blanks));
    return split;
  }
  // "U/V", "J/mA/cm2": a unit after the first slash, where it is one.
  const std::size_t slash = text.find('/');
  // The text after the first slash must be a known unit, as "mA/cm2" is in "J/mA/cm2"; "V/I" stays
  // whole, since "i" is no unit.
  if (slash != std::string_view::npos && slash > 0 && FindMeasuredUnit(text.substr(slash + 1))) {
    split.Name = std::string(Trimmed(text.substr(0, slash), Blanks));
    split.UnitText = std::string(Trimmed(text.substr(slash + 1), Blanks));
  }
  return split;
}

Quantity NamedQuantity(std::string_view name) {
  const std::string normalised = Normalised(name);
  // "Voltage_1" is normalised to "voltage1" and then cut to "voltage"; the view points into
  // normalised, which must live as long as it does.
  const std::string_view bare = WithoutChannel(normalised);
  for (const ColumnName& n : Names) {
    if (n.Text == normalised || n.Text == bare) return n.Kind;
  }
  return Quantity::Other;
}

Quantity Recognised(const HeaderField& field) {
  const Quantity named = NamedQuantity(field.Name);
  if (named != Quantity::Other) return named;
  const MeasuredUnit* unit = field.UnitText.empty() ? nullptr : FindMeasuredUnit(field.UnitText);
  return unit ? unit->Kind : Quantity::Other;
}

bool IsDataNameField(std::string_view field) { return Normalised(Trimmed(field, Blanks)) == "dataname"; }
bool IsDataValueField(std::string_view field) { return Normalised(Trimmed(field, Blanks)) == "datavalue"; }

bool IsCompanionUnit(Quantity kind, const HeaderField& field) {
  const std::string name = Normalised(field.Text);
  if (kind == Quantity::SourceValue) return name == "sourceunit";
  if (kind == Quantity::Reading) return name == "unit" || name == "readingunit" || name == "measureunit";
  return false;
}

}  // namespace ivcurve
