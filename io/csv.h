#pragma once

// Delimited text, the one reader of it for batches and measured curves:
// comma-separated values as spreadsheets write them, and the semicolon-, tab-
// and blank-separated columns of instruments. Fields are separated by the
// delimiter, records by line ends (LF, CRLF or a lone CR, as old Mac files
// have); a field in double quotes may hold delimiters, line ends and doubled
// quotes ("" for one ").

#include <cstddef>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace ivcurve {

// How the fields and records of a text are laid out.
struct TextLayout {
  // Comma, semicolon or tab; a blank (' ') stands for runs of spaces and tabs,
  // where blanks before the first field and after the last separate nothing.
  char Delimiter = ',';
  // Whether lines that start with "#", "%" or "//" are comments, holding no record.
  bool CommentLines = false;
  // The number of the text's first line, for a text read on from a line of a
  // file; only a text from line 1, a file's start, may begin with a byte
  // order mark.
  int FirstLine = 1;
};

// How a record ends.
enum class RecordEnd {
  LineEnd,
  InputEnd,  // at the end of the input, its last byte no line end, as in a file cut short
  Stopped,   // past every bound (see MaxCsvSkippedBytes): the reader reads no further
};

struct CsvRecord {
  std::vector<std::string> Fields;
  int Line = 0;         // the line on which the record starts, from 1
  std::string Problem;  // why the record is malformed; empty when it is well formed
  RecordEnd End = RecordEnd::LineEnd;
  bool TooLong = false;    // longer than MaxCsvRecordBytes, its fields dropped
  bool OpenQuote = false;  // a quoted field has no closing quote
};

// A record holds at most this many bytes (fields, commas and quotes), so that
// reading any file takes bounded memory; a longer record is malformed and
// keeps none of its text, one empty field. A thousand columns of long numbers fit.
constexpr std::size_t MaxCsvRecordBytes = 64 * 1024;
// Bytes past that bound read in search of the record's end, so that the
// records after a long one still read. A record with no end within them is
// taken to be endless (/dev/zero, a stream of garbage): it ends the input,
// with its own problem, instead of reading forever.
constexpr std::size_t MaxCsvSkippedBytes = 1024 * 1024;

// Reads records one at a time from a stream of bytes, so that a file of any
// length is read in constant memory. Empty lines (and with blank delimiters,
// lines of blanks) hold no record; a UTF-8 byte order mark at the start of a
// file (a text from line 1) is skipped. An error of the stream's buffer (an
// exception from its underflow) goes through to the caller.
class CsvReader {
 public:
  explicit CsvReader(std::streambuf& input, TextLayout layout = {});

  // The next record, or nothing at the end of the input and after a record
  // that ended Stopped.
  std::optional<CsvRecord> Next();

  // The line of the next byte. Between records the reader holds no byte of
  // its input back (a record's lookahead ends with its line end), so that
  // another reader may go on from there, with this as its FirstLine.
  int Line() const { return line_; }

 private:
  // The next bytes, inline where no lookahead is pending, as for almost every byte.
  int Peek(std::size_t ahead = 0) { return pending_.empty() && ahead == 0 ? input_.sgetc() : PeekAhead(ahead); }
  char Take() {
    ++recordBytes_;
    lastTaken_ = pending_.empty() ? static_cast<char>(input_.sbumpc()) : TakePending();
    return lastTaken_;
  }
  int PeekAhead(std::size_t ahead);
  char TakePending();
  bool AtEnd() { return Peek() == std::char_traits<char>::eof(); }
  bool AtLineEnd() { return Peek() == '\n' || Peek() == '\r'; }
  bool PastEveryBound() const { return recordBytes_ > MaxCsvRecordBytes + MaxCsvSkippedBytes; }
  bool AtDelimiter();
  bool AtBlank() { return Peek() == ' ' || Peek() == '\t'; }
  bool AtComment();
  void SkipLineEnd();
  void SkipLine();
  void SkipBlanks();
  void Append(std::string& field, char c) const;
  void Complain(CsvRecord& record, const std::string& problem);
  std::string ReadPlainField();
  std::string ReadQuotedField(CsvRecord& record);

  std::streambuf& input_;
  TextLayout layout_;
  std::string pending_;  // bytes taken from input_ for lookahead, not yet read
  int line_ = 1;
  std::size_t recordBytes_ = 0;
  bool stopped_ = false;
  char lastTaken_ = '\n';
};

// The records of text, in order, as CsvReader reads them.
std::vector<CsvRecord> ReadCsvRecords(std::string_view text, TextLayout layout = {});

// The field as a CSV writer writes it: in quotes when it holds a comma, a quote
// or a line end, else unchanged.
std::string CsvField(std::string_view text);

// The fields joined into one record, without a line end.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace ivcurve
