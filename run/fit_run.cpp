#include "run/fit_run.h"

#include <cmath>
#include <limits>

#include "core/field_text.h"

namespace ivcurve {

namespace {

constexpr double NoShunt = std::numeric_limits<double>::infinity();  // Ohm

// The number cut to at most count digits, or rounded half up to them; a carry
// through all of them gives 0.1 x 10^(k + 1).
FieldDecimal Shortened(FieldDecimal number, int count, bool cut) {
  if (static_cast<int>(number.digits.size()) <= count) return number;
  const bool roundUp = !cut && number.digits[count] >= '5';
  number.digits.resize(count);
  if (roundUp) {
    const std::size_t last = number.digits.find_last_not_of('9');
    if (last == std::string::npos) {
      number.digits = "1";
      ++number.k;
    } else {
      number.digits.resize(last + 1);
      ++number.digits[last];
    }
  }
  number.digits.erase(number.digits.find_last_not_of('0') + 1);
  return number;
}

bool MagnitudeExceeds(const FieldDecimal& a, const FieldDecimal& b) {
  // Both are 0.d1...dm x 10^k with d1 not zero, so digits compare as strings.
  return a.k > b.k || (a.k == b.k && a.digits > b.digits);
}

}  // namespace

std::string FieldTextShownWhole(double value, char separator, const ShowsWhole& showsWhole) {
  const std::string full = FormatFieldNumber(value, separator);
  if (value == 0 || !std::isfinite(value) || showsWhole(full)) return full;
  const FieldDecimal number = FieldDecimalOf(value);
  const FieldDecimal largest = FieldDecimalOf(LargestFieldNumber);
  std::string text;
  for (int count = FieldSignificantDigits - 1; count >= FewestFittedDigits; --count) {
    FieldDecimal shown = Shortened(number, count, /*cut=*/false);
    if (MagnitudeExceeds(shown, largest)) shown = Shortened(number, count, /*cut=*/true);
    text = WriteFieldDecimal(shown, count, separator);
    if (showsWhole(text)) break;
  }
  return text;
}

FittedTexts FitFieldTexts(const std::vector<MeasuredPoint>& points, std::string_view sText,
                          std::string_view tText, char separator,
                          const FittedFieldShowsWhole& showsWhole) {
  const double S = ParseFieldNumber(sText, separator);
  const double T = ParseFieldNumber(tText, separator);
  const FitResult fit = FitCell(points, S, T);
  FittedTexts texts;
  for (int i = 0; i < FittedParameterCount; ++i) {
    const double value = fit.Estimates[i].Value;
    const auto field = static_cast<FittedParameter>(i);
    texts[i] = FieldTextShownWhole(value == NoShunt ? LargestFieldNumber : value, separator,
                                   [&](std::string_view text) { return showsWhole(field, text); });
  }
  return texts;
}

}  // namespace ivcurve
