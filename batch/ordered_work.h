#pragma once

// Pieces of work made one at a time, run on several threads and taken back in
// the order they were made: the blocks of a batch, the fits of many files,
// the blocks of cells of a Python call. At most a window of pieces is in
// flight, so memory stays bounded however many pieces there are.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace ivcurve {

// The system would not start a thread; no thread is left running. Its
// message says what lets the run go: fewer threads or a higher limit.
class ThreadStartError : public Exception {
 public:
  using Exception::Exception;
};

// Threads that run the tasks handed to them, each once, in the order handed.
class Workers {
 public:
  // A task runs on some worker thread and must not throw: it keeps its own failure.
  struct Task {
    std::function<void()> Run;
    bool Done = false;  // guarded by the workers
  };

  // Raises ThreadStartError, with no thread left running, when the system
  // cannot start them all.
  explicit Workers(int jobs);
  // Stops the threads once their running tasks end; tasks not yet taken are
  // dropped, as nothing is left that wants them.
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // The task must live until it is done or the workers are gone.
  void Hand(Task& task);
  void WaitUntilDone(const Task& task);

 private:
  void Work();
  void Stop();

  std::mutex mutex_;
  std::condition_variable waiting_;  // for tasks to run, or the end
  std::condition_variable done_;     // for a task to be run
  std::deque<Task*> unclaimed_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Calls make() for pieces (a std::unique_ptr, empty at the end), run(piece)
// for each on `jobs` threads, and finish(piece) for each on the calling thread
// in the order made, with at most maxInFlight pieces made and not yet
// finished. With one job everything runs on the calling thread. Stops early
// when finish returns false; an exception from make or finish goes through to
// the caller once the threads have stopped. run must not throw.
template <typename Make, typename Run, typename Finish>
void RunInOrder(int jobs, std::size_t maxInFlight, Make make, Run run, Finish finish) {
  if (jobs <= 1) {
    while (auto piece = make()) {
      run(*piece);
      if (!finish(*piece)) return;
    }
    return;
  }
  using Piece = typename decltype(make())::element_type;
  struct InFlight {
    std::unique_ptr<Piece> Made;
    Workers::Task Task;
  };
  // The workers go first when the run ends early, before the pieces they may still hold.
  std::deque<std::unique_ptr<InFlight>> inFlight;
  Workers workers(jobs);
  bool making = true;
  while (making || !inFlight.empty()) {
    if (making && inFlight.size() < maxInFlight) {
      auto piece = make();
      making = piece != nullptr;
      if (making) {
        auto flight = std::make_unique<InFlight>();
        flight->Made = std::move(piece);
        flight->Task.Run = [&run, made = flight->Made.get()] { run(*made); };
        workers.Hand(flight->Task);
        inFlight.push_back(std::move(flight));
      }
      continue;
    }
    workers.WaitUntilDone(inFlight.front()->Task);
    if (!finish(*inFlight.front()->Made)) return;
    inFlight.pop_front();
  }
}

}  // namespace ivcurve
