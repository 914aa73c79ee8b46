#include "batch/batch.h"

#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "batch/ordered_work.h"
#include "core/math_error_report.h"
#include "io/csv.h"

namespace ivcurve {

namespace {

struct Chunk {
  std::vector<CsvRecord> Records;
  std::vector<BatchRow> Rows;
  std::exception_ptr Failure;  // what stopped the thread that ran it, if anything
};

void RunChunk(Chunk& chunk, const BatchHeader& header, const BatchSettings& settings) {
  try {
    for (const CsvRecord& record : chunk.Records) chunk.Rows.push_back(RunBatchSet(record, header, settings));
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

// The next chunk of the input's records; nullptr at its end. An input that
// cannot be read further, or a record past every bound, ends the chunks there.
std::unique_ptr<Chunk> ReadChunk(CsvReader& reader, BatchPlace& place) {
  auto chunk = std::make_unique<Chunk>();
  while (chunk->Records.size() < SetsPerChunk && !place.Stop) {
    std::optional<CsvRecord> record;
    try {
      record = reader.Next();
    } catch (const Exception&) {
      place.Stop = std::current_exception();
      break;
    }
    if (!record) break;
    if (record->End == RecordEnd::Stopped) {
      place.Stop = std::make_exception_ptr(BatchFileError(place.Where(record->Line) + record->Problem));
      break;
    }
    chunk->Records.push_back(std::move(*record));
  }
  if (chunk->Records.empty()) return nullptr;
  return chunk;
}

// Writes the chunk's rows with their reports; false once out has failed. A
// last set whose line has no line end and that failed ends the batch: its
// file was likely cut short, and what reads as a set may be half of one.
bool WriteChunk(const Chunk& chunk, BatchPlace& place, std::ostream& out, ProgressLine& progress) {
  place.NextLine = chunk.Records.front().Line;
  if (chunk.Failure) std::rethrow_exception(chunk.Failure);
  for (std::size_t i = 0; i < chunk.Rows.size(); ++i) {
    const BatchRow& row = chunk.Rows[i];
    const CsvRecord& record = chunk.Records[i];
    place.NextLine = record.Line;
    for (const MathErrorCall& report : row.Reports) CallMathErrorReport(report.Function, report.Condition);
    progress.Clear();
    out << row.Text;
    ++place.SetsDone;
    if (row.Failed && record.End == RecordEnd::InputEnd) {
      place.Stop = std::make_exception_ptr(BatchFileError(
          place.Where(record.Line) +
          "the last line has no line end and its set failed, as in a file cut short; check that the file is whole"));
    }
  }
  out.flush();
  progress.Report(place.SetsDone);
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
  BatchPlace place{sourceName};
  try {
    RunInOrder(
        settings.Jobs, ChunksInFlightPerJob * static_cast<std::size_t>(settings.Jobs),
        [&] { return ReadChunk(reader, place); }, [&](Chunk& chunk) { RunChunk(chunk, header, settings); },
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
