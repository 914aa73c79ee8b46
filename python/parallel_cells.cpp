#include "python/parallel_cells.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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
  const pybind11::gil_scoped_release released;
  std::atomic<std::size_t> nextBlock{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failureMutex;
  const auto work = [&] {
    try {
      while (!failed.load(std::memory_order_relaxed)) {
        const std::size_t begin = nextBlock.fetch_add(blockSize, std::memory_order_relaxed);
        if (begin >= count) return;
        computeBlock(begin, std::min(count, begin + blockSize));
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failureMutex);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (unsigned i = 1; i < workers; ++i) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one do the work.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ivcurve::python
