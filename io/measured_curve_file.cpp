/*
 * Reads a measured current-voltage curve from text into scans of points in V and A. FileReader
 * first goes line by line to the header or the first row of numbers, which fixes the delimiter,
 * the decimal sign and the column names. CsvReader then continues on the same buffer, and Take
 * sorts its records into points, dropped rows, possible closing text and errors. Columns and
 * scales are settled at the first row that fits the header, since companion columns give their
 * units there. Finish hands over the scans with the warnings and notes.
 */
#include "io/measured_curve_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <deque>
#include <map>
#include <sstream>

#include "core/field_text.h"
#include "io/csv.h"
#include "io/decimal_number.h"
#include "io/measured_columns.h"
#include "io/measured_curve_file_words.h"
#include "io/measured_text_buffer.h"

namespace ivcurve {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view Blanks = " \t";
constexpr char BlankRuns = ' ';
constexpr std::string_view NoText =
    "the file holds NUL bytes, so it is UTF-16 text or binary, not the UTF-8 or ASCII text read here; save it as "
    "UTF-8 text (a spreadsheet's \"CSV UTF-8\")";
constexpr std::string_view DecimalCommaAmbiguous =
    ": in a file whose fields commas separate, a decimal comma cannot be told from a thousands separator; save it "
    "with semicolons between the fields, or with decimal points";
// Lines the warnings and notes name before "and N more".
constexpr std::size_t NamedLines = 3;
// A file without a header whose first columns pass these holds no voltage
// and current in them (a time or a resistance, more likely).
constexpr double LargestHeaderlessVoltage = 1e4;  // V
constexpr double LargestHeaderlessCurrent = 1e3;  // A

std::string Where(int line) { return "line " + std::to_string(line) + ": "; }
std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

bool IsComment(std::string_view line) {
  return line.substr(0, 1) == "#" || line.substr(0, 1) == "%" || line.substr(0, 2) == "//";
}

std::string_view WithoutCommentMark(std::string_view line) {
  return line.substr(line.substr(0, 2) == "//" ? 2 : 1);
}

// The order matters: in "0,5;1,2" the semicolon is found first, so the commas are left to be
// decimal commas. A comma separates fields only in a line without tab and semicolon.
char DelimiterOfLine(std::string_view line) {
  for (const char delimiter : {'\t', ';', ','}) {
    if (line.find(delimiter) != std::string_view::npos) return delimiter;
  }
  return BlankRuns;
}

// What a field holds as a number of the curve.
enum class Cell { Number, Missing, Text };

struct ReadCell {
  Cell Kind;
  double Value;
};

// Texts spreadsheets and instruments write where a reading is missing.
constexpr std::string_view MissingTexts[] = {"nan", "+nan", "-nan", "#n/a", "n/a", "na", "#na", "#value!",
                                             "#div/0!", "#num!", "inf", "+inf", "-inf", "infinity",
                                             "+infinity", "-infinity", "--", "---"};

// A number with a decimal comma is copied this long at most; longer texts are no numbers.
constexpr std::size_t LongestNumberText = 64;

bool IsMissingText(std::string_view text) {
  if (text.size() > std::string_view("+infinity").size()) return false;
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(std::begin(MissingTexts), std::end(MissingTexts), lower) != std::end(MissingTexts);
}

// Sorts a field into number, missing reading or text. Take rests on the difference: a missing
// reading drops its row, while text may mark the end of the data or refuse the file. DecimalComma
// is set where the delimiter is not a comma, and decimal points are still read then.
struct NumberReader {
  bool DecimalComma;

  ReadCell operator()(std::string_view field) const {
    std::string_view text = Trimmed(field, Blanks);
    if (text.empty()) return {Cell::Missing, 0};
    char copy[LongestNumberText];
    // The copy lies on the stack, so the replacement needs no allocation. With several commas,
    // "1,234,5" becomes "1.234.5", which has no decimal shape and is therefore text.
    if (DecimalComma && text.find(',') != std::string_view::npos && text.size() <= LongestNumberText) {
      std::replace_copy(text.begin(), text.end(), copy, ',', '.');
      text = std::string_view(copy, text.size());
    }
    // A reading beyond the double range, or past what any instrument reads,
    // is an overflow marker (9.91E+37), not a value.
    const std::optional<double> value = ReadDecimalNumber(text);
    if (value) return std::fabs(*value) < MaxMeasuredMagnitude ? ReadCell{Cell::Number, *value} : ReadCell{Cell::Missing, 0};
    // A number refused only for its size, such as "1e400", counts as an overflow reading and not
    // as text.
    if (HasDecimalShape(text)) return {Cell::Missing, 0};
    return IsMissingText(text) ? ReadCell{Cell::Missing, 0} : ReadCell{Cell::Text, 0};
  }
};

bool AllNumbers(const std::vector<std::string>& fields, const NumberReader& number) {
  return std::all_of(fields.begin(), fields.end(),
                     [&](const std::string& field) { return number(field).Kind == Cell::Number; });
}

bool HasText(const std::vector<std::string>& fields, const NumberReader& number) {
  return std::any_of(fields.begin(), fields.end(),
                     [&](const std::string& field) { return number(field).Kind == Cell::Text; });
}

// count is the number of all the lines, of which the vector holds the first few: {4, 7, 9} with 12
// gives "4, 7, 9 and 9 more".
std::string LineList(const std::vector<int>& lines, std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < lines.size(); ++i) list += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
  if (count > lines.size()) list += " and " + std::to_string(count - lines.size()) + " more";
  return list;
}

// Lines counted, the first few of them kept for the message.
struct LineTally {
  std::size_t Count = 0;
  std::vector<int> First;

  void Add(int line) {
    if (Count++ < NamedLines) First.push_back(line);
  }
};

std::string ColumnList(const std::vector<HeaderField>& header) {
  std::string list;
  for (const HeaderField& field : header) list += (list.empty() ? "" : ", ") + Quoted(field.Text);
  return list;
}

bool IsVoltage(Quantity kind) { return kind == Quantity::Voltage; }
// A density counts as a current here so that a column "J" can serve as one; CheckDensity later
// brings the cell area into its scale.
bool IsCurrent(Quantity kind) { return kind == Quantity::Current || kind == Quantity::CurrentDensity; }

std::optional<std::size_t> ColumnNumber(std::string_view text, std::size_t count, std::size_t first) {
  std::size_t number = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (problem != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The first test keeps the unsigned subtraction from wrapping. With first 1 and count 3, "3"
  // gives index 2 and "4" gives none.
  if (number < first || number - first >= count) return std::nullopt;
  return number - first;
}

bool IsColumnNumber(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::optional<std::size_t> FindNamed(const std::vector<HeaderField>& header, const std::string& choice) {
  const std::string wanted = Normalised(choice);
  for (std::size_t i = 0; i < header.size(); ++i) {
    // Whole text and bare name both count, so "current (mA)" and "Current" each find "Current
    // (mA)". With two matching columns the leftmost is taken.
    if (Normalised(header[i].Text) == wanted || Normalised(header[i].Name) == wanted) return i;
  }
  return std::nullopt;
}

std::size_t ChosenColumn(const std::vector<HeaderField>& header, const std::string& choice, int line,
                         const RequestWords& words) {
  if (IsColumnNumber(choice)) {
    if (const auto index = ColumnNumber(choice, header.size(), words.FirstColumn)) return *index;
    throw EMeasuredCurveError(Where(line) + std::string(words.Columns) + " names column " + choice +
                              ", and the file has " + std::to_string(header.size()) +
                              (header.size() == 1 ? " column" : " columns") + std::string(words.Counting));
  }
  if (const auto index = FindNamed(header, choice)) return *index;
  throw EMeasuredCurveError(Where(line) + "the header names no column " + Quoted(choice) + " (" +
                            std::string(words.Columns) + ") among " + ColumnList(header));
}

// A column the points are read from, and what turns its numbers into V or A.
struct Column {
  std::size_t Index = 0;
  std::string Name;
  Quantity Kind = Quantity::Other;
  double Scale = 1;
};

Column UnitColumn(const HeaderField& field, std::size_t index, Quantity expected, const std::string& unitText,
                  int line) {
  // Without a unit the name decides, so a column "J" stays a density of scale 1, in A/cm^2; a name
  // that says neither voltage nor current gets the kind it was chosen for.
  Quantity kind = NamedQuantity(field.Name);
  if (!IsVoltage(kind) && !IsCurrent(kind)) kind = expected;
  if (unitText.empty()) return {index, field.Text, kind, 1};
  const MeasuredUnit* unit = FindMeasuredUnit(unitText);
  const bool fits = unit && (IsVoltage(expected) ? IsVoltage(unit->Kind) : IsCurrent(unit->Kind));
  if (!fits) {
    throw EMeasuredCurveError(Where(line) + "column " + Quoted(field.Text) + " gives its " +
                              (IsVoltage(expected) ? "voltage" : "current") + " in " + Quoted(unitText) +
                              ", which is no unit read here (" + std::string(KnownMeasuredUnits) + ")");
  }
  // The unit outranks the name: "I (mA/cm2)" becomes a density with scale 1e-3, which then needs
  // an area.
  return {index, field.Text, unit->Kind, unit->Scale};
}

// The whole header, fixed once the first row is read (a source-meter's
// companion columns tell its units there).
struct Layout {
  std::vector<HeaderField> Header;
  int HeaderLine = 0;  // 0 without a header
  char Delimiter = ',';
  bool RowPrefix = false;  // DataName over DataValue rows
};

struct Columns {
  Column Voltage;
  Column Current;
  std::optional<std::size_t> Group;
};

// A source-meter's value column whose companion unit column names it.
std::optional<Column> CompanionColumn(const Layout& layout, const std::vector<std::string>& row, Quantity kind,
                                      Quantity wanted) {
  for (std::size_t i = 0; i < layout.Header.size(); ++i) {
    if (Recognised(layout.Header[i]) != kind) continue;
    for (std::size_t u = 0; u < layout.Header.size(); ++u) {
      // The row may be shorter than the header: FindHeader passes an empty one when the text ends
      // without data, and no unit can be read then.
      if (!IsCompanionUnit(kind, layout.Header[u]) || u >= row.size()) continue;
      const std::string unitText(Trimmed(row[u], Blanks));
      const MeasuredUnit* unit = FindMeasuredUnit(unitText);
      if (!unit) {
        throw EMeasuredCurveError(Where(layout.HeaderLine) + "column " + Quoted(layout.Header[u].Text) + " gives " +
                                  Quoted(unitText) + " as the unit of " + Quoted(layout.Header[i].Text) +
                                  ", which is no unit read here (" + std::string(KnownMeasuredUnits) + ")");
      }
      // The unit, not the column, tells voltage from current: with "Volt DC" in "Source Unit" the
      // source value is the voltage, with "Amp DC" it is the current.
      if (IsVoltage(wanted) ? IsVoltage(unit->Kind) : IsCurrent(unit->Kind)) {
        return Column{i, layout.Header[i].Text, unit->Kind, unit->Scale};
      }
    }
  }
  return std::nullopt;
}

std::vector<std::size_t> ColumnsOf(const Layout& layout, bool (*wanted)(Quantity)) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < layout.Header.size(); ++i) {
    if (wanted(Recognised(layout.Header[i]))) found.push_back(i);
  }
  return found;
}

Column RecognisedColumn(const Layout& layout, const std::vector<std::string>& row, bool (*wanted)(Quantity),
                        Quantity expected, const char* what, const RequestWords& words) {
  const std::vector<std::size_t> found = ColumnsOf(layout, wanted);
  // Exactly one recognised column is accepted. With none, the source-meter columns are tried; with
  // two or more the error below asks for a choice, as picking one would be a guess.
  if (found.size() == 1) {
    const HeaderField& field = layout.Header[found.front()];
    return UnitColumn(field, found.front(), expected, field.UnitText, layout.HeaderLine);
  }
  if (found.empty()) {
    for (const Quantity instrument : {Quantity::SourceValue, Quantity::Reading}) {
      if (auto column = CompanionColumn(layout, row, instrument, expected)) return *column;
    }
  }
  const std::string count = found.empty() ? "no " + std::string(what) + " column"
                                          : std::to_string(found.size()) + " " + what + " columns";
  throw EMeasuredCurveError(Where(layout.HeaderLine) + "the header names " + count + " that it recognises among " +
                            ColumnList(layout.Header) + "; " + PickColumnsAdvice(words));
}

Columns ResolveColumns(const Layout& layout, const std::vector<std::string>& row, const MeasuredFileRequest& request) {
  const RequestWords& words = WordsOf(request.FrontEnd);
  Columns columns;
  if (request.Columns) {
    const std::size_t v = ChosenColumn(layout.Header, request.Columns->Voltage, layout.HeaderLine, words);
    const std::size_t i = ChosenColumn(layout.Header, request.Columns->Current, layout.HeaderLine, words);
    // The two choices may look different and still meet, such as a position and a name of the same
    // column, so the check is on the resolved indices.
    if (v == i) {
      throw EMeasuredCurveError(Where(layout.HeaderLine) + std::string(words.Columns) + " names column " +
                                std::to_string(v + words.FirstColumn) +
                                " for both the voltage and the current; give two columns, as in " +
                                std::string(words.ColumnsByName) + " or " + std::string(words.ColumnsByNumber));
    }
    columns.Voltage = UnitColumn(layout.Header[v], v, Quantity::Voltage, layout.Header[v].UnitText, layout.HeaderLine);
    columns.Current = UnitColumn(layout.Header[i], i, Quantity::Current, layout.Header[i].UnitText, layout.HeaderLine);
  } else {
    columns.Voltage = RecognisedColumn(layout, row, IsVoltage, Quantity::Voltage, "voltage", words);
    columns.Current = RecognisedColumn(layout, row, IsCurrent, Quantity::Current, "current", words);
  }
  if (request.By) {
    const auto group = FindNamed(layout.Header, *request.By);
    if (!group) {
      throw EMeasuredCurveError(Where(layout.HeaderLine) + "the header names no column " + Quoted(*request.By) +
                                " (" + std::string(words.By) + ") among " + ColumnList(layout.Header));
    }
    columns.Group = group;
  } else {
    const std::vector<std::size_t> groups = ColumnsOf(layout, [](Quantity kind) { return kind == Quantity::Group; });
    // Two or more columns of scans leave Group empty, and the points then all go into one scan;
    // request.By is the way to pick one.
    if (groups.size() == 1) columns.Group = groups.front();
  }
  return columns;
}

bool IsHeader(const std::vector<std::string>& fields, const MeasuredFileRequest& request) {
  std::vector<HeaderField> header;
  for (const std::string& field : fields) header.push_back(SplitHeaderField(field));
  // With both columns chosen by name, only a line that has both is the header, even if other lines
  // name a voltage and a current. One choice by position is enough to go on to the general test
  // below.
  if (request.Columns && !IsColumnNumber(request.Columns->Voltage) && !IsColumnNumber(request.Columns->Current)) {
    return FindNamed(header, request.Columns->Voltage) && FindNamed(header, request.Columns->Current);
  }
  bool voltage = false, current = false;
  for (const HeaderField& field : header) {
    const Quantity kind = Recognised(field);
    // The units in the companion columns are not known yet, so a source value stands in for the
    // voltage and a reading for the current; ResolveColumns finds out later which is which.
    voltage = voltage || IsVoltage(kind) || kind == Quantity::SourceValue;
    current = current || IsCurrent(kind) || kind == Quantity::Reading;
  }
  return voltage && current;
}

// The record of one line of text, as the data's reader reads it.
CsvRecord RecordOf(std::string_view line, char delimiter, int number) {
  std::vector<CsvRecord> records = ReadCsvRecords(line, TextLayout{delimiter, /*CommentLines=*/false, number});
  CsvRecord record = records.empty() ? CsvRecord{} : std::move(records.front());
  record.Line = number;
  return record;
}

// Points kept in blocks as they come, so that growing never copies them all.
struct ScanPoints {
  std::string Name;
  std::deque<SweepSample> Points;
};

// Reads one file and is used once, as Read moves its result out. FindHeader and the CsvReader
// share text_, so the header search has to come first and take no more than its own lines.
class FileReader {
 public:
  FileReader(std::streambuf& input, const MeasuredFileRequest& request) : text_(input), request_(request) {}

  MeasuredFile Read() {
    const std::optional<CsvRecord> first = FindHeader();
    // FindHeader has already taken this row from the buffer, so it must be handled before the
    // reader supplies the next one; otherwise the first row of numbers would be lost.
    if (first) Take(*first);
    // Comment lines among the data are told apart from a missing reading ("#N/A") row by row.
    CsvReader reader(text_, TextLayout{layout_.Delimiter, /*CommentLines=*/false, lineOffset_ + 1});
    while (std::optional<CsvRecord> record = reader.Next()) Take(*record);
    return Finish();
  }

 private:
  // Reads the lines above the header, keeping their metadata; returns the
  // first data row where the file has no header line.
  std::optional<CsvRecord> FindHeader() {
    std::optional<CsvRecord> lastText;
    for (int number = 1;; ++number) {
      std::string raw;
      if (!ReadLine(raw)) break;
      std::string_view line(raw);
      // No text line holds a NUL; UTF-16 puts one beside every ASCII letter.
      if (line.find('\0') != std::string_view::npos) throw EMeasuredCurveError(Where(number) + std::string(NoText));
      // Left in place, the mark would become part of the first name, and "V" would not match.
      if (number == 1 && line.substr(0, ByteOrderMark.size()) == ByteOrderMark) line.remove_prefix(ByteOrderMark.size());
      const std::string_view trimmed = Trimmed(line, Blanks);
      if (trimmed.empty()) continue;
      if (IsComment(trimmed)) {
        ReadMetadataLine(WithoutCommentMark(trimmed), number, file_.Metadata);
        continue;
      }
      // Each line is split by its own delimiter, since text above the table may use another: a
      // title with commas can stand over rows with tabs. The settings of the last line split here
      // are the ones that stay.
      const char delimiter = DelimiterOfLine(trimmed);
      const NumberReader reader{delimiter != ','};
      // The untrimmed line is split, because blanks at its ends can be tabs that delimit empty
      // fields, and losing them would change the count.
      CsvRecord record = RecordOf(line, delimiter, number);
      if (!record.Problem.empty()) throw EMeasuredCurveError(Where(number) + record.Problem);
      lineOffset_ = number;
      layout_.Delimiter = delimiter;
      number_ = reader;
      if (IsHeader(record.Fields, request_)) {
        SetHeader(record);
        return std::nullopt;
      }
      if (record.Fields.size() >= 2 && AllNumbers(record.Fields, reader)) {
        // The last text line before the numbers is the header if it has as many fields, even with
        // names that are not recognised, such as "x,y"; ResolveColumns then needs the columns from
        // the request or refuses. Otherwise the file is taken as having no header.
        if (lastText && lastText->Fields.size() == record.Fields.size()) {
          SetHeader(*lastText);
        } else {
          SetNoHeader(record);
        }
        return record;
      }
      ReadMetadataLine(trimmed, number, file_.Metadata);
      lastText = std::move(record);
      if (number >= MaxPreambleLines) {
        throw EMeasuredCurveError(Where(number) + "the first " + std::to_string(MaxPreambleLines) +
                                  " lines name no voltage and current column and hold no row of numbers; "
                                  "the file needs a header such as 'V,I' above its points");
      }
    }
    if (lastText) {
      SetHeader(*lastText);
      // Called for its error, which lists the names found: the last text line is taken as a header
      // without data. If the columns do resolve, the general error below follows.
      ResolveColumns(layout_, {}, request_);
    }
    throw EMeasuredCurveError("line 1: the file holds no curve; it needs a voltage column V and a current column I");
  }

  bool ReadLine(std::string& line) {
    for (;;) {
      const int c = text_.sbumpc();
      // A last line without line end still counts if it holds anything; an empty rest is the end
      // of the text.
      if (c == std::char_traits<char>::eof()) return !line.empty();
      if (c == '\n') return true;
      line += static_cast<char>(c);
    }
  }

  void SetHeader(const CsvRecord& record) {
    layout_.HeaderLine = record.Line;
    for (const std::string& field : record.Fields) layout_.Header.push_back(SplitHeaderField(field));
    layout_.RowPrefix = !layout_.Header.empty() && IsDataNameField(layout_.Header.front().Text);
    file_.LastLine = record.Line;
  }

  void SetNoHeader(const CsvRecord& first) {
    layout_.HeaderLine = first.Line;
    const std::size_t count = first.Fields.size();
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = i == 0 ? "V" : i == 1 ? "I" : "column " + std::to_string(i + Words().FirstColumn);
      layout_.Header.push_back({name, name, {}});
    }
    headerless_ = true;
    if (count > 2 && !request_.Columns) {
      file_.Notes.push_back("the file has no header: of its " + std::to_string(count) +
                            " columns, the first is read as the voltage in V and the second as the current in A; "
                            "a header line or " + std::string(Words().ColumnsOthers) + " names others");
    }
  }

  void Take(const CsvRecord& record) {
    if (record.Fields.size() == 1 && Trimmed(record.Fields.front(), Blanks).empty() && record.Problem.empty()) return;
    const std::string_view first = Trimmed(record.Fields.front(), Blanks);
    // A row can begin with "#N/A", which looks like a comment but is a missing reading, so it goes
    // on as data. The test comes before that of Problem, so a comment that is malformed as CSV is
    // skipped and not refused.
    if (IsComment(first) && number_(first).Kind != Cell::Missing) return;
    if (!record.Problem.empty()) Refuse(Where(record.Line) + record.Problem);
    for (const std::string& field : record.Fields) {
      if (field.find('\0') != std::string::npos) Refuse(Where(record.Line) + std::string(NoText));
    }
    const std::size_t count = record.Fields.size();
    if (count != layout_.Header.size()) {
      const bool text = HasText(record.Fields, number_);
      const std::string message = Where(record.Line) + std::to_string(count) + (count == 1 ? " field" : " fields") +
                                  " where the header has " + std::to_string(layout_.Header.size());
      // Too many or too few fields without text mean a broken row, refused at once: "0.1,0.2,0.3"
      // under "V,I". With text among the fields the row may be closing text, which is settled by
      // what follows.
      if (!text) Refuse(message);
      Trailing(record, message);
      return;
    }
    if (layout_.RowPrefix && !IsDataValueField(record.Fields.front())) {
      Trailing(record, Where(record.Line) + Quoted(Trimmed(record.Fields.front(), Blanks)) +
                           " begins a row where the header 'DataName' asks for 'DataValue'");
      return;
    }
    // Done once, at the first row with the right number of fields, because companion units stand
    // in the row. CheckDensity multiplies the scale, so a second call would apply the area twice.
    if (!columns_) {
      columns_ = ResolveColumns(layout_, record.Fields, request_);
      CheckDensity();
    }
    const ReadCell v = number_(record.Fields[columns_->Voltage.Index]);
    const ReadCell i = number_(record.Fields[columns_->Current.Index]);
    const auto notANumber = [&](const Column& column) {
      const std::string_view field = Trimmed(record.Fields[column.Index], Blanks);
      std::string message = Where(record.Line) + Quoted(field) + " in column " + column.Name + " is not a finite number";
      // A comma inside a comma-separated field was quoted: "0,5" may be a
      // decimal comma or a thousands separator, and the reader does not guess.
      if (!number_.DecimalComma && NumberReader{true}(field).Kind == Cell::Number) message += DecimalCommaAmbiguous;
      return message;
    };
    // Text in the voltage column may be closing text, so the decision is put off; a row with text
    // only as its current is a damaged point and is refused at once.
    if (v.Kind == Cell::Text) {
      Trailing(record, notANumber(columns_->Voltage));
      return;
    }
    if (i.Kind == Cell::Text) Refuse(notANumber(columns_->Current));
    // This row belongs to the data, even if its readings are missing, so text before it stood in
    // the middle and the file is refused with the message kept for that text.
    EndTrailing();
    if (v.Kind == Cell::Missing || i.Kind == Cell::Missing) {
      dropped_.Add(record.Line);
      return;
    }
    // With "mV" and "mA", the fields -200 and 5 become -0.2 V and 0.005 A.
    const SweepSample point{v.Value * columns_->Voltage.Scale, i.Value * columns_->Current.Scale};
    if (headerless_ && !request_.Columns && (std::fabs(point.V) > LargestHeaderlessVoltage || std::fabs(point.I) > LargestHeaderlessCurrent)) {
      Refuse(Where(record.Line) + "the file has no header, and its first two columns, " +
             Quoted(Trimmed(record.Fields[0], Blanks)) + " and " + Quoted(Trimmed(record.Fields[1], Blanks)) +
             ", do not look like a voltage in V and a current in A; a header line or " +
             std::string(Words().ColumnsOthers) + " names the columns");
    }
    // Only points count, not dropped rows; the point that reaches the limit is still taken and the
    // next one is refused.
    if (++points_ > MaxMeasuredPoints) {
      Refuse(Where(record.Line) + "the file holds more than " + std::to_string(MaxMeasuredPoints) +
             " points, the most a measured curve may have; take every n-th point or split the file");
    }
    ScanOf(record).Points.push_back(point);
    file_.LastLine = record.Line;
  }

  void CheckDensity() {
    Column& current = columns_->Current;
    if (current.Kind != Quantity::CurrentDensity) return;
    // The area of the request comes first, then the one in the file, then the fallback. For
    // "mA/cm2" and 0.09 cm^2 the scale is 1e-3 * 0.09 = 9e-5, so 5 becomes 4.5e-4 A.
    if (request_.S) {
      current.Scale *= *request_.S;
    } else if (file_.Metadata.Area) {
      current.Scale *= file_.Metadata.Area->Value;
      file_.AreaFromFile = true;
    } else if (request_.FallbackS) {
      current.Scale *= *request_.FallbackS;
    } else {
      Refuse(Where(layout_.HeaderLine) + "column " + Quoted(current.Name) +
             " holds a current density, which needs the cell area to become a current: give it as S "
             "(" + std::string(Words().Area) + ") or in a line above the header, as in 'Area: 0.09 cm2'");
    }
  }

  ScanPoints& ScanOf(const CsvRecord& record) {
    // Without a column of scans the name is empty for each row, so one scan takes all points. Rows
    // of one name join the same scan even when others lie between them.
    const std::string name = columns_->Group ? std::string(Trimmed(record.Fields[*columns_->Group], Blanks)) : "";
    const auto found = scanIndex_.find(name);
    if (found != scanIndex_.end()) return scans_[found->second];
    if (scans_.size() == MaxMeasuredScans) {
      Refuse(Where(record.Line) + "column " + Quoted(layout_.Header[*columns_->Group].Text) + " holds more than " +
             std::to_string(MaxMeasuredScans) + " different values, more scans than a file holds; " + std::string(Words().By) +
             " names the column of scans");
    }
    // The index is the size before the push, so this line has to come first.
    scanIndex_.emplace(name, scans_.size());
    scans_.push_back({name, {}});
    return scans_.back();
  }

  // A line that is not a point: the end of the data when no point follows.
  void Trailing(const CsvRecord& record, const std::string& message) {
    if (trailing_.Count == 0) trailingMessage_ = message;
    trailing_.Add(record.Line);
  }

  void EndTrailing() {
    if (trailing_.Count > 0) Refuse(trailingMessage_);
  }

  [[noreturn]] static void Refuse(const std::string& message) { throw EMeasuredCurveError(message); }

  MeasuredFile Finish() {
    if (dropped_.Count > 0) {
      file_.Warnings.push_back(std::to_string(dropped_.Count) + (dropped_.Count == 1 ? " row is" : " rows are") +
                               " dropped, their voltage or current being blank, NaN, #N/A, infinite or an overflow "
                               "reading (1e30 or more): line " + LineList(dropped_.First, dropped_.Count));
    }
    // Text right below the header, with no point before it, is no summary
    // after the data: it is the data, unreadable.
    if (trailing_.Count > 0 && points_ == 0) Refuse(trailingMessage_);
    if (trailing_.Count > 0) {
      file_.Notes.push_back("the data end at line " + std::to_string(file_.LastLine) + "; " +
                            std::to_string(trailing_.Count) + (trailing_.Count == 1 ? " line" : " lines") +
                            " of text after them (line " + LineList(trailing_.First, trailing_.Count) +
                            ") are not read");
    }
    // A file with a header and no points still gives one scan, unnamed and empty, so callers find
    // at least one.
    if (scans_.empty()) scans_.push_back({});
    for (ScanPoints& scan : scans_) {
      file_.Scans.push_back({scan.Name, std::vector<SweepSample>(scan.Points.begin(), scan.Points.end())});
      // Each deque gives back its blocks as soon as it is copied, so of several scans only one is
      // held twice at a time.
      std::deque<SweepSample>().swap(scan.Points);
    }
    return std::move(file_);
  }

  MeasuredTextBuffer text_;
  const MeasuredFileRequest& request_;
  const RequestWords& Words() const { return WordsOf(request_.FrontEnd); }
  MeasuredFile file_;
  Layout layout_;
  NumberReader number_{false};
  std::optional<Columns> columns_;
  bool headerless_ = false;
  int lineOffset_ = 0;
  std::size_t points_ = 0;
  std::deque<ScanPoints> scans_;
  std::map<std::string, std::size_t> scanIndex_;
  LineTally dropped_;
  LineTally trailing_;
  std::string trailingMessage_;
};

// The bytes of a text, read where they are.
class TextBuffer : public std::streambuf {
 public:
  explicit TextBuffer(std::string_view text) {
    // setg takes char*, hence the cast; the characters are not copied, so the text must outlive
    // the buffer. With no refill defined, the end of this area is the end of the input.
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

}  // namespace

MeasuredFile ReadMeasuredFile(std::streambuf& input, const MeasuredFileRequest& request) {
  return FileReader(input, request).Read();
}

MeasuredFile ReadMeasuredFile(std::string_view text, const MeasuredFileRequest& request) {
  TextBuffer buffer(text);
  return ReadMeasuredFile(buffer, request);
}

}  // namespace ivcurve
