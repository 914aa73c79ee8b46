#pragma once

// Batch work: one run per parameter set of a CSV file, the results as a CSV
// table or as JSON lines. The file's header names some of the parameters (S,
// Jph, Rs, Rsh, n, T, Jo) in any order; each further record is one set.

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

#include "batch/batch_input.h"
#include "batch/batch_set.h"
#include "batch/progress_line.h"

namespace ivcurve {

// Sets in a block of records (record_blocks.h), which a thread parses, runs
// and formats at once: enough that handing a block over (waking a thread
// costs microseconds) costs little against running it, few enough that slow
// sets spread over the threads. An exact set costs microseconds, a sweep
// milliseconds.
constexpr std::size_t ExactSetsPerBlock = 256;
constexpr std::size_t SweepSetsPerBlock = 16;
// Blocks read ahead per thread, so that no thread waits for the reader while
// the row at the head of the output is still running.
constexpr std::size_t ChunksInFlightPerJob = 8;

// Reads the sets from input in blocks and parses and runs them on
// settings.Jobs threads, writing the rows in the order of the file (see
// AppendBatchRow), each set's math-library reports made on the calling thread
// just before its row. CSV starts with the table header; JSON has one object per line. Memory stays
// bounded whatever the file's length: a window of sets is in flight at once.
// Raises BatchFileError, before writing anything, when the header is missing
// or malformed; after the rows read before it, when the input cannot be read
// part way or holds a record past every bound (an endless one), and when its
// last line has no line end and fails as a set (a file cut short). Memory
// or a thread that cannot be had ends it with an Exception naming the line
// of the first set not written. Stops early, without an error, once out fails.
void RunBatch(std::streambuf& input, const std::string& sourceName, const BatchSettings& settings,
              std::ostream& out, ProgressLine& progress);

}  // namespace ivcurve
