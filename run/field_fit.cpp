#include "run/field_fit.h"

#include <cmath>
#include <limits>

#include "core/field_text.h"
#include "fit/fit_report.h"

namespace ivcurve {

namespace {

constexpr double NoShunt = std::numeric_limits<double>::infinity();  // Ohm

// The number cut to at most count digits, or rounded half up to them; a carry
// through all of them gives 0.1 x 10^(k + 1).
FieldDecimal Shortened(FieldDecimal number, int count, bool cut) {
  if (static_cast<int>(number.Digits.size()) <= count) return number;
  const bool roundUp = !cut && number.Digits[count] >= '5';
  number.Digits.resize(count);
  if (roundUp) {
    const std::size_t last = number.Digits.find_last_not_of('9');
    if (last == std::string::npos) {
      number.Digits = "1";
      ++number.K;
    } else {
      number.Digits.resize(last + 1);
      ++number.Digits[last];
    }
  }
  number.Digits.erase(number.Digits.find_last_not_of('0') + 1);
  return number;
}

bool MagnitudeExceeds(const FieldDecimal& a, const FieldDecimal& b) {
  // Both are 0.d1...dm x 10^k with d1 not zero, so digits compare as strings.
  return a.K > b.K || (a.K == b.K && a.Digits > b.Digits);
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



FieldFit FitToFields(const std::vector<SweepSample>& points, std::string_view sText, std::string_view tText,
                     char separator, const FittedFieldShowsWhole& showsWhole) {
  const double S = ParseFieldNumber(sText, separator);
  const double T = ParseFieldNumber(tText, separator);
  CheckedFit fit = FitMeasuredCurve(points, S, T);
  FieldFit result;
  for (int i = 0; i < FittedParameterCount; ++i) {
    const double value = fit.Result.Estimates[i].Value;
    const auto field = static_cast<FittedParameter>(i);
    result.Texts[i] = FieldTextShownWhole(value == NoShunt ? LargestFieldNumber : value, separator,
                                          [&](std::string_view text) { return showsWhole(field, text); });
  }
  result.Report =
      FitReportText(fit.Result, [separator](double value) { return FormatFieldNumber(value, separator); });
  result.Warnings = std::move(fit.Warnings);
  return result;
}

}  // namespace ivcurve
