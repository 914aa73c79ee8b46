#pragma once

// The math library's reports of work that ran on a worker thread, kept beside
// its result and made again on the thread that writes the results, each just
// before its own, so that they come out in the order of the results.

#include <string>
#include <vector>

#include "core/math_error_report.h"

namespace ivcurve {

class KeptMathErrorReports {
 public:
  // Keeps the calling thread's reports for the scope's lifetime instead of making them.
  ScopedMathErrorReport Keep() {
    return ScopedMathErrorReport([this](std::string_view function, std::string_view condition) {
      calls_.push_back({std::string(function), std::string(condition)});
    });
  }

  bool Empty() const { return calls_.empty(); }

  // Makes the kept reports on the calling thread, in the order they came.
  void Replay() const {
    for (const Call& call : calls_) CallMathErrorReport(call.Function, call.Condition);
  }

 private:
  struct Call {
    std::string Function;
    std::string Condition;
  };
  std::vector<Call> calls_;
};

}  // namespace ivcurve
