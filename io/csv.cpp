#include "io/csv.h"

#include <streambuf>

namespace ivcurve {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr char Quote = '"';
constexpr char Separator = ',';
constexpr int EndOfInput = std::char_traits<char>::eof();
constexpr char BlankRuns = ' ';

}  // namespace

CsvReader::CsvReader(std::streambuf& input, TextLayout layout)
    : input_(input), layout_(layout), line_(layout.FirstLine) {
  if (layout.FirstLine != 1) return;
  for (std::size_t i = 0; i < ByteOrderMark.size(); ++i) {
    if (Peek(i) != static_cast<unsigned char>(ByteOrderMark[i])) return;
  }
  pending_.clear();
}

int CsvReader::PeekAhead(std::size_t ahead) {
  while (pending_.size() <= ahead) {
    const int c = input_.sbumpc();
    if (c == EndOfInput) return EndOfInput;
    pending_ += static_cast<char>(c);
  }
  return static_cast<unsigned char>(pending_[ahead]);
}

char CsvReader::TakePending() {
  const char c = pending_.front();
  pending_.erase(0, 1);
  return c;
}

bool CsvReader::AtDelimiter() {
  return layout_.Delimiter == BlankRuns ? AtBlank() : Peek() == layout_.Delimiter;
}

bool CsvReader::AtComment() {
  return layout_.CommentLines && (Peek() == '#' || Peek() == '%' || (Peek() == '/' && Peek(1) == '/'));
}

void CsvReader::SkipLineEnd() {
  if (Take() == '\r' && Peek() == '\n') Take();
  ++line_;
}

void CsvReader::SkipLine() {
  while (!AtEnd() && !AtLineEnd() && !PastEveryBound()) Take();
  if (!AtEnd()) SkipLineEnd();
}

void CsvReader::SkipBlanks() {
  while (AtBlank() && !PastEveryBound()) Take();
}

std::optional<CsvRecord> CsvReader::Next() {
  if (stopped_) return std::nullopt;
  recordBytes_ = 0;  // the bytes skipped before the record, bounded as a record is
  for (;;) {
    if (layout_.Delimiter == BlankRuns) SkipBlanks();
    if (AtEnd()) return std::nullopt;
    if (PastEveryBound()) {
      stopped_ = true;
      CsvRecord nothing{{std::string()}, line_, "the input holds nothing but empty lines" +
                                                    std::string(layout_.CommentLines ? " and comments" : "") +
                                                    " in its next " +
                                                    std::to_string(MaxCsvRecordBytes + MaxCsvSkippedBytes) +
                                                    " bytes; it is read no further"};
      nothing.End = RecordEnd::Stopped;
      return nothing;
    }
    if (AtLineEnd()) {
      SkipLineEnd();
    } else if (AtComment()) {
      SkipLine();
    } else {
      break;
    }
  }
  CsvRecord record;
  record.Line = line_;
  recordBytes_ = 0;
  for (;;) {
    const bool quoted = Peek() == Quote;
    std::string field = quoted ? ReadQuotedField(record) : ReadPlainField();
    if (recordBytes_ <= MaxCsvRecordBytes) record.Fields.push_back(std::move(field));
    if (recordBytes_ > MaxCsvRecordBytes && !record.TooLong) {
      record.TooLong = true;
      Complain(record, "the record is longer than " + std::to_string(MaxCsvRecordBytes) + " bytes");
    }
    if (PastEveryBound()) {
      stopped_ = true;
      record.End = RecordEnd::Stopped;
      if (!quoted) {
        record.Problem = "the record is longer than " + std::to_string(MaxCsvRecordBytes) +
                         " bytes and has no line end in the " + std::to_string(MaxCsvSkippedBytes) +
                         " bytes after them; the input is read no further";
      }
      break;
    }
    if (layout_.Delimiter == BlankRuns) SkipBlanks();
    if (AtEnd()) {
      if (lastTaken_ != '\n' && lastTaken_ != '\r') record.End = RecordEnd::InputEnd;
      break;
    }
    if (!AtLineEnd()) {
      if (layout_.Delimiter != BlankRuns) Take();
      continue;
    }
    SkipLineEnd();
    break;
  }
  if (record.TooLong) record.Fields.assign(1, std::string());
  return record;
}

// Keeps the byte while the record is within its bound.
void CsvReader::Append(std::string& field, char c) const {
  if (recordBytes_ <= MaxCsvRecordBytes) field += c;
}

void CsvReader::Complain(CsvRecord& record, const std::string& problem) {
  if (record.Problem.empty()) record.Problem = problem;
}

std::string CsvReader::ReadPlainField() {
  std::string field;
  while (!AtEnd() && !AtDelimiter() && !AtLineEnd() && !PastEveryBound()) {
    const char c = Take();
    Append(field, c);
  }
  return field;
}

std::string CsvReader::ReadQuotedField(CsvRecord& record) {
  const int startLine = line_;
  std::string field;
  Take();
  for (;;) {
    if (AtEnd() || PastEveryBound()) record.OpenQuote = true;
    if (AtEnd()) {
      Complain(record, "the quoted field that starts on line " + std::to_string(startLine) +
                           " has no closing quote");
      return field;
    }
    if (PastEveryBound()) {
      record.Problem = "the quoted field that starts on line " + std::to_string(startLine) +
                       " has no closing quote in its first " + std::to_string(MaxCsvRecordBytes + MaxCsvSkippedBytes) +
                       " bytes; the input is read no further";
      return field;
    }
    const char c = Take();
    if (c == '\n' || (c == '\r' && Peek() != '\n')) ++line_;
    if (c != Quote) {
      Append(field, c);
    } else if (Peek() == Quote) {
      Append(field, Take());
    } else {
      break;
    }
  }
  if (!AtEnd() && !AtDelimiter() && !AtLineEnd()) {
    Complain(record, "text follows a closing quote on line " + std::to_string(line_));
    field += ReadPlainField();
  }
  return field;
}

namespace {

// The bytes of a text read in place.
class TextBuffer : public std::streambuf {
 public:
  explicit TextBuffer(std::string_view text) {
    char* const start = const_cast<char*>(text.data());  // only ever read
    setg(start, start, start + text.size());
  }
};

}  // namespace

std::vector<CsvRecord> ReadCsvRecords(std::string_view text, TextLayout layout) {
  TextBuffer buffer(text);
  CsvReader reader(buffer, layout);
  std::vector<CsvRecord> records;
  while (std::optional<CsvRecord> record = reader.Next()) records.push_back(std::move(*record));
  return records;
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted(1, Quote);
  for (const char c : text) {
    if (c == Quote) quoted += Quote;
    quoted += c;
  }
  quoted += Quote;
  return quoted;
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += Separator;
    line += CsvField(fields[i]);
  }
  return line;
}

}  // namespace ivcurve
