#pragma once

// The arithmetic of the chart's axes, free of any widget: the automatic range
// with the markers' margin, the round label increment, the label values, the
// mapping to pixels and the label texts.

#include <functional>
#include <string>
#include <vector>

namespace ivcurve {

// The pixels kept free at each end of an automatic axis, so that a marker at
// the smallest or largest value stays whole: the marker's half size 3 plus 1.
constexpr int MarkerMarginPx = 4;

// The most decimals of the two label formats "#,##0.###" and "#,##0.####".
constexpr int BottomAxisLabelDecimals = 3;
constexpr int LeftAxisLabelDecimals = 4;

struct AxisRange {
  double Minimum = 0;
  double Maximum = 0;

  double Span() const { return Maximum - Minimum; }
  bool IsSingleValue() const { return Span() == 0; }
};

// The range of an automatic axis over values from smallest to largest, widened
// at both ends by marginPx * R / (axisLengthPx - 2 * marginPx) with
// R = largest - smallest, so that the extreme values lie marginPx pixels inside
// the axis' ends. With R = 0 the range stays a single value; an axis too short
// for two margins gets none.
// Example: AutomaticAxisRange(0, 1, 108) is {-0.04, 1.04}.
AxisRange AutomaticAxisRange(double smallest, double largest, int axisLengthPx,
                             int marginPx = MarkerMarginPx);

// A round label increment: Mantissa (1, 2 or 5) times ten to the Exponent.
struct LabelStep {
  int Mantissa = 1;
  int Exponent = 0;

  bool IsValid() const { return Mantissa != 0; }
  double Value() const;
  // k times the increment, computed from exact integers so that 3 x 0.1 comes
  // out as the double nearest 0.3.
  double Multiple(long long k) const;
};

// The smallest round increment whose labels do not overlap: the distance in
// pixels between two labels must be at least labelSizePx(step), the room
// one label needs along the axis (its width on a horizontal axis, its height
// on a vertical one, each with its separation). A single-value or non-finite
// range has no increment: the result then has Mantissa 0.
LabelStep LabelIncrement(const AxisRange& range, double axisLengthPx,
                         const std::function<double(const LabelStep&)>& labelSizePx);

// The multiples of step that lie within the range, ascending; none when they
// would be more than a thousand. A single-value range has the one label at its
// value.
// Example: {-0.02, 0.45} with step 0.2 gives {0, 0.2, 0.4}.
std::vector<double> LabelValues(const AxisRange& range, const LabelStep& step);

// The minor ticks: minorCount evenly spaced values between each two
// neighbouring multiples of step, those within the range, ascending. A
// single-value range has none.
// Example: {0, 1} with step 0.5 and minorCount 1 gives {0.25, 0.75}.
std::vector<double> MinorTickValues(const AxisRange& range, const LabelStep& step, int minorCount);

// Places values along an axis from startPx (where the minimum lies) to
// endPx (the maximum); on a single-value range every value lies at the middle.
struct AxisMapping {
  AxisRange Range;
  double StartPx = 0;
  double EndPx = 0;

  // Inline: the chart maps every point through it.
  double ToPixel(double value) const {
    const double length = EndPx - StartPx;
    if (Range.IsSingleValue()) return StartPx + length / 2;
    return StartPx + (value - Range.Minimum) * length / Range.Span();
  }
};

// Writes a label by the formats "#,##0.###" (maxDecimals 3) and "#,##0.####"
// (maxDecimals 4): integer digits grouped by thousands, at least one digit
// before the decimal separator, the value rounded to maxDecimals, trailing
// zeros and a bare separator left out. The separators are UTF-8 texts.
// Examples with "," and ".": 0.5 -> "0.5", -0.02 -> "-0.02", 1234.5 -> "1,234.5".
std::string FormatAxisLabel(double value, int maxDecimals, const std::string& thousandsSeparator,
                            const std::string& decimalSeparator);

// The labels of a logarithmic axis, as log10 values over a range of log10
// values, ascending: the powers of ten within the range, every stride-th one
// (the multiples of the stride) so that neighbours lie at least labelSizePx
// apart; with fewer than two powers of ten in range, also 2 and 5 times the
// powers of ten around it. A single-value range has the one label at its
// value; a non-finite one none.
// Examples over 300 px, labels 13 px: {-9.2, -2.9} gives {-9, -8, ..., -3};
// {-3.9, -3.1} gives {log10(2e-4), log10(5e-4)}.
std::vector<double> LogLabelValues(const AxisRange& logRange, double axisLengthPx,
                                   double labelSizePx);

}  // namespace ivcurve
