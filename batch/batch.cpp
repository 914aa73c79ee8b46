#include "batch/batch.h"

#include <exception>
#include <memory>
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

// The next chunk of the input's records; nullptr at its end.
std::unique_ptr<Chunk> ReadChunk(CsvReader& reader) {
  auto chunk = std::make_unique<Chunk>();
  while (chunk->Records.size() < SetsPerChunk) {
    std::optional<CsvRecord> record = reader.Next();
    if (!record) break;
    chunk->Records.push_back(std::move(*record));
  }
  if (chunk->Records.empty()) return nullptr;
  return chunk;
}

// Writes the chunk's rows with their reports; false once out has failed.
bool WriteChunk(const Chunk& chunk, std::size_t& setsDone, std::ostream& out, ProgressLine& progress) {
  if (chunk.Failure) std::rethrow_exception(chunk.Failure);
  for (const BatchRow& row : chunk.Rows) {
    for (const MathErrorCall& report : row.Reports) CallMathErrorReport(report.Function, report.Condition);
    progress.Clear();
    out << row.Text;
  }
  out.flush();
  setsDone += chunk.Rows.size();
  progress.Report(setsDone);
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
  std::size_t setsDone = 0;
  RunInOrder(
      settings.Jobs, ChunksInFlightPerJob * static_cast<std::size_t>(settings.Jobs),
      [&reader] { return ReadChunk(reader); }, [&](Chunk& chunk) { RunChunk(chunk, header, settings); },
      [&](const Chunk& chunk) { return WriteChunk(chunk, setsDone, out, progress); });
}

}  // namespace ivcurve
