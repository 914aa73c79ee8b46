#include "batch/batch.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "batch/kept_reports.h"
#include "batch/ordered_work.h"
#include "batch/record_blocks.h"
#include "io/csv.h"

namespace ivcurve {

namespace {

// A block of records, and once run, the text of its rows and the reports
// that each made, with where its row starts in the text. The worker frees
// the records it ran, as freeing memory on the thread that took it costs
// least.
struct Chunk {
  RecordBlock Block;
  std::string Text;
  std::vector<std::pair<std::size_t, KeptMathErrorReports>> Reported;
  std::size_t Rows = 0;
  std::exception_ptr Failure;  // what stopped the thread that ran it, if anything
};

void RunChunk(Chunk& chunk, const BatchHeader& header, const BatchSettings& settings) {
  try {
    RecordBlock& block = chunk.Block;
    if (!block.Text.empty()) block.Parsed = ReadCsvRecordsFrom(block.Text, block.FirstLine);
    for (const CsvRecord& record : block.Parsed) {
      const std::size_t rowStart = chunk.Text.size();
      KeptMathErrorReports reports;
      {
        const ScopedMathErrorReport keeping = reports.Keep();
        AppendBatchRow(record, header, settings, chunk.Text);
      }
      if (!reports.Empty()) chunk.Reported.emplace_back(rowStart, std::move(reports));
    }
    chunk.Rows = block.Parsed.size();
    block.Parsed = {};
    block.Text = {};
  } catch (...) {
    chunk.Failure = std::current_exception();
  }
}

// The next chunk of the input's records; nullptr at its end.
std::unique_ptr<Chunk> ReadChunk(RecordBlockReader& blocks) {
  std::optional<RecordBlock> block = blocks.Next();
  if (!block) return nullptr;
  auto chunk = std::make_unique<Chunk>();
  chunk->Block = std::move(*block);
  return chunk;
}

// Writes the chunk's rows, each row's reports just before it; false once out
// has failed. Raises what stopped the input after the rows read before it.
bool WriteChunk(const Chunk& chunk, std::size_t& setsDone, std::ostream& out, ProgressLine& progress) {
  if (chunk.Failure) std::rethrow_exception(chunk.Failure);
  progress.Clear();
  std::size_t written = 0;
  for (const auto& [rowStart, reports] : chunk.Reported) {
    out.write(chunk.Text.data() + written, static_cast<std::streamsize>(rowStart - written));
    written = rowStart;
    reports.Replay();
  }
  out.write(chunk.Text.data() + written, static_cast<std::streamsize>(chunk.Text.size() - written));
  out.flush();
  setsDone += chunk.Rows;
  progress.Report(setsDone);
  if (chunk.Block.ReadFailure) std::rethrow_exception(chunk.Block.ReadFailure);
  return static_cast<bool>(out);
}

}  // namespace

void RunBatch(std::streambuf& input, const std::string& sourceName, const BatchSettings& settings,
              std::ostream& out, ProgressLine& progress) {
  CsvReader reader(input);
  const BatchHeader header = ReadBatchHeader(reader.Next(), sourceName);
  if (settings.Format == OutputFormat::Csv) {
    std::string line;
    AppendCsvHeader(line, BatchRowNames(header, settings.Method));
    out << line << std::flush;
  }
  RecordBlockReader blocks(input, reader.Line(),
                           settings.Method == CurveMethod::Exact ? ExactSetsPerBlock : SweepSetsPerBlock);
  std::size_t setsDone = 0;
  RunInOrder(
      settings.Jobs, ChunksInFlightPerJob * static_cast<std::size_t>(settings.Jobs),
      [&blocks] { return ReadChunk(blocks); }, [&](Chunk& chunk) { RunChunk(chunk, header, settings); },
      [&](const Chunk& chunk) { return WriteChunk(chunk, setsDone, out, progress); });
}

}  // namespace ivcurve
