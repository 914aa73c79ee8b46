/*
 * Builds a curve's text bottom up: one number, then a line of two numbers, then the header and the
 * lines in order. The number format is thus set in one place, RoundTripNumberText.
 */
#include "io/curve_csv.h"

#include <charconv>
#include <iterator>

namespace ivcurve {

namespace {

// Enough for any double: 17 digits, signs, point, exponent.
constexpr std::size_t NumberBufferSize = 32;
// Round-trip exact for every double.
constexpr int RoundTripSignificantDigits = 17;

}  // namespace

std::string RoundTripNumberText(double value) {
  char buffer[NumberBufferSize];
  const auto written = std::to_chars(std::begin(buffer), std::end(buffer), value,
                                     std::chars_format::general, RoundTripSignificantDigits);
  // to_chars writes no terminating null, so the string has to end at written.ptr.
  return std::string(buffer, written.ptr);
}

std::string CurveCsvLine(const SweepSample& point) {
  return RoundTripNumberText(point.V) + "," + RoundTripNumberText(point.I);
}

std::string CurveCsvText(const std::vector<SweepSample>& points) {
  std::string text(CurveCsvHeader);
  text += '\n';
  for (const SweepSample& point : points) {
    text += CurveCsvLine(point);
    text += '\n';
  }
  return text;
}

}  // namespace ivcurve
