#include "batch/record_blocks.h"

#include <algorithm>
#include <utility>

namespace ivcurve {

namespace {

constexpr char Quote = '"';
constexpr char Separator = ',';
constexpr char LineEnd = '\n';

// Where the bytes so far leave a record, as CsvReader reads it: a quote opens
// a quoted field only at a field's start; inside one, a doubled quote is a
// quote and a single one closes it, after which text up to the next separator
// or line end is plain. A line end outside quotes ends the record (or is an
// empty line); a CR before it changes nothing.
enum class Place { FieldStart, Plain, Quoted, QuoteInQuoted };

Place After(Place place, char c) {
  switch (place) {
    case Place::FieldStart:
    case Place::Plain:
      if (c == Separator || c == LineEnd) return Place::FieldStart;
      return place == Place::FieldStart && c == Quote ? Place::Quoted : Place::Plain;
    case Place::Quoted:
      return c == Quote ? Place::QuoteInQuoted : Place::Quoted;
    case Place::QuoteInQuoted:
      if (c == Quote) return Place::Quoted;
      if (c == Separator || c == LineEnd) return Place::FieldStart;
      return Place::Plain;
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

std::optional<RecordBlock> RecordBlockReader::NextCut() {
  RecordBlock block;
  block.FirstLine = line_;
  block.Text = std::move(carried_);
  carried_.clear();
  Place place = Place::FieldStart;
  std::size_t records = 0;
  std::size_t recordStart = 0;  // of the record still open, which starts on line_
  int line = line_;              // of the byte at `at`
  for (std::size_t at = 0;; ++at) {
    if (at == block.Text.size()) {
      bool more = false;
      try {
        more = Fetch(block.Text);
      } catch (...) {
        block.ReadFailure = std::current_exception();
      }
      if (!more) {
        ended_ = true;
        if (block.Text.empty() && !block.ReadFailure) return std::nullopt;
        return block;
      }
    }
    const char c = block.Text[at];
    place = After(place, c);
    if (c == LineEnd) ++line;  // in a quoted field too
    if (c == LineEnd && place == Place::FieldStart) {
      ++records;
      line_ = line;
      recordStart = at + 1;
      if (records == recordsPerBlock_ || recordStart >= BytesPerBlock) {
        carried_.assign(block.Text, recordStart, std::string::npos);
        block.Text.resize(recordStart);
        return block;
      }
    } else if (at + 1 - recordStart > LongestCutRecordBytes) {
      chained_ = std::make_unique<ChainedBuffer>(block.Text.substr(recordStart), input_);
      parser_.emplace(*chained_, TextLayout{}, line_);
      block.Text.resize(recordStart);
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
      block.Parsed.push_back(std::move(*record));
    }
  } catch (...) {
    block.ReadFailure = std::current_exception();
    ended_ = true;
  }
  if (block.Parsed.empty() && !block.ReadFailure) return std::nullopt;
  return block;
}

}  // namespace ivcurve
