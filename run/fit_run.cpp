#include "run/fit_run.h"

#include <cmath>
#include <limits>

#include "core/field_text.h"

namespace ivcurve {

namespace {

constexpr double NoShunt = std::numeric_limits<double>::infinity();  // Ohm

constexpr int FieldDigits = 15;  // the significant digits of a result field's text
// Fixed notation starts at 0.0001 = 0.1 x 10^-3.
constexpr int FixedNotationLowestK = -3;
constexpr char ExponentMark = 'E';

// A finite nonzero number as its sign and 0.d1...dm x 10^k, dm not zero.
struct DecimalDigits {
  bool negative;
  std::string digits;
  int k;
};

// The digits of a text that FormatFieldNumber wrote for a finite nonzero
// number: "-0.0012" -> {true, "12", -2}, "7540.9" -> {false, "75409", 4},
// "1.5E-12" -> {false, "15", -11}.
DecimalDigits DigitsOfFieldText(const std::string& text, char separator) {
  const bool negative = text.front() == '-';
  const std::size_t exponentAt = text.find(ExponentMark);
  const std::size_t start = negative ? 1 : 0;
  const std::string mantissa =
      text.substr(start, exponentAt == std::string::npos ? std::string::npos : exponentAt - start);
  const std::size_t separatorAt = mantissa.find(separator);
  const int integerDigits =
      static_cast<int>(separatorAt == std::string::npos ? mantissa.size() : separatorAt);
  std::string digits;
  for (char c : mantissa) {
    if (c != separator) digits += c;
  }
  const std::size_t leadingZeros = digits.find_first_not_of('0');
  digits.erase(0, leadingZeros);
  digits.erase(digits.find_last_not_of('0') + 1);
  const int exponent = exponentAt == std::string::npos ? 0 : std::stoi(text.substr(exponentAt + 1));
  return {negative, digits, integerDigits - static_cast<int>(leadingZeros) + exponent};
}

// The number cut to at most count digits, or rounded half up to them; a carry
// through all of them gives 0.1 x 10^(k + 1).
DecimalDigits Shortened(DecimalDigits number, int count, bool cut) {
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

bool MagnitudeExceeds(const DecimalDigits& a, const DecimalDigits& b) {
  // Both are 0.d1...dm x 10^k with d1 not zero, so digits compare as strings.
  return a.k > b.k || (a.k == b.k && a.digits > b.digits);
}

// The general format for count digits: fixed notation for 0.0001 up to, not
// including, 10^count, scientific otherwise. The fixed text is the one the
// result fields write for the number the scientific text reads as. That number
// of at most 15 digits lies in the normal range, so reading it errs by little
// more than 2^-53 (1.1 x 10^-16) of it, and rounding to 15 digits picks other
// digits only for an error beyond half a unit of the 15th, 5 x 10^-16 of it.
std::string Written(const DecimalDigits& number, int count, char separator) {
  std::string scientific = number.negative ? "-" : "";
  scientific += number.digits.front();
  if (number.digits.size() > 1) scientific += separator + number.digits.substr(1);
  scientific += ExponentMark + std::to_string(number.k - 1);
  if (number.k < FixedNotationLowestK || number.k > count) return scientific;
  return FormatFieldNumber(ParseFieldNumber(scientific, separator), separator);
}

}  // namespace

std::string FieldTextShownWhole(double value, char separator, const ShowsWhole& showsWhole) {
  const std::string full = FormatFieldNumber(value, separator);
  if (value == 0 || !std::isfinite(value) || showsWhole(full)) return full;
  const DecimalDigits number = DigitsOfFieldText(full, separator);
  const DecimalDigits largest =
      DigitsOfFieldText(FormatFieldNumber(LargestFieldNumber, separator), separator);
  std::string text;
  for (int count = FieldDigits - 1; count >= FewestFittedDigits; --count) {
    DecimalDigits shown = Shortened(number, count, /*cut=*/false);
    if (MagnitudeExceeds(shown, largest)) shown = Shortened(number, count, /*cut=*/true);
    text = Written(shown, count, separator);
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
