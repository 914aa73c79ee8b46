#pragma once

// A batch's records cut into blocks of whole records on the thread that reads
// the input, so that the threads that run the sets also parse them: finding
// where a record ends costs a glance at each byte, parsing it far more.

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "core/errors.h"
#include "io/csv.h"

namespace ivcurve {

// A block ends at the first record's end after the records it may hold or
// after this many bytes, whichever comes first, so that a block of long
// records stays small.
constexpr std::size_t BytesPerBlock = 64 * 1024;
// A record still open after this many bytes (beyond MaxCsvRecordBytes, so
// malformed anyway), or a run of empty lines that long, may not end before
// the input does: from there on the reading thread parses the records itself,
// in bounded memory, as a reader of the whole input would.
constexpr std::size_t LongestCutRecordBytes = 2 * MaxCsvRecordBytes;
// Bytes taken from the input at once: those it holds at hand, up to this many,
// so that it is never read far ahead of the block being cut.
constexpr std::streamsize FetchBytes = 4096;

// The layout of a batch (CsvReader's default) for its text read on from line
// firstLine.
inline TextLayout LayoutFrom(int firstLine) {
  TextLayout layout;
  layout.FirstLine = firstLine;
  return layout;
}

// Whole records of the input: either their text, which starts on FirstLine
// and parses as the rest of the input would there (ReadCsvRecords with
// LayoutFrom(FirstLine)), or
// records already parsed. What ends the input right after the block, if
// anything: ReadFailure, the error of an input that cannot be read further
// (an Exception), or Stopped, a record past every bound (RecordEnd::Stopped).
struct RecordBlock {
  std::string Text;
  int FirstLine = 0;
  std::vector<CsvRecord> Parsed;
  std::exception_ptr ReadFailure;
  std::optional<CsvRecord> Stopped;
};

// The records of a comma-separated input, in order, in blocks of at most
// recordsPerBlock records (the default TextLayout of CsvReader). The input
// goes on from line firstLine, where a CsvReader has read the header.
class RecordBlockReader {
 public:
  RecordBlockReader(std::streambuf& input, int firstLine, std::size_t recordsPerBlock);
  ~RecordBlockReader();
  RecordBlockReader(const RecordBlockReader&) = delete;
  RecordBlockReader& operator=(const RecordBlockReader&) = delete;

  // The next block; none at the end of the input or after a read failure.
  std::optional<RecordBlock> Next();

 private:
  class ChainedBuffer;

  std::optional<RecordBlock> NextCut();
  std::optional<RecordBlock> NextParsed();
  bool Fetch(std::string& text);

  std::streambuf& input_;
  int line_;
  std::size_t recordsPerBlock_;
  std::string carried_;  // bytes taken from the input past the last block's end
  bool ended_ = false;
  std::unique_ptr<ChainedBuffer> chained_;  // once the reader parses the records itself
  std::optional<CsvReader> parser_;
};

}  // namespace ivcurve
