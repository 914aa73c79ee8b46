#include "batch/batch.h"

#include <exception>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "batch/kept_reports.h"
#include "batch/ordered_work.h"
#include "batch/record_blocks.h"
#include "io/csv.h"

namespace ivcurve {

namespace {

// A set's row in its chunk's text, from Start to the next row's start.
struct ChunkRow {
  std::size_t Start;
  int Line;       // on which the set's record starts
  bool CutShort;  // the set failed on a last line without a line end
  KeptMathErrorReports Reports;  // of its run, made just before the row is written
};

// A block of records, and once run, the text of its rows. The worker frees
// the records it ran, as freeing memory on the thread that took it costs
// least.
struct Chunk {
  RecordBlock Block;
  std::string Text;
  std::vector<ChunkRow> Rows;
  std::exception_ptr Failure;  // what stopped the thread that ran it, if anything
};

void RunChunk(Chunk& chunk, const BatchHeader& header, const BatchSettings& settings) {
  try {
    RecordBlock& block = chunk.Block;
    if (!block.Text.empty()) block.Parsed = ReadCsvRecords(block.Text, LayoutFrom(block.FirstLine));
    chunk.Rows.reserve(block.Parsed.size());
    for (const CsvRecord& record : block.Parsed) {
      ChunkRow& row = chunk.Rows.emplace_back(ChunkRow{chunk.Text.size(), record.Line, false, {}});
      const ScopedMathErrorReport keeping = row.Reports.Keep();
      const bool failed = AppendBatchRow(record, header, settings, chunk.Text);
      row.CutShort = failed && record.End == RecordEnd::InputEnd;
    }
    block.Parsed = {};
    block.Text = {};
  } catch (...) {
    chunk.Failure = std::current_exception();
  }
}

// Where the batch is, for the error that ends it once the rows before are written.
struct BatchPlace {
  const std::string& SourceName;
  std::size_t SetsDone = 0;
  int NextLine = 0;  // of the first set not written
  std::exception_ptr Stop;  // what ends the batch after the rows before it

  std::string Where(int line) const { return SourceName + ":" + std::to_string(line) + ": "; }
};

// The next chunk of the input's records; nullptr at its end, which comes
// right after an input that cannot be read further or a record past every
// bound (RecordBlock::ReadFailure, Stopped).
std::unique_ptr<Chunk> ReadChunk(RecordBlockReader& blocks) {
  std::optional<RecordBlock> block = blocks.Next();
  if (!block) return nullptr;
  auto chunk = std::make_unique<Chunk>();
  chunk->Block = std::move(*block);
  return chunk;
}

// What ends the input after the chunk's records, if anything.
std::exception_ptr StopAfter(const RecordBlock& block, const BatchPlace& place) {
  if (block.ReadFailure) return block.ReadFailure;
  if (block.Stopped) {
    return std::make_exception_ptr(BatchFileError(place.Where(block.Stopped->Line) + block.Stopped->Problem));
  }
  return nullptr;
}

// Writes the chunk's rows with their reports; false once out has failed. A
// last set whose line has no line end and that failed ends the batch: its
// file was likely cut short, and what reads as a set may be half of one.
bool WriteChunk(const Chunk& chunk, BatchPlace& place, std::ostream& out, ProgressLine& progress) {
  place.NextLine = chunk.Rows.empty() ? chunk.Block.FirstLine : chunk.Rows.front().Line;
  if (chunk.Failure) std::rethrow_exception(chunk.Failure);
  for (std::size_t i = 0; i < chunk.Rows.size(); ++i) {
    const ChunkRow& row = chunk.Rows[i];
    const std::size_t end = i + 1 < chunk.Rows.size() ? chunk.Rows[i + 1].Start : chunk.Text.size();
    place.NextLine = row.Line;
    row.Reports.Replay();
    progress.Clear();
    out.write(chunk.Text.data() + row.Start, static_cast<std::streamsize>(end - row.Start));
    ++place.SetsDone;
    if (row.CutShort) {
      place.Stop = std::make_exception_ptr(BatchFileError(
          place.Where(row.Line) +
          "the last line has no line end and its set failed, as in a file cut short; check that the file is whole"));
    }
  }
  out.flush();
  progress.Report(place.SetsDone);
  if (const std::exception_ptr stop = StopAfter(chunk.Block, place)) place.Stop = stop;
  return static_cast<bool>(out);
}

// A failure that is none of the tool's errors (memory, a thread) in the
// tool's words, naming the set at which the batch stopped.
[[noreturn]] void StopAtSet(const BatchPlace& place, const std::string& reason) {
  const std::string done = std::to_string(place.SetsDone) + (place.SetsDone == 1 ? " row" : " rows");
  const std::string where = place.NextLine > 0 ? place.Where(place.NextLine) : place.SourceName + ": ";
  throw Exception(where + "the batch stopped here, after " + done + ": " + reason);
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
  BatchPlace place{sourceName};
  try {
    RunInOrder(
        settings.Jobs, ChunksInFlightPerJob * static_cast<std::size_t>(settings.Jobs),
        [&] { return ReadChunk(blocks); }, [&](Chunk& chunk) { RunChunk(chunk, header, settings); },
        [&](const Chunk& chunk) { return WriteChunk(chunk, place, out, progress); });
  } catch (const Exception&) {
    throw;
  } catch (const std::bad_alloc&) {
    StopAtSet(place, "out of memory");
  } catch (const std::exception& failure) {
    StopAtSet(place, failure.what());
  }
  if (place.Stop) std::rethrow_exception(place.Stop);
}

}  // namespace ivcurve
