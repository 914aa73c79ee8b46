#include "io/measured_curve_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/field_text.h"
#include "io/csv.h"
#include "io/decimal_number.h"

namespace ivcurve {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view Blanks = " \t";
constexpr char BlankRuns = ' ';
constexpr std::string_view PickColumns = "pick them with --columns=V_NAME,I_NAME";

enum class Quantity { Voltage, Current, CurrentDensity, Other };

struct Unit {
  std::string_view Text;  // lower case, as Normalised writes it
  Quantity Kind;
  double Scale;  // to V, A or A/cm^2
};

constexpr Unit Units[] = {
    {"v", Quantity::Voltage, 1},          {"mv", Quantity::Voltage, 1e-3},
    {"a", Quantity::Current, 1},          {"ma", Quantity::Current, 1e-3},
    {"ua", Quantity::Current, 1e-6},      {"na", Quantity::Current, 1e-9},
    {"a/cm2", Quantity::CurrentDensity, 1}, {"ma/cm2", Quantity::CurrentDensity, 1e-3},
    {"ua/cm2", Quantity::CurrentDensity, 1e-6},
};
constexpr std::string_view KnownUnits = "V, mV; A, mA, uA, nA; A/cm2, mA/cm2, uA/cm2";

struct ColumnName {
  std::string_view Text;  // lower case, without blanks, '_', '-' and '.'
  Quantity Kind;
};

constexpr ColumnName Names[] = {
    {"v", Quantity::Voltage},           {"u", Quantity::Voltage},
    {"voltage", Quantity::Voltage},     {"volt", Quantity::Voltage},
    {"volts", Quantity::Voltage},       {"vmeas", Quantity::Voltage},
    {"umeas", Quantity::Voltage},       {"vmeasured", Quantity::Voltage},
    {"measuredvoltage", Quantity::Voltage}, {"voltagemeas", Quantity::Voltage},
    {"bias", Quantity::Voltage},        {"biasvoltage", Quantity::Voltage},
    {"i", Quantity::Current},           {"current", Quantity::Current},
    {"imeas", Quantity::Current},       {"imeasured", Quantity::Current},
    {"measuredcurrent", Quantity::Current}, {"currentmeas", Quantity::Current},
    {"j", Quantity::CurrentDensity},    {"currentdensity", Quantity::CurrentDensity},
    {"jmeas", Quantity::CurrentDensity},
};

// Lower case without the characters people put between words; micro signs as
// "u", a superscript or "^" two as "2".
std::string Normalised(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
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

// A header field split into its name and its unit: "Current (mA)" -> "Current", "mA".
struct HeaderField {
  std::string Text;
  std::string Name;
  std::string UnitText;  // empty without a unit
};

HeaderField SplitHeaderField(std::string_view field) {
  const std::string_view text = Trimmed(field, Blanks);
  HeaderField split{std::string(text), std::string(text), {}};
  if (text.empty()) return split;
  const char close = text.back();
  const char open = close == ')' ? '(' : close == ']' ? '[' : 0;
  const std::size_t at = open ? text.rfind(open) : std::string_view::npos;
  if (at == std::string_view::npos) return split;
  split.Name = std::string(Trimmed(text.substr(0, at), Blanks));
  split.UnitText = std::string(Trimmed(text.substr(at + 1, text.size() - at - 2), Blanks));
  return split;
}

const Unit* FindUnit(const std::string& text) {
  const std::string unit = Normalised(text);
  for (const Unit& u : Units) {
    if (u.Text == unit) return &u;
  }
  return nullptr;
}

Quantity NamedQuantity(const std::string& name) {
  const std::string normalised = Normalised(name);
  for (const ColumnName& n : Names) {
    if (n.Text == normalised) return n.Kind;
  }
  return Quantity::Other;
}

std::string Where(int line) { return "line " + std::to_string(line) + ": "; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string ColumnList(const std::vector<HeaderField>& header) {
  std::string list;
  for (const HeaderField& field : header) list += (list.empty() ? "" : ", ") + Quoted(field.Text);
  return list;
}

bool IsVoltage(Quantity kind) { return kind == Quantity::Voltage; }
bool IsCurrent(Quantity kind) { return kind == Quantity::Current || kind == Quantity::CurrentDensity; }

// A column the points are read from, and what turns its numbers into V or A.
struct Column {
  std::size_t Index;
  std::string Name;
  Quantity Kind;
  double Scale;
};

// The column's quantity and scale from its name and unit: the unit tells a
// current from a density, the name what a column with no unit holds.
Column ColumnOf(const std::vector<HeaderField>& header, std::size_t index, Quantity expected, int line) {
  const HeaderField& field = header[index];
  Quantity kind = NamedQuantity(field.Name);
  if (kind == Quantity::Other) kind = expected;
  if (field.UnitText.empty()) return {index, field.Text, kind, 1};
  const Unit* unit = FindUnit(field.UnitText);
  const bool fits = unit && (IsVoltage(expected) ? IsVoltage(unit->Kind) : IsCurrent(unit->Kind));
  if (!fits) {
    throw EMeasuredCurveError(Where(line) + "column " + Quoted(field.Text) + " gives its " +
                              (IsVoltage(expected) ? "voltage" : "current") + " in " + Quoted(field.UnitText) +
                              ", which is no unit read here (" + std::string(KnownUnits) + ")");
  }
  return {index, field.Text, unit->Kind, unit->Scale};
}

// What a header field's name or unit says it holds.
Quantity Recognised(const HeaderField& field) {
  const Quantity named = NamedQuantity(field.Name);
  if (named != Quantity::Other) return named;
  const Unit* unit = field.UnitText.empty() ? nullptr : FindUnit(field.UnitText);
  return unit ? unit->Kind : Quantity::Other;
}

std::size_t OnlyColumn(const std::vector<HeaderField>& header, bool (*wanted)(Quantity), const char* what,
                       int line) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (wanted(Recognised(header[i]))) found.push_back(i);
  }
  if (found.size() == 1) return found.front();
  const std::string count = found.empty() ? "no " + std::string(what) + " column"
                                          : std::to_string(found.size()) + " " + what + " columns";
  throw EMeasuredCurveError(Where(line) + "the header names " + count + " that it recognises among " +
                            ColumnList(header) + "; " + std::string(PickColumns));
}

std::size_t ChosenColumn(const std::vector<HeaderField>& header, const std::string& choice, int line) {
  const std::string wanted = Normalised(choice);
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (Normalised(header[i].Text) == wanted || Normalised(header[i].Name) == wanted) return i;
  }
  throw EMeasuredCurveError(Where(line) + "the header names no column " + Quoted(choice) + " (--columns) among " +
                            ColumnList(header));
}

// The delimiter of the first line that holds a record.
char DelimiterOf(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const bool comment = line.substr(0, 1) == "#" || line.substr(0, 1) == "%" || line.substr(0, 2) == "//";
    if (comment || Trimmed(line, Blanks).empty() || Trimmed(line, Blanks) == "\r") continue;
    for (const char delimiter : {'\t', ';', ','}) {
      if (line.find(delimiter) != std::string_view::npos) return delimiter;
    }
    return BlankRuns;
  }
  return ',';
}

struct NumberReader {
  bool DecimalComma;

  std::optional<double> operator()(std::string_view field) const {
    std::string text(Trimmed(field, Blanks));
    if (DecimalComma) std::replace(text.begin(), text.end(), ',', '.');
    if (text.empty()) return std::nullopt;
    return ReadDecimalNumber(text);
  }
};

bool IsBlankRecord(const CsvRecord& record) {
  return record.Fields.size() == 1 && Trimmed(record.Fields.front(), Blanks).empty();
}

}  // namespace

MeasuredFile ReadMeasuredFile(std::string_view text, const MeasuredFileRequest& request) {
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) text.remove_prefix(ByteOrderMark.size());
  const char delimiter = DelimiterOf(text);
  std::vector<CsvRecord> records = ReadCsvRecords(text, TextLayout{delimiter, /*CommentLines=*/true});
  records.erase(std::remove_if(records.begin(), records.end(), IsBlankRecord), records.end());
  if (records.empty()) {
    throw EMeasuredCurveError("line 1: the file holds no curve; it needs a voltage column V and a current column I");
  }
  const NumberReader number{delimiter != ','};
  const CsvRecord& first = records.front();
  const bool headed = !std::all_of(first.Fields.begin(), first.Fields.end(),
                                   [&](const std::string& field) { return number(field).has_value(); });
  std::vector<HeaderField> header;
  if (headed) {
    for (const std::string& field : first.Fields) header.push_back(SplitHeaderField(field));
  } else if (first.Fields.size() == 2) {
    header = {{"V", "V", {}}, {"I", "I", {}}};
  } else {
    throw EMeasuredCurveError(Where(first.Line) + "the file has no header and " + std::to_string(first.Fields.size()) +
                              " columns; without a header it needs two, V and I, or a header line naming them");
  }
  const int headerLine = first.Line;
  const std::size_t voltageIndex =
      request.Columns ? ChosenColumn(header, request.Columns->Voltage, headerLine)
                      : OnlyColumn(header, IsVoltage, "voltage", headerLine);
  const std::size_t currentIndex =
      request.Columns ? ChosenColumn(header, request.Columns->Current, headerLine)
                      : OnlyColumn(header, IsCurrent, "current", headerLine);
  const Column voltage = ColumnOf(header, voltageIndex, Quantity::Voltage, headerLine);
  Column current = ColumnOf(header, currentIndex, Quantity::Current, headerLine);
  if (current.Kind == Quantity::CurrentDensity) {
    if (!request.S) {
      throw EMeasuredCurveError(Where(headerLine) + "column " + Quoted(current.Name) +
                                " holds a current density, which needs the cell area S to become a current");
    }
    current.Scale *= *request.S;
  }

  MeasuredFile file;
  file.LastLine = headerLine;
  for (auto row = records.begin() + (headed ? 1 : 0); row != records.end(); ++row) {
    if (!row->Problem.empty()) throw EMeasuredCurveError(Where(row->Line) + row->Problem);
    if (row->Fields.size() != header.size()) {
      const std::size_t count = row->Fields.size();
      throw EMeasuredCurveError(Where(row->Line) + std::to_string(count) + (count == 1 ? " field" : " fields") +
                                " where the header has " + std::to_string(header.size()));
    }
    SweepSample point{};
    for (const auto& [column, value] : {std::pair<const Column*, double*>{&voltage, &point.V},
                                        std::pair<const Column*, double*>{&current, &point.I}}) {
      const std::optional<double> read = number(row->Fields[column->Index]);
      if (!read) {
        throw EMeasuredCurveError(Where(row->Line) + Quoted(Trimmed(row->Fields[column->Index], Blanks)) + " in column " +
                                  column->Name + " is not a finite number");
      }
      *value = *read * column->Scale;
    }
    file.Points.push_back(point);
    file.LastLine = row->Line;
  }
  return file;
}

}  // namespace ivcurve
