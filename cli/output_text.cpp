#include "cli/output_text.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "ui/field_text.h"
#include "ui/simulation.h"

namespace ivcurve::cli {

namespace {

// Enough for any double: 17 digits, signs, point, exponent.
constexpr std::size_t SampleValueBufferSize = 32;
// Round-trip exact for every double.
constexpr int SampleSignificantDigits = 17;

std::string RoundTripText(double value) {
  char buffer[SampleValueBufferSize];
  const auto written = std::to_chars(std::begin(buffer), std::end(buffer), value,
                                     std::chars_format::general, SampleSignificantDigits);
  return std::string(buffer, written.ptr);
}

}  // namespace

static_assert(PrintedFigureCount == ResultFieldCount + 2, "the shown figures, then Isc and Voc");

FigureTexts FormatFigures(const FiguresOfMerit& figures, char separator) {
  const ResultTexts shown = FormatShownFigures(figures, separator);
  FigureTexts texts;
  std::copy(shown.begin(), shown.end(), texts.begin());
  texts[ResultFieldCount] = FormatFieldNumber(figures.Isc, separator);
  texts[ResultFieldCount + 1] = FormatFieldNumber(figures.Voc, separator);
  return texts;
}

std::string FormatSampleLine(const SweepSample& sample) {
  return RoundTripText(sample.V) + "," + RoundTripText(sample.I);
}

}  // namespace ivcurve::cli
