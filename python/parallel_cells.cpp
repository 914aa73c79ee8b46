#include "python/parallel_cells.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "python/interrupt_watch.h"

namespace ivcurve::python {

unsigned WorkerCount(unsigned requested, std::size_t count, std::size_t blockSize) {
  const std::size_t blocks = (count + blockSize - 1) / blockSize;
  if (blocks <= 1) return 1;  // and no asking the system for its cores, which costs microseconds
  const unsigned wanted =
      requested > 0 ? requested : std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>(wanted, blocks));
}

void ForEachBlock(std::size_t count, std::size_t blockSize, unsigned workers,
                  const std::function<void(std::size_t begin, std::size_t end)>& computeBlock) {
  InterruptWatch watch;
  std::exception_ptr failure;
  {
    const pybind11::gil_scoped_release released;
    std::atomic<std::size_t> nextBlock{0};
    std::mutex failureMutex;
    // The calling thread watches for Ctrl-C between its blocks.
    const auto work = [&](bool watching) {
      try {
        while (!watch.Stopping() && !(watching && watch.Interrupted())) {
          const std::size_t begin = nextBlock.fetch_add(blockSize, std::memory_order_relaxed);
          if (begin >= count) return;
          computeBlock(begin, std::min(count, begin + blockSize));
        }
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureMutex);
        if (!failure) failure = std::current_exception();
        watch.Stop();
      }
    };
    std::vector<std::thread> helpers;
    try {
      for (unsigned i = 1; i < workers; ++i) helpers.emplace_back(work, false);
    } catch (const std::system_error&) {
      // No more threads to be had: the ones started and this one do the work.
    }
    work(true);
    for (std::thread& helper : helpers) helper.join();
  }
  if (watch.WasInterrupted()) throw pybind11::error_already_set();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ivcurve::python
