#include "chart/axis_scale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>

namespace ivcurve {

namespace {

// Ten to the powers 0..22 are exact doubles; the labels' multiples are exact
// decimals as long as the increment's exponent stays within that.
constexpr int LargestExactPowerOfTen = 22;
// Bounds the labels of one axis whatever the caller's measure says.
constexpr int MaxLabels = 1000;
// The decimal exponent of the smallest positive double, rounded down.
constexpr int SmallestExponent = -324;
constexpr std::array<int, 3> RoundMantissas = {1, 2, 5};
// Digits and sign of a formatted number: enough for the largest double with
// four decimals.
constexpr int FormatBufferChars = 400;

double PowerOfTen(int exponent) {
  double power = 1;
  for (int i = 0; i < std::abs(exponent) && i < LargestExactPowerOfTen; ++i) power *= 10;
  if (std::abs(exponent) > LargestExactPowerOfTen) {
    power *= std::pow(10.0, std::abs(exponent) - LargestExactPowerOfTen);
  }
  return power;
}

// Groups the integer digits by thousands: "1234567" -> "1,234,567".
std::string GroupThousands(const std::string& digits, const std::string& separator) {
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
    grouped += digits[i];
  }
  return grouped;
}

// Whether the multiples of step over the range are few enough to list and
// each a double of its own: up to 2^50 a multiple's number times the mantissa
// (at most 5) stays below 2^53, an exact double.
bool HasListableMultiples(const AxisRange& range, const LabelStep& step) {
  constexpr double LargestExactCount = 1125899906842624.0;  // 2^50
  const double size = step.Value();
  if (!step.IsValid() || !(size > 0) || !std::isfinite(size)) return false;
  const double first = range.Minimum / size;
  const double last = range.Maximum / size;
  return std::fabs(first) < LargestExactCount && std::fabs(last) < LargestExactCount &&
         last - first <= static_cast<double>(MaxLabels);
}

}  // namespace

AxisRange AutomaticAxisRange(double smallest, double largest, int axisLengthPx, int marginPx) {
  const double span = largest - smallest;
  const int roomPx = axisLengthPx - 2 * marginPx;
  if (span == 0 || roomPx <= 0) return {smallest, largest};
  const double margin = marginPx * span / roomPx;
  return {smallest - margin, largest + margin};
}

double LabelStep::Value() const { return Multiple(1); }

double LabelStep::Multiple(long long k) const {
  const double units = static_cast<double>(k * Mantissa);
  return Exponent < 0 ? units / PowerOfTen(Exponent) : units * PowerOfTen(Exponent);
}

LabelStep LabelIncrement(const AxisRange& range, double axisLengthPx,
                         const std::function<double(const LabelStep&)>& labelSizePx) {
  const double span = range.Span();
  if (!(span > 0) || !std::isfinite(span) || !(axisLengthPx > 0)) return {0, 0};
  // Start at the round step that puts a label on about every pixel and grow it
  // until the labels no longer overlap or one step covers the whole range.
  const double finest = span / axisLengthPx;
  int exponent = finest > 0 ? static_cast<int>(std::floor(std::log10(finest))) : SmallestExponent;
  for (;; ++exponent) {
    for (int mantissa : RoundMantissas) {
      const LabelStep step{mantissa, exponent};
      const double stepPx = step.Value() * axisLengthPx / span;
      if (stepPx >= labelSizePx(step) || step.Value() >= span) return step;
    }
  }
}

std::vector<double> LabelValues(const AxisRange& range, const LabelStep& step) {
  if (range.IsSingleValue()) return {range.Minimum};
  if (!HasListableMultiples(range, step)) return {};
  const double size = step.Value();
  auto k = static_cast<long long>(std::ceil(range.Minimum / size));
  // The quotient may be off by one rounding: settle k against the multiples.
  while (step.Multiple(k) < range.Minimum) ++k;
  while (step.Multiple(k - 1) >= range.Minimum) --k;
  std::vector<double> values;
  for (; step.Multiple(k) <= range.Maximum; ++k) {
    values.push_back(step.Multiple(k));
  }
  return values;
}

std::vector<double> MinorTickValues(const AxisRange& range, const LabelStep& step,
                                    int minorCount) {
  if (range.IsSingleValue() || !HasListableMultiples(range, step) || minorCount <= 0) return {};
  const double size = step.Value();
  // One interval before the first label and the one after the last are
  // partly inside the range.
  const auto first = static_cast<long long>(std::floor(range.Minimum / size)) - 1;
  const auto last = static_cast<long long>(std::ceil(range.Maximum / size));
  std::vector<double> values;
  for (long long k = first; k <= last; ++k) {
    for (int j = 1; j <= minorCount; ++j) {
      const double value = step.Multiple(k) + j * size / (minorCount + 1);
      if (value >= range.Minimum && value <= range.Maximum) values.push_back(value);
    }
  }
  return values;
}

std::string FormatAxisLabel(double value, int maxDecimals, const std::string& thousandsSeparator,
                            const std::string& decimalSeparator) {
  // to_chars writes "." whatever the C library's locale: the separators are
  // put in below, from the caller's.
  char buffer[FormatBufferChars];
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, maxDecimals);
  if (written.ec != std::errc()) return {};
  std::string text(buffer, written.ptr);
  const std::size_t point = text.find('.');
  std::string integerDigits = text.substr(0, point);
  std::string decimals = point == std::string::npos ? std::string() : text.substr(point + 1);
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  // A value that rounds to zero is written without its sign.
  const bool negative = std::signbit(value) && (integerDigits != "0" || !decimals.empty());
  std::string label = negative ? "-" : "";
  label += GroupThousands(integerDigits, thousandsSeparator);
  if (!decimals.empty()) label += decimalSeparator + decimals;
  return label;
}

std::vector<double> LogLabelValues(const AxisRange& logRange, double axisLengthPx,
                                   double labelSizePx) {
  if (!std::isfinite(logRange.Minimum) || !std::isfinite(logRange.Maximum)) return {};
  if (logRange.IsSingleValue()) return {logRange.Minimum};
  const double first = std::ceil(logRange.Minimum);
  const double last = std::floor(logRange.Maximum);
  const double pxPerDecade = axisLengthPx / logRange.Span();
  const double stride = std::max(1.0, std::ceil(labelSizePx / pxPerDecade));
  std::vector<double> values;
  for (double k = std::ceil(first / stride) * stride; k <= last && static_cast<int>(values.size()) < MaxLabels;
       k += stride) {
    values.push_back(k);
  }
  if (values.size() >= 2) return values;
  for (double k = std::floor(logRange.Minimum); k <= last + 1; ++k) {
    for (double mantissa : {2.0, 5.0}) {
      const double value = k + std::log10(mantissa);
      if (value >= logRange.Minimum && value <= logRange.Maximum) values.push_back(value);
    }
  }
  std::sort(values.begin(), values.end());
  return values;
}

}  // namespace ivcurve
