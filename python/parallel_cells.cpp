#include "python/parallel_cells.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

#include "batch/ordered_work.h"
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
  struct Block {
    std::size_t Begin;
    std::size_t End;
    std::exception_ptr Failure;
  };
  InterruptWatch watch;
  {
    const pybind11::gil_scoped_release released;
    const auto run = [&](unsigned jobs) {
      std::size_t next = 0;
      RunInOrder(
          static_cast<int>(jobs), BlocksInFlightPerWorker * jobs,
          [&] {
            if (next >= count) return std::unique_ptr<Block>();
            const std::size_t begin = next;
            next = std::min(count, begin + blockSize);
            return std::make_unique<Block>(Block{begin, next, nullptr});
          },
          [&](Block& block) {
            try {
              computeBlock(block.Begin, block.End);
            } catch (...) {
              block.Failure = std::current_exception();
            }
          },
          [&](const Block& block) {
            if (block.Failure) std::rethrow_exception(block.Failure);
            return !watch.Interrupted();
          });
    };
    try {
      run(workers);
    } catch (const ThreadStartError&) {
      // No threads to be had: this one does the work.
      run(1);
    }
  }
  if (watch.WasInterrupted()) throw pybind11::error_already_set();
}

}  // namespace ivcurve::python
