// The decimal numbers of data and options, with any bytes: a text that
// ReadDecimalNumber reads is a whole decimal that the C library's correctly
// rounded strtod reads to the same double, bit for bit; one it refuses holds
// something besides a decimal, or lies beyond the double range.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz/require.h"
#include "io/decimal_number.h"

namespace ivcurve::fuzz {
namespace {

// The characters of a decimal: strtod reads a whole text of these exactly
// when the syntax takes it (hexadecimal, inf and nan need others).
constexpr const char* DecimalCharacters = "0123456789+-.eE";

void Check(const std::string& text) {
  const std::optional<double> value = ReadDecimalNumber(text);
  char* end = nullptr;
  const double reference = std::strtod(text.c_str(), &end);
  const bool wholeDecimal = !text.empty() && end == text.c_str() + text.size() &&
                            text.find_first_not_of(DecimalCharacters) == std::string::npos;
  if (!value) {
    Require(!wholeDecimal || std::isinf(reference), "a decimal within the range refused");
    return;
  }
  Require(wholeDecimal, "a text read that is no whole decimal");
  Require(std::memcmp(&*value, &reference, sizeof reference) == 0, "a decimal read to another double");
}

}  // namespace
}  // namespace ivcurve::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ivcurve::fuzz::Check(std::string(ivcurve::fuzz::AsText(data, size)));
  return 0;
}
