#include "io/csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace ivcurve {
namespace {

using FieldList = std::vector<std::string>;

struct ExpectedRecord {
  FieldList Fields;
  int Line;
  std::string Problem;
};

struct ReadCase {
  std::string Text;
  std::vector<ExpectedRecord> Records;
};

void ExpectRecords(const ReadCase& c) {
  const std::vector<CsvRecord> records = ReadCsvRecords(c.Text);
  ASSERT_EQ(records.size(), c.Records.size()) << c.Text;
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].Fields, c.Records[i].Fields) << c.Text;
    EXPECT_EQ(records[i].Line, c.Records[i].Line) << c.Text;
    EXPECT_EQ(records[i].Problem, c.Records[i].Problem) << c.Text;
  }
}

TEST(ReadCsvRecordsTest, SplitsFieldsAndRecordsAndCountsLines) {
  const ReadCase cases[] = {
      {"", {}},
      {"\n\r\n", {}},
      {"a,b\n1,2\n", {{{"a", "b"}, 1, ""}, {{"1", "2"}, 2, ""}}},
      {"a,b\r\n1,2", {{{"a", "b"}, 1, ""}, {{"1", "2"}, 2, ""}}},
      {"a\n\n\nb\n", {{{"a"}, 1, ""}, {{"b"}, 4, ""}}},
      {"a,\n,\n", {{{"a", ""}, 1, ""}, {{"", ""}, 2, ""}}},
      {"\"\"\n", {{{""}, 1, ""}}},
      {" 1 , 2 \n", {{{" 1 ", " 2 "}, 1, ""}}},
      {"\xEF\xBB\xBFRs\n", {{{"Rs"}, 1, ""}}},
      {"\"0,5\",\"say \"\"hi\"\"\"\n", {{{"0,5", "say \"hi\""}, 1, ""}}},
      {"\"l1\nl2\",z\nq\n", {{{"l1\nl2", "z"}, 1, ""}, {{"q"}, 3, ""}}},
      {"a\n\"b,c\nd\n",
       {{{"a"}, 1, ""}, {{"b,c\nd\n"}, 2, "the quoted field that starts on line 2 has no closing quote"}}},
      {"\"a\"b,c\nd\n", {{{"ab", "c"}, 1, "text follows a closing quote on line 1"}, {{"d"}, 2, ""}}},
  };
  for (const ReadCase& c : cases) ExpectRecords(c);
}

// Hands out its text a few bytes per read, as a pipe may, so that a line
// end or byte order mark falls across two reads.
class PieceBuffer : public std::streambuf {
 public:
  PieceBuffer(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (position_ == text_.size()) return traits_type::eof();
    const std::size_t length = std::min(piece_, text_.size() - position_);
    setg(&text_[position_], &text_[position_], &text_[position_ + length]);
    position_ += length;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t position_ = 0;
};

TEST(CsvReaderTest, ReadsTheSameRecordsWhateverPiecesTheStreamArrivesIn) {
  const std::string text = "\xEF\xBB\xBFRs,Jo\r\n\r\n1,\"2\r\n3\"\r\n\"a\"b,\"\"\"\"\r\nlast\r";
  const std::vector<CsvRecord> whole = ReadCsvRecords(text);
  ASSERT_EQ(whole.size(), 4u);
  EXPECT_EQ(whole[3].Fields, FieldList{"last"});
  for (const std::size_t piece : {1, 2, 3, 5}) {
    PieceBuffer buffer(text, piece);
    CsvReader reader(buffer);
    for (const CsvRecord& expected : whole) {
      const std::optional<CsvRecord> record = reader.Next();
      ASSERT_TRUE(record.has_value()) << piece;
      EXPECT_EQ(record->Fields, expected.Fields) << piece;
      EXPECT_EQ(record->Line, expected.Line) << piece;
      EXPECT_EQ(record->Problem, expected.Problem) << piece;
    }
    EXPECT_FALSE(reader.Next().has_value()) << piece;
  }
}

TEST(CsvReaderTest, ARecordBeyondTheBoundIsMalformedAndTheNextOneReadsAsUsual) {
  const std::string wide(2 * MaxCsvRecordBytes, ',');       // empty fields
  const std::string huge(2 * MaxCsvRecordBytes, 'x');       // one field twice the bound
  const std::string unclosed = "\"" + std::string(3 * MaxCsvRecordBytes, 'y');
  const std::string bound = "the record is longer than " + std::to_string(MaxCsvRecordBytes) + " bytes";
  const std::vector<CsvRecord> records = ReadCsvRecords("Rs\n" + wide + "\n" + huge + "\n7\n" + unclosed);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[1].Problem, bound);
  EXPECT_EQ(records[1].Fields, FieldList{""});
  EXPECT_EQ(records[2].Problem, bound);
  EXPECT_EQ(records[2].Fields, FieldList{""});
  EXPECT_EQ(records[3].Fields, FieldList{"7"});
  EXPECT_EQ(records[3].Line, 4);
  EXPECT_EQ(records[3].Problem, "");
  EXPECT_EQ(records[4].Problem, "the quoted field that starts on line 5 has no closing quote");
  EXPECT_EQ(records[4].Fields, FieldList{""});
}

TEST(ReadCsvRecordsTest, ALoneCarriageReturnEndsALineAsLfAndCrlfDo) {
  const ReadCase cases[] = {
      {"Rs,n\r5,1.5\r6,1.4\r", {{{"Rs", "n"}, 1, ""}, {{"5", "1.5"}, 2, ""}, {{"6", "1.4"}, 3, ""}}},
      {"a\r\rb", {{{"a"}, 1, ""}, {{"b"}, 3, ""}}},
      {"a\r\n\rb\n", {{{"a"}, 1, ""}, {{"b"}, 3, ""}}},
      {"\"l1\rl2\",x\rq\r", {{{"l1\rl2", "x"}, 1, ""}, {{"q"}, 3, ""}}},
      {"\"l1\r\nl2\"\rq", {{{"l1\r\nl2"}, 1, ""}, {{"q"}, 3, ""}}},
  };
  for (const ReadCase& c : cases) ExpectRecords(c);
}

TEST(ReadCsvRecordsTest, SaysWhichRecordEndsAtTheEndOfTheInputWithoutALineEnd) {
  struct EndCase {
    std::string Text;
    RecordEnd Last;
  };
  const EndCase cases[] = {
      {"Rs\n6.", RecordEnd::InputEnd},    {"Rs\n6.\n", RecordEnd::LineEnd}, {"Rs\n6.\r", RecordEnd::LineEnd},
      {"Rs\n\"6.", RecordEnd::InputEnd}, {"Rs\n\"6.\"", RecordEnd::InputEnd},
  };
  for (const EndCase& c : cases) {
    const std::vector<CsvRecord> records = ReadCsvRecords(c.Text);
    ASSERT_EQ(records.size(), 2u) << c.Text;
    EXPECT_EQ(records[0].End, RecordEnd::LineEnd) << c.Text;
    EXPECT_EQ(records[1].End, c.Last) << c.Text;
  }
}

// An input that never ends: its text, then the filler byte forever. It counts
// the bytes handed out, to show that the reader stops.
class EndlessBuffer : public std::streambuf {
 public:
  EndlessBuffer(std::string start, char filler) : start_(std::move(start)), block_(BlockBytes, filler) {}
  std::size_t BytesHandedOut() const { return handedOut_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    std::string& next = startGiven_ ? block_ : start_;
    startGiven_ = true;
    setg(next.data(), next.data(), next.data() + next.size());
    handedOut_ += next.size();
    return traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr std::size_t BlockBytes = 4096;
  std::string start_;
  std::string block_;
  bool startGiven_ = false;
  std::size_t handedOut_ = 0;
};

TEST(CsvReaderTest, AnEndlessRecordIsRefusedAtItsBoundAndEndsTheInput) {
  const std::string all = std::to_string(MaxCsvRecordBytes + MaxCsvSkippedBytes);
  const std::string endless = "the record is longer than " + std::to_string(MaxCsvRecordBytes) +
                              " bytes and has no line end in the " + std::to_string(MaxCsvSkippedBytes) +
                              " bytes after them; the input is read no further";
  struct EndlessCase {
    std::string Start;
    char Filler;
    int Line;
    std::string Problem;
  };
  const EndlessCase cases[] = {
      {"", '\0', 1, endless},  // /dev/zero
      {"Rs\n5\n", 'x', 3, endless},
      {"Rs\n5\n", ',', 3, endless},
      {"Rs\n5\n", ' ', 3, endless},
      // where it stops: after one empty line more than the bounds allow
      {"Rs\n5\n", '\n', static_cast<int>(3 + MaxCsvRecordBytes + MaxCsvSkippedBytes + 1), "the input holds nothing but empty lines in its next " + all +
                               " bytes; it is read no further"},
      {"Rs\n\"", 'y', 2, "the quoted field that starts on line 2 has no closing quote in its first " + all +
                              " bytes; the input is read no further"},
  };
  for (const EndlessCase& c : cases) {
    EndlessBuffer input(c.Start, c.Filler);
    CsvReader reader(input);
    std::optional<CsvRecord> record = reader.Next();
    while (record && record->End != RecordEnd::Stopped) record = reader.Next();
    ASSERT_TRUE(record.has_value()) << c.Start;
    EXPECT_EQ(record->Line, c.Line) << c.Start;
    EXPECT_EQ(record->Problem, c.Problem) << c.Start;
    EXPECT_EQ(record->Fields, FieldList{""}) << c.Start;
    EXPECT_FALSE(reader.Next().has_value()) << c.Start;
    EXPECT_LT(input.BytesHandedOut(), MaxCsvRecordBytes + MaxCsvSkippedBytes + 2 * 4096) << c.Start;
  }
}

TEST(CsvFieldTest, QuotesOnlyFieldsThatNeedIt) {
  EXPECT_EQ(CsvField(""), "");
  EXPECT_EQ(CsvField("0.5"), "0.5");
  EXPECT_EQ(CsvField("'x' は浮動小数点数ではありません."), "'x' は浮動小数点数ではありません.");
  EXPECT_EQ(CsvField("0,5"), "\"0,5\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField("l1\nl2"), "\"l1\nl2\"");
  EXPECT_EQ(CsvField("cr\r"), "\"cr\r\"");
}

TEST(CsvLineTest, ReadsBackAsTheSameFields) {
  const FieldList lines[] = {
      {"a"},
      {"", ""},
      {"0,5", "'1,5' は浮動小数点数ではありません.", "\"", "x\ny", " "},
  };
  for (const FieldList& fields : lines) {
    const std::vector<CsvRecord> records = ReadCsvRecords(CsvLine(fields) + "\n");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Fields, fields);
    EXPECT_EQ(records[0].Problem, "");
  }
}

}  // namespace
}  // namespace ivcurve
