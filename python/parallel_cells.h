#pragma once

// Work on many independent items (cells, or stretches of a curve), spread over
// the machine's cores with the GIL released.

#include <cstddef>
#include <functional>

namespace ivcurve::python {

// Cells that a thread takes at a time. A cell costs microseconds, so a block
// keeps the shared counter cold, and blocks small against a large array still
// share the work evenly when some cells end early (those with errors).
constexpr std::size_t CellsPerBlock = 256;

// The threads for `count` items in blocks of blockSize: requested ones, or
// with 0 one per core, but never more than there are blocks. A block must
// cost far more than starting a thread, so that every thread pays.
unsigned WorkerCount(unsigned requested, std::size_t count, std::size_t blockSize);

// Blocks handed to the threads ahead of the one the calling thread waits
// for, so that none waits for the next.
constexpr unsigned BlocksInFlightPerWorker = 4;

// Calls computeBlock(begin, end) for consecutive blocks of blockSize items
// (the last one shorter) on `workers` threads of the one ordered pool
// (batch/ordered_work.h), with the GIL released: computeBlock must not touch
// Python objects. Where the system starts fewer threads, the calling thread
// does the work alone. A C++ exception from any call stops the others at
// their next block and is rethrown here, the first in the order of the
// items; so does Ctrl-C (see python/interrupt_watch.h), which the calling
// thread watches for as each block is taken back, raising KeyboardInterrupt.
void ForEachBlock(std::size_t count, std::size_t blockSize, unsigned workers,
                  const std::function<void(std::size_t begin, std::size_t end)>& computeBlock);

}  // namespace ivcurve::python
