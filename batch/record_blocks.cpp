#include "batch/record_blocks.h"

#include <algorithm>
#include <utility>

namespace ivcurve {

namespace {

constexpr char Quote = '"';
constexpr char Separator = ',';
constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';

bool IsLineEnd(char c) { return c == LineFeed || c == CarriageReturn; }

// Where the bytes so far leave a record, as CsvReader reads it: a quote opens
// a quoted field only at a field's start; inside one, a doubled quote is a
// quote and a single one closes it, after which text up to the next separator
// or line end is plain. A line end (LF, CR, or CR LF as one) outside quotes
// ends the record, or at a line's start is an empty line.
enum class Place { LineStart, FieldStart, Plain, Quoted, QuoteInQuoted };

Place After(Place place, char c) {
  switch (place) {
    case Place::LineStart:
    case Place::FieldStart:
    case Place::Plain:
      if (IsLineEnd(c)) return Place::LineStart;
      if (c == Separator) return Place::FieldStart;
      return place != Place::Plain && c == Quote ? Place::Quoted : Place::Plain;
    case Place::Quoted:
      return c == Quote ? Place::QuoteInQuoted : Place::Quoted;
    case Place::QuoteInQuoted:
      if (IsLineEnd(c)) return Place::LineStart;
      if (c == Quote) return Place::Quoted;
      return c == Separator ? Place::FieldStart : Place::Plain;
  }
  return place;
}

}  // namespace

// The bytes taken past the cut, then the rest of the input, for the reader
// that parses from there on.
class RecordBlockReader::ChainedBuffer : public std::streambuf {
 public:
  ChainedBuffer(std::string taken, std::streambuf& rest) : taken_(std::move(taken)), rest_(rest) {
    setg(taken_.data(), taken_.data(), taken_.data() + taken_.size());
  }

 protected:
  // Called once the bytes taken are read.
  int_type underflow() override { return rest_.sgetc(); }
  int_type uflow() override { return rest_.sbumpc(); }

 private:
  std::string taken_;
  std::streambuf& rest_;
};

RecordBlockReader::RecordBlockReader(std::streambuf& input, int firstLine, std::size_t recordsPerBlock)
    : input_(input), line_(firstLine), recordsPerBlock_(recordsPerBlock) {}

RecordBlockReader::~RecordBlockReader() = default;

std::optional<RecordBlock> RecordBlockReader::Next() {
  if (ended_) return std::nullopt;
  return parser_ ? NextParsed() : NextCut();
}

// Appends what the input holds at hand, up to FetchBytes (one byte, which
// makes it read more, when it holds none); false at its end.
bool RecordBlockReader::Fetch(std::string& text) {
  const std::streamsize available = std::min<std::streamsize>(input_.in_avail(), FetchBytes);
  if (available > 0) {
    const std::size_t old = text.size();
    text.resize(old + static_cast<std::size_t>(available));
    text.resize(old + static_cast<std::size_t>(input_.sgetn(&text[old], available)));
    return true;
  }
  const int c = input_.sbumpc();
  if (c == std::char_traits<char>::eof()) return false;
  text += static_cast<char>(c);
  return true;
}

// Cuts only where a record that is not empty ends, after its whole line end:
// empty lines count toward the bytes that the reader skips before the next
// record, which a reader of the whole input bounds as it bounds a record.
std::optional<RecordBlock> RecordBlockReader::NextCut() {
  RecordBlock block;
  block.FirstLine = line_;
  block.Text = std::move(carried_);
  carried_.clear();
  Place place = Place::LineStart;
  std::size_t records = 0;
  std::size_t lastEnd = 0;       // after the last record's line end, where the block may end
  int line = line_;              // of the byte at `at`
  bool lineEndPending = false;   // a record ended with CR: the cut waits to see whether LF follows
  char previous = 0;
  const auto cutAt = [&](std::size_t end) {
    carried_.assign(block.Text, end, std::string::npos);
    block.Text.resize(end);
  };
  for (std::size_t at = 0;; ++at) {
    if (at == block.Text.size()) {
      bool more = false;
      try {
        more = Fetch(block.Text);
      } catch (const Exception&) {
        block.ReadFailure = std::current_exception();
      }
      if (!more) {
        ended_ = true;
        if (block.Text.empty() && !block.ReadFailure) return std::nullopt;
        return block;
      }
    }
    const char c = block.Text[at];
    const bool crLf = previous == CarriageReturn && c == LineFeed;
    previous = c;
    if (c == CarriageReturn || (c == LineFeed && !crLf)) ++line;  // in a quoted field too
    if (lineEndPending) {
      lineEndPending = false;
      lastEnd = crLf ? at + 1 : at;
      line_ = crLf ? line : line - (IsLineEnd(c) ? 1 : 0);
      if (records == recordsPerBlock_ || lastEnd >= BytesPerBlock) {
        cutAt(lastEnd);
        return block;
      }
      if (crLf) continue;
    }
    const Place before = place;
    place = After(place, c);
    if (place == Place::LineStart && before != Place::LineStart) {
      ++records;
      if (c == CarriageReturn) {
        lineEndPending = true;
        continue;
      }
      lastEnd = at + 1;
      line_ = line;
      if (records == recordsPerBlock_ || lastEnd >= BytesPerBlock) {
        cutAt(lastEnd);
        return block;
      }
    } else if (at + 1 - lastEnd > LongestCutRecordBytes) {
      chained_ = std::make_unique<ChainedBuffer>(block.Text.substr(lastEnd), input_);
      parser_.emplace(*chained_, LayoutFrom(line_));
      block.Text.resize(lastEnd);
      return block;
    }
  }
}

std::optional<RecordBlock> RecordBlockReader::NextParsed() {
  RecordBlock block;
  try {
    while (block.Parsed.size() < recordsPerBlock_) {
      std::optional<CsvRecord> record = parser_->Next();
      if (!record) {
        ended_ = true;
        break;
      }
      if (record->End == RecordEnd::Stopped) {
        block.Stopped = std::move(*record);
        ended_ = true;
        break;
      }
      block.Parsed.push_back(std::move(*record));
    }
  } catch (const Exception&) {
    block.ReadFailure = std::current_exception();
    ended_ = true;
  }
  if (block.Parsed.empty() && !block.ReadFailure && !block.Stopped) return std::nullopt;
  return block;
}

}  // namespace ivcurve
