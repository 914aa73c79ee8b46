// Batches of hostile input: endless streams, files cut short, old Mac line
// ends, a header past its bound, an input that fails part way, an output
// that runs out of memory, and threads the system will not start. Each ends
// with its message after the rows before it, whole.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "io/csv.h"

namespace ivcurve {
namespace {

const InputTexts QuickTexts = {"0.5", "1e-6", "10", "50e3", "1.5", "300", "1e-20"};

BatchSettings Settings(int jobs) {
  BatchSettings settings{QuickTexts, '.', SearchMethod::Fast};
  settings.Jobs = jobs;
  return settings;
}

// The text, then the filler byte forever when there is one; a read past
// failAfter bytes raises BatchFileError as a disk that fails would.
class HostileBuffer : public std::streambuf {
 public:
  static constexpr std::size_t Never = static_cast<std::size_t>(-1);
  HostileBuffer(std::string text, std::optional<char> filler, std::size_t failAfter = Never)
      : text_(std::move(text)), block_(BlockBytes, filler.value_or('\0')), endless_(filler), failAfter_(failAfter) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (handedOut_ >= failAfter_) throw BatchFileError("cannot read sets.csv: Input/output error");
    std::string* next = textGiven_ ? (endless_ ? &block_ : nullptr) : &text_;
    textGiven_ = true;
    if (next == nullptr || next->empty()) return traits_type::eof();
    const std::size_t length = std::min(next->size(), failAfter_ - handedOut_);
    setg(next->data(), next->data(), next->data() + length);
    handedOut_ += length;
    return traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr std::size_t BlockBytes = 4096;
  std::string text_;
  std::string block_;
  bool endless_;
  std::size_t failAfter_;
  bool textGiven_ = false;
  std::size_t handedOut_ = 0;
};

struct Outcome {
  std::string Output;
  std::string Error;  // the message of the error that ended the batch, if any
};

Outcome RunHostile(HostileBuffer& input, int jobs) {
  std::ostringstream out;
  std::ostringstream terminal;
  ProgressLine progress(terminal, false);
  Outcome outcome;
  try {
    RunBatch(input, "sets.csv", Settings(jobs), out, progress);
  } catch (const Exception& failure) {
    outcome.Error = failure.Details().Reason;
  }
  outcome.Output = out.str();
  return outcome;
}

// The first column of each row after the header: the Rs the file gave.
std::vector<std::string> RowLabels(const std::string& table) {
  std::vector<std::string> labels;
  const std::vector<CsvRecord> rows = ReadCsvRecords(table);
  for (std::size_t row = 1; row < rows.size(); ++row) labels.push_back(rows[row].Fields.front());
  return labels;
}

std::string Rows(int count) {
  std::string rows;
  for (int row = 0; row < count; ++row) rows += std::to_string(10 + row) + "\n";
  return rows;
}

std::vector<std::string> Labels(int count) {
  std::vector<std::string> labels;
  for (int row = 0; row < count; ++row) labels.push_back(std::to_string(10 + row));
  return labels;
}

TEST(HostileBatchTest, EachEndsWithItsMessageAfterTheRowsBeforeItWhole) {
  const std::string bound = std::to_string(MaxCsvRecordBytes);
  const std::string skipped = std::to_string(MaxCsvSkippedBytes);
  const std::string all = std::to_string(MaxCsvRecordBytes + MaxCsvSkippedBytes);
  const std::string names = "S, Jph, Rs, Rsh, n, T, Jo, Ns, Jo2, n2, d2mutau, Vbi, abr, Vbr, mbr";
  const std::string endlessRecord = "the record is longer than " + bound + " bytes and has no line end in the " +
                                    skipped + " bytes after them; the input is read no further";
  const std::string cutShort =
      "the last line has no line end and its set failed, as in a file cut short; check that the file is whole";
  std::string wideHeader = "Rs";
  for (int column = 0; column < 100000; ++column) wideHeader += ",c" + std::to_string(column);
  struct Case {
    const char* What;
    std::string Text;
    std::optional<char> Filler;
    std::vector<std::string> Labels;
    std::string Error;
  };
  const Case cases[] = {
      {"/dev/zero", "", '\0', {}, "sets.csv:1: the header is longer than " + bound + " bytes; it names some of " +
                                          names + ", one per column"},
      {"a header of 100,000 columns", wideHeader + "\n10\n", std::nullopt, {},
       "sets.csv:1: the header is longer than " + bound + " bytes; it names some of " + names + ", one per column"},
      {"a header whose quote never closes", "\"Rs\n" + std::string(2 * MaxCsvRecordBytes, '1') + "\n", std::nullopt,
       {}, "sets.csv:1: the quoted field that starts on line 1 has no closing quote"},
      {"an endless quoted header", "\"Rs", 'x', {},
       "sets.csv:1: the quoted field that starts on line 1 has no closing quote in its first " + all +
           " bytes; the input is read no further"},
      {"an endless record after 40 sets", "Rs\n" + Rows(40), '7', Labels(40), "sets.csv:42: " + endlessRecord},
      {"endless empty lines after 3 sets", "Rs\n" + Rows(3), '\n', Labels(3),
       "sets.csv:" + std::to_string(5 + MaxCsvRecordBytes + MaxCsvSkippedBytes + 1) +
           ": the input holds nothing but empty lines in its next " + all + " bytes; it is read no further"},
      {"a last line cut short to too few fields", "Rs,n\n10,1.5\n11,1.5\n12", std::nullopt, {"10", "11", "12"},
       "sets.csv:4: " + cutShort},
      {"a last line cut inside its quote", "Rs\n10\n\"11", std::nullopt, {"10", "11"}, "sets.csv:3: " + cutShort},
      {"a last line cut to a text that is no number", "Rs\n10\n1.", std::nullopt, {"10", "1."}, ""},
      {"a last line cut to a wrong number", "Rs\n10\n1-", std::nullopt, {"10", "1-"}, "sets.csv:3: " + cutShort},
      {"a failed set before a whole last line", "Rs\nx\n10", std::nullopt, {"x", "10"}, ""},
      {"old Mac line ends", "Rs\r10\r11\r", std::nullopt, {"10", "11"}, ""},
  };
  for (const Case& c : cases) {
    for (const int jobs : {1, 4}) {
      HostileBuffer input(c.Text, c.Filler);
      const Outcome outcome = RunHostile(input, jobs);
      EXPECT_EQ(outcome.Error, c.Error) << c.What << ", jobs " << jobs;
      EXPECT_EQ(RowLabels(outcome.Output), c.Labels) << c.What << ", jobs " << jobs;
      if (!c.Labels.empty()) EXPECT_EQ(outcome.Output.back(), '\n') << c.What;
    }
  }
}

TEST(HostileBatchTest, AnInputThatFailsPartWayKeepsTheRowsReadBeforeTheFault) {
  const std::string text = "Rs\n" + Rows(200);
  for (const int jobs : {1, 4}) {
    // The fault falls after 100 whole sets: "Rs\n", then "10\n" to "109\n".
    const std::size_t before = 3 + Rows(100).size();
    HostileBuffer input(text, std::nullopt, before);
    const Outcome outcome = RunHostile(input, jobs);
    EXPECT_EQ(outcome.Error, "cannot read sets.csv: Input/output error") << jobs;
    EXPECT_EQ(RowLabels(outcome.Output), Labels(100)) << jobs;
  }
}

// An output that takes the header and `rows` lines, then cannot get the
// memory for the next.
class MemoryShortOutput : public std::streambuf {
 public:
  explicit MemoryShortOutput(int rows) : linesLeft_(rows + 1) {}
  std::string Text() const { return text_; }

 protected:
  int_type overflow(int_type c) override {
    if (linesLeft_ == 0) throw std::bad_alloc();
    text_ += static_cast<char>(c);
    if (c == '\n') --linesLeft_;
    return c;
  }

 private:
  int linesLeft_;
  std::string text_;
};

TEST(HostileBatchTest, MemoryThatRunsOutNamesTheSetWhereTheBatchStopped) {
  for (const int jobs : {1, 4}) {
    MemoryShortOutput buffer(30);
    std::ostream out(&buffer);
    out.exceptions(std::ios::badbit);
    std::ostringstream terminal;
    ProgressLine progress(terminal, false);
    std::stringbuf input("Rs\n" + Rows(100));
    try {
      RunBatch(input, "sets.csv", Settings(jobs), out, progress);
      ADD_FAILURE() << "no error";
    } catch (const Exception& failure) {
      EXPECT_EQ(failure.Details().Reason, "sets.csv:32: the batch stopped here, after 30 rows: out of memory");
    }
    EXPECT_EQ(RowLabels(buffer.Text()), Labels(30)) << jobs;
  }
}

// In a child process of a user that may run one process only, as under
// ulimit -u: no thread can start. Exits 0 when the batch ends with the
// message, having written no row. It ends with _exit: a process of its own
// at exit (a sanitizer's leak check) could not start either.
[[noreturn]] void RunWithoutThreads() {
  constexpr uid_t Nobody = 65534;
  if (geteuid() == 0 && setuid(Nobody) != 0) _exit(2);
  const struct rlimit one = {1, 1};
  setrlimit(RLIMIT_NPROC, &one);
  std::stringbuf input("Rs\n10\n11\n");
  std::ostringstream out;
  std::ostringstream terminal;
  ProgressLine progress(terminal, false);
  try {
    RunBatch(input, "sets.csv", Settings(8), out, progress);
  } catch (const Exception& failure) {
    std::cerr << failure.Details().Reason;
    _exit(RowLabels(out.str()).empty() ? 0 : 3);
  }
  _exit(4);
}

TEST(HostileBatchDeathTest, ThreadsThatCannotStartEndTheBatchWithTheReason) {
  EXPECT_EXIT(RunWithoutThreads(), ::testing::ExitedWithCode(0),
              "^cannot start thread 1 of 8 \\(Resource temporarily unavailable\\); fewer threads \\(--jobs\\), or a "
              "higher limit of processes \\(ulimit -u\\) or of memory \\(ulimit -v\\), lets it run$");
}

}  // namespace
}  // namespace ivcurve
