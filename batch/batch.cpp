#include "batch/batch.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/math_error_report.h"
#include "io/csv.h"

namespace ivcurve {

namespace {

struct Chunk {
  std::vector<CsvRecord> Records;
  std::vector<BatchRow> Rows;
  std::exception_ptr Failure;  // what stopped the thread that ran it, if anything
  bool Done = false;
};

void RunChunk(Chunk& chunk, const BatchHeader& header, const BatchSettings& settings) {
  try {
    for (const CsvRecord& record : chunk.Records) chunk.Rows.push_back(RunBatchSet(record, header, settings));
  } catch (...) {
    chunk.Failure = std::current_exception();
  }
}

// Runs chunks on worker threads; the reader hands them in and takes them back
// in the same order.
class ChunkRunners {
 public:
  ChunkRunners(const BatchHeader& header, const BatchSettings& settings) : header_(header), settings_(settings) {
    for (int job = 0; job < settings.Jobs; ++job) threads_.emplace_back([this] { Work(); });
  }
  ~ChunkRunners() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    waiting_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  ChunkRunners(const ChunkRunners&) = delete;
  ChunkRunners& operator=(const ChunkRunners&) = delete;

  void Hand(Chunk& chunk) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      unclaimed_.push_back(&chunk);
    }
    waiting_.notify_one();
  }

  void WaitUntilDone(const Chunk& chunk) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&chunk] { return chunk.Done; });
  }

 private:
  void Work() {
    for (;;) {
      Chunk* chunk = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_.wait(lock, [this] { return stopping_ || !unclaimed_.empty(); });
        // Stopping comes after the last chunk was taken back, or once the
        // batch has ended early: nothing left is wanted.
        if (stopping_) return;
        chunk = unclaimed_.front();
        unclaimed_.pop_front();
      }
      RunChunk(*chunk, header_, settings_);
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        chunk->Done = true;
      }
      done_.notify_all();
    }
  }

  const BatchHeader& header_;
  const BatchSettings& settings_;
  std::mutex mutex_;
  std::condition_variable waiting_;  // for chunks to run, or the end
  std::condition_variable done_;     // for a chunk to be run
  std::deque<Chunk*> unclaimed_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

std::unique_ptr<Chunk> ReadChunk(CsvReader& reader) {
  auto chunk = std::make_unique<Chunk>();
  while (chunk->Records.size() < SetsPerChunk) {
    std::optional<CsvRecord> record = reader.Next();
    if (!record) break;
    chunk->Records.push_back(std::move(*record));
  }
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
  if (settings.Jobs <= 1) {
    for (;;) {
      std::unique_ptr<Chunk> chunk = ReadChunk(reader);
      if (chunk->Records.empty()) return;
      RunChunk(*chunk, header, settings);
      if (!WriteChunk(*chunk, setsDone, out, progress)) return;
    }
  }
  // The runners go first when the batch ends early, before the chunks they may still hold.
  std::deque<std::unique_ptr<Chunk>> inFlight;
  ChunkRunners runners(header, settings);
  const std::size_t maxInFlight = ChunksInFlightPerJob * static_cast<std::size_t>(settings.Jobs);
  bool reading = true;
  while (reading || !inFlight.empty()) {
    if (reading && inFlight.size() < maxInFlight) {
      std::unique_ptr<Chunk> chunk = ReadChunk(reader);
      reading = !chunk->Records.empty();
      if (reading) {
        runners.Hand(*chunk);
        inFlight.push_back(std::move(chunk));
      }
      continue;
    }
    runners.WaitUntilDone(*inFlight.front());
    if (!WriteChunk(*inFlight.front(), setsDone, out, progress)) return;
    inFlight.pop_front();
  }
}

}  // namespace ivcurve
