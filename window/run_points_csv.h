#pragma once

// The runs' points as CSV text, as "Copy points" and "Save points as CSV…"
// write them: the header "run,V,I", then each run's points in the order its
// sweep found them, each line led by the run's number (1 for the first run
// since the chart was emptied). V and I as curve CSV writes them, so that
// every value reads back exactly.
//   run 1 {-0.2, -0.005} -> "1,-0.20000000000000001,-0.0050000000000000001"

#include <string>
#include <string_view>
#include <vector>

#include "chart/run_log.h"

namespace ivcurve {

constexpr std::string_view RunPointsCsvHeader = "run,V,I";

// The header and every point of every run, each line ended by "\n".
std::string RunPointsCsvText(const TRunLog& log);

}  // namespace ivcurve
