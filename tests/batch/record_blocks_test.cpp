// The blocks that the reading thread cuts hold the records one reader of the
// whole input reads, line numbers and problems included, however the input
// hands its bytes over and wherever the cuts fall.

#include <gtest/gtest.h>

#include <algorithm>
#include <streambuf>
#include <string>
#include <vector>

#include "batch/batch_input.h"
#include "batch/record_blocks.h"
#include "io/csv.h"

namespace ivcurve {
namespace {

// Forty records, the repeats used below, fill two blocks of this size and half of a third.
constexpr std::size_t RecordsPerBlock = 16;

// Hands its text over a few bytes at a time, as a pipe may, and fails with
// BatchFileError, as a file that cannot be read does, once failAt bytes are
// read, if failAt is within the text.
class TrickleBuffer : public std::streambuf {
 public:
  TrickleBuffer(std::string text, std::size_t piece, std::size_t failAt = std::string::npos)
      : text_(std::move(text)), piece_(piece), failAt_(failAt) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Tested before the end of the text, so a failAt equal to the text's length raises the error
    // instead of ending the input.
    if (next_ >= failAt_) throw BatchFileError("the disk is gone");
    if (next_ == text_.size()) return traits_type::eof();
    // A piece stops short at failAt, so the bytes before it are still handed over: with piece 7
    // and failAt 10 the reads give 7 bytes, then 3, then the exception.
    const std::size_t length = std::min({piece_, text_.size() - next_, failAt_ - next_});
    setg(&text_[next_], &text_[next_], &text_[next_] + length);
    next_ += length;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t failAt_;
  std::size_t next_ = 0;
};

// The records after the header as the blocks give them.
std::vector<CsvRecord> BlockRecords(std::streambuf& input, std::string* failure = nullptr) {
  // Takes the header off the same buffer that the block reader then continues from; header.Line()
  // tells that reader where the line count stands.
  CsvReader header(input);
  header.Next();
  RecordBlockReader blocks(input, header.Line(), RecordsPerBlock);
  std::vector<CsvRecord> records;
  while (std::optional<RecordBlock> block = blocks.Next()) {
    // A block brings either raw text or records already parsed, not both. Raw text is parsed from
    // the block's first line so that its records carry the line numbers of the whole input.
    EXPECT_TRUE(block->Text.empty() || block->Parsed.empty());
    const std::vector<CsvRecord> cut = ReadCsvRecords(block->Text, LayoutFrom(block->FirstLine));
    records.insert(records.end(), cut.begin(), cut.end());
    records.insert(records.end(), block->Parsed.begin(), block->Parsed.end());
    if (block->Stopped) records.push_back(*block->Stopped);
    if (block->ReadFailure) {
      try {
        std::rethrow_exception(block->ReadFailure);
      } catch (const BatchFileError& error) {
        if (failure) *failure = error.Details().Reason;
      }
    }
  }
  return records;
}

void ExpectSameRecords(const std::vector<CsvRecord>& got, const std::vector<CsvRecord>& expected,
                       const std::string& what) {
  // A mismatch leaves this function at once, which keeps the loop from indexing past the end of
  // expected.
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Fields, expected[i].Fields) << what << ", record " << i;
    EXPECT_EQ(got[i].Line, expected[i].Line) << what << ", record " << i;
    EXPECT_EQ(got[i].Problem, expected[i].Problem) << what << ", record " << i;
    EXPECT_EQ(got[i].End, expected[i].End) << what << ", record " << i;
  }
}

// Records that a cut by line ends alone, or by the parity of quotes, would
// split or join wrongly, each repeated past several blocks.
struct BlockCase {
  const char* What;
  std::string Piece;
};

// The piece with a quote inside a plain field shows why counting quotes is not enough: two quotes
// precede its inner line end, an even number that would wrongly allow a cut, and three precede the
// real end of the record. The byte order mark's literal is split because the 1 after it would
// otherwise be read as another hex digit.
const BlockCase Cases[] = {
    {"plain records", "1,2\n"},
    {"CR LF line ends and empty lines", "1,2\r\n\r\n\n3,4\r\n"},
    {"line ends in quotes", "\"a\nb\",\"c\r\n\"\n"},
    {"doubled quotes", "\"say \"\"hi\"\"\n now\",2\n"},
    {"a quote inside a plain field, then a quoted line end", "a\"b,\"c\nd\"\n"},
    {"text after a closing quote", "\"10\"x\ny,\"z\"\"\"w\n"},
    {"lone CRs", "1\r2,3\r\r\"a\rb\"\r"},
    {"CR LF inside quotes and out", "\"a\r\nb\",1\r\n"},
    {"bytes of a byte order mark", "\xEF\xBB\xBF" "1,2\n"},
    {"a separator before the line end", "1,\n,\n"},
};

TEST(RecordBlocksTest, BlocksHoldTheRecordsOfOneReaderOfTheWholeInput) {
  for (const BlockCase& c : Cases) {
    // Plain records ahead shift the cuts to every place in the pieces.
    for (std::size_t shift = 0; shift < RecordsPerBlock; ++shift) {
      std::string text = "S,Jph\n";
      for (std::size_t i = 0; i < shift; ++i) text += "1,2\n";
      for (int i = 0; i < 40; ++i) text += c.Piece;
      // The input ends after a whole piece, in a record with no line end, or in an open quote that
      // takes in the line after it.
      for (const std::string& ending : {std::string(), std::string("5,6"), std::string("\"open\n7,8\n")}) {
        const std::string whole = text + ending;
        std::vector<CsvRecord> expected = ReadCsvRecords(whole);
        expected.erase(expected.begin());
        // Pieces of one byte put CR and LF, or the two halves of a doubled quote, into separate
        // reads; the last size hands over everything at once.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, whole.size()}) {
          TrickleBuffer input(whole, piece);
          ExpectSameRecords(BlockRecords(input), expected,
                            std::string(c.What) + " after " + std::to_string(shift) + " ending '" + ending + "'");
        }
      }
    }
  }
}

TEST(RecordBlocksTest, BlocksEndAfterTheirRecordsOrBytesWhicheverComesFirst) {
  // Three such rows exceed BytesPerBlock, since rounding loses at most 2 bytes and the line ends
  // add 3. Long rows therefore meet the byte limit well before 16 records, while 16 short rows
  // take only 64 bytes.
  const std::string longField(BytesPerBlock / 3, '7');
  for (const std::string& row : {std::string("1,2\n"), longField + "\n"}) {
    std::string text = "S\n";
    for (std::size_t i = 0; i < 5 * RecordsPerBlock; ++i) text += row;
    TrickleBuffer input(text, 100);
    CsvReader header(input);
    header.Next();
    RecordBlockReader blocks(input, header.Line(), RecordsPerBlock);
    while (std::optional<RecordBlock> block = blocks.Next()) {
      const std::size_t records = ReadCsvRecords(block->Text, LayoutFrom(block->FirstLine)).size();
      EXPECT_LE(records, RecordsPerBlock);
      // A block may pass the byte limit only by finishing the row that reaches it, so the excess
      // stays below one row.
      EXPECT_LT(block->Text.size(), BytesPerBlock + row.size());
    }
  }
}

TEST(RecordBlocksTest, ARecordThatMayNeverEndIsParsedInBoundedMemoryAndTheRestAfterIt) {
  // The tails differ in how the long stretch ends: a quote that never closes takes in the rest, a
  // plain field ends at its line end, and empty lines yield no record but move the line number of
  // 5,6. The last two exceed the record and skip limits together, and the blocks must still match
  // the single reader there.
  const std::string unclosed = "1,\"" + std::string(3 * LongestCutRecordBytes, 'x') + "\n2\n";
  const std::string beyond = "1," + std::string(3 * LongestCutRecordBytes, 'x') + "\n2\n\"3\n4\"\n";
  const std::string emptyLines = std::string(3 * LongestCutRecordBytes, '\n') + "5,6\n";
  const std::string endless = "7,\"" + std::string(MaxCsvRecordBytes + MaxCsvSkippedBytes + 10, 'y') + "\"\n8\n";
  const std::string endlessEmptyLines = std::string(MaxCsvRecordBytes + MaxCsvSkippedBytes + 10, '\r') + "9\n";
  for (const std::string& tail : {unclosed, beyond, emptyLines, endless, endlessEmptyLines}) {
    std::string text = "S,Jph\n";
    for (int i = 0; i < 40; ++i) text += "\"a\nb\",1\n";
    text += tail;
    std::vector<CsvRecord> expected = ReadCsvRecords(text);
    expected.erase(expected.begin());
    TrickleBuffer input(text, 4096);
    ExpectSameRecords(BlockRecords(input), expected, tail.substr(0, 4));
  }
}

TEST(RecordBlocksTest, AReadFailureComesAfterTheRecordsReadBeforeIt) {
  std::string text = "S,Jph\n";
  for (int i = 0; i < 50; ++i) text += std::to_string(i) + ",1\n";
  // The header takes 6 bytes, rows 0 to 9 take 40 and rows 10 to 29 take 100, so the failure comes
  // at byte 146, after twenty reads of 7 bytes and one of 6. Exactly 30 whole records lie before
  // it, and the second block is cut short at 14.
  const std::size_t failAt = text.find("30,1\n");
  TrickleBuffer input(text, 7, failAt);
  std::string failure;
  const std::vector<CsvRecord> records = BlockRecords(input, &failure);
  EXPECT_EQ(failure, "the disk is gone");
  ASSERT_EQ(records.size(), 30u);
  EXPECT_EQ(records.back().Fields, (std::vector<std::string>{"29", "1"}));
}

}  // namespace
}  // namespace ivcurve
