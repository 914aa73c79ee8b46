#pragma once

// A curve's points as CSV text, as the command-line tool prints them and the
// chart copies them: the header "V,I", then one "V,I" line per point, each
// value with 17 significant digits and "." as decimal point whatever the
// decimal separator, so that every value reads back exactly.
//   {-0.2, -0.005} -> "-0.20000000000000001,-0.0050000000000000001"

#include <string>
#include <string_view>
#include <vector>

#include "core/sweep.h"

namespace ivcurve {

constexpr std::string_view CurveCsvHeader = "V,I";

// The value with 17 significant digits, as printf's "%.17g" writes it in the
// C locale.
std::string RoundTripNumberText(double value);

// One point as a CSV line, without line end.
std::string CurveCsvLine(const SweepSample& point);

// The header and every point in order, each line ended by "\n".
std::string CurveCsvText(const std::vector<SweepSample>& points);

}  // namespace ivcurve
