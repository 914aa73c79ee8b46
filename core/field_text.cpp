#include "core/field_text.h"

#include <cmath>

#include "core/checked_float.h"
#include "core/errors.h"
#include "core/power_of_ten.h"

namespace ivcurve {
namespace {

// ---- Text to number ----

constexpr char Blank = ' ';  // the only character skipped around a number
// Exponent digits are read into a running value until it reaches this; a digit
// still waiting then makes the text invalid ("1e4999" reads, "1e5000" does not).
constexpr int ExponentReadLimit = 500;

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return position_ == text_.size(); }
  bool Take(char c) {
    if (AtEnd() || text_[position_] != c) return false;
    ++position_;
    return true;
  }
  void SkipBlanks() {
    while (Take(Blank)) {
    }
  }
  bool AtDigit() const { return !AtEnd() && text_[position_] >= '0' && text_[position_] <= '9'; }
  int TakeDigit() { return text_[position_++] - '0'; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// The mantissa's digits as one integer, accumulated in extended precision.
struct Mantissa {
  long double Digits = 0;
  long long FractionDigits = 0;
};

bool ReadMantissa(Cursor& cursor, char separator, Mantissa& mantissa) {
  bool seen = false;
  while (cursor.AtDigit()) {
    mantissa.Digits = mantissa.Digits * 10 + cursor.TakeDigit();
    seen = true;
  }
  if (cursor.Take(separator)) {
    seen = true;  // a lone separator reads as zero
    while (cursor.AtDigit()) {
      mantissa.Digits = mantissa.Digits * 10 + cursor.TakeDigit();
      ++mantissa.FractionDigits;
    }
  }
  return seen;
}

// An absent exponent and an "E" without digits both read as 0.
bool ReadExponent(Cursor& cursor, long long& exponent) {
  if (!cursor.Take('E') && !cursor.Take('e')) return true;
  const bool negative = cursor.Take('-');
  if (!negative) cursor.Take('+');
  int value = 0;
  while (value < ExponentReadLimit && cursor.AtDigit()) value = value * 10 + cursor.TakeDigit();
  if (cursor.AtDigit()) return false;
  exponent = negative ? -value : value;
  return true;
}

// ---- Number to text ----

// The magnitude is first scaled to an integer of this many digits; the digit
// after the 15th decides the rounding.
constexpr int ScaledDigits = 18;
constexpr long double ScaledFloor = 1e17L;    // smallest integer of 18 digits
constexpr long double ScaledCeiling = 1e18L;  // smallest integer of 19 digits
constexpr unsigned long long DroppedDigitsDivisor = 1000;  // 18 - 15 digits
constexpr unsigned long long DecidingDigitDivisor = 100;   // brings the 16th digit last
constexpr unsigned long long RoundUpDigit = 5;
constexpr unsigned long long SignificantCeiling = 1'000'000'000'000'000ULL;  // 10^FieldSignificantDigits
// 19728 / 65536 is just below log10(2): the decimal exponent estimated from
// the binary one.
constexpr int Log10Of2Numerator = 19728;
constexpr int Log10Of2Denominator = 65536;
// Rounded magnitudes 0.d1...dm x 10^k from 0.0001 = 0.1 x 10^-3 up are written
// in fixed notation.
constexpr int FixedNotationLowestK = -3;

int FloorDivide(int numerator, int denominator) {
  const int quotient = numerator / denominator;
  return quotient * denominator > numerator ? quotient - 1 : quotient;
}

// The magnitude times 10^(18 - k), rounded to the nearest integer in extended precision.
long double ScaledInteger(double magnitude, int k) {
  return std::nearbyint(ScaleByPowerOfTen(magnitude, ScaledDigits - k));
}

// A positive finite magnitude rounded to 0.d1...dm x 10^k, 1 <= m <= 15, dm not zero.
FieldDecimal RoundToSignificantDigits(double magnitude) {
  int k = FloorDivide(std::ilogb(magnitude) * Log10Of2Numerator, Log10Of2Denominator) + 1;
  long double scaled = ScaledInteger(magnitude, k);
  // For some tiny magnitudes (near 1e-205 and 1e-264) the estimate of k is one
  // too large and the integer has only 17 digits, so its 16th digit would not
  // be the one after the 15th significant digit: take one digit more.
  if (scaled < ScaledFloor) scaled = ScaledInteger(magnitude, --k);
  if (scaled >= ScaledCeiling) {
    scaled = std::nearbyint(scaled / 10);
    ++k;
  }
  const auto y = static_cast<unsigned long long>(scaled);
  unsigned long long leading = y / DroppedDigitsDivisor;
  if (y / DecidingDigitDivisor % 10 >= RoundUpDigit) ++leading;
  if (leading == SignificantCeiling) {  // the carry ran through all fifteen digits
    leading /= 10;
    ++k;
  }
  std::string digits = std::to_string(leading);
  digits.erase(digits.find_last_not_of('0') + 1);
  return {false, digits, k};
}

std::string FixedNotation(const FieldDecimal& rounded, char separator) {
  const std::string& digits = rounded.Digits;
  const int m = static_cast<int>(digits.size());
  const int k = rounded.K;
  if (k <= 0) return "0" + std::string(1, separator) + std::string(-k, '0') + digits;
  std::string text = digits.substr(0, k);
  if (m < k) text.append(k - m, '0');
  if (m > k) text += separator + digits.substr(k);
  return text;
}

std::string ScientificNotation(const FieldDecimal& rounded, char separator) {
  std::string text = rounded.Digits.substr(0, 1);
  if (rounded.Digits.size() > 1) text += separator + rounded.Digits.substr(1);
  return text + "E" + std::to_string(rounded.K - 1);
}

}  // namespace

double ParseFieldNumber(std::string_view text, char separator) {
  Cursor cursor(text);
  cursor.SkipBlanks();
  const bool negative = cursor.Take('-');
  if (!negative) cursor.Take('+');
  Mantissa mantissa;
  long long exponent = 0;
  const bool wellFormed = ReadMantissa(cursor, separator, mantissa) && ReadExponent(cursor, exponent);
  cursor.SkipBlanks();
  if (!wellFormed || !cursor.AtEnd()) throw EConvertError(std::string(text));

  long double value = ScaleByPowerOfTen(mantissa.Digits, exponent - mantissa.FractionDigits);
  if (!std::isfinite(value)) throw EConvertError(std::string(text));  // beyond the extended range
  if (negative) value = -value;
  return ToDouble(value);
}

std::string FormatFieldNumber(double value, char separator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  return WriteFieldDecimal(FieldDecimalOf(value), FieldSignificantDigits, separator);
}

FieldDecimal FieldDecimalOf(double value) {
  FieldDecimal decimal = RoundToSignificantDigits(std::fabs(value));
  decimal.Negative = value < 0;
  return decimal;
}

std::string WriteFieldDecimal(const FieldDecimal& decimal, int precision, char separator) {
  const std::string sign = decimal.Negative ? "-" : "";
  if (decimal.K >= FixedNotationLowestK && decimal.K <= precision) {
    return sign + FixedNotation(decimal, separator);
  }
  return sign + ScientificNotation(decimal, separator);
}

std::string_view Trimmed(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace ivcurve
