// Text to number, with any bytes and any separator: ParseFieldNumber returns a
// finite double or raises EConvertError (quoting the whole text) or EOverflow,
// nothing else. The first byte of an input is the separator, the rest the text.
//
// For separators that cannot be mistaken for another part of a number, the
// outcome is also checked against a plain reading of the grammar and the C
// library's correctly rounded strtod: a text the grammar accepts is read to
// that double or to one of its two neighbours.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "fuzz/require.h"
#include "core/field_text.h"

namespace ivcurve::fuzz {
namespace {

// Exponent digits are read until the running value reaches this.
constexpr int ExponentReadLimit = 500;
// Mantissas of up to this many significant digits are formed with a relative
// error far below half a unit of a double, so the value is pinned to within
// one neighbour of the correctly rounded one. Longer ones are not compared.
constexpr std::size_t ComparedSignificantDigits = 100;
// Below this magnitude the extended format surely holds the value; above it,
// up to its largest value, rounding decides whether the text still reads.
constexpr long double SurelyExtendedRange = LDBL_MAX / 4;

enum class Reading { NotANumber, Number, Undecided };

struct ReferenceReading {
  Reading Kind = Reading::NotANumber;
  std::string Normalized;  // sign, all mantissa digits, "e", the power of ten
  std::size_t SignificantDigits = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A separator that is a digit, a sign, an exponent letter or the blank changes
// which rule of the grammar a character falls under; such inputs only get the
// contract checked.
bool IsPlainSeparator(char separator) {
  return !IsDigit(separator) && std::string_view("+-eE ").find(separator) == std::string_view::npos;
}

ReferenceReading ReadByGrammar(std::string_view text, char separator) {
  ReferenceReading reading;
  std::size_t i = 0;
  const auto at = [&](char c) { return i < text.size() && text[i] == c; };
  while (at(' ')) ++i;
  std::string sign;
  if (at('-') || at('+')) sign = text[i++];
  std::string digits;
  long long fractionDigits = 0;
  bool mantissaSeen = false;
  while (i < text.size() && IsDigit(text[i])) {
    digits += text[i++];
    mantissaSeen = true;
  }
  if (at(separator)) {
    ++i;
    mantissaSeen = true;
    while (i < text.size() && IsDigit(text[i])) {
      digits += text[i++];
      ++fractionDigits;
    }
  }
  if (!mantissaSeen) return reading;
  long long exponent = 0;
  if (at('e') || at('E')) {
    ++i;
    const bool negative = at('-');
    if (at('-') || at('+')) ++i;
    while (exponent < ExponentReadLimit && i < text.size() && IsDigit(text[i])) {
      exponent = exponent * 10 + (text[i++] - '0');
    }
    if (i < text.size() && IsDigit(text[i])) return reading;
    if (negative) exponent = -exponent;
  }
  while (at(' ')) ++i;
  if (i != text.size()) return reading;

  const std::size_t firstSignificant = digits.find_first_not_of('0');
  reading.SignificantDigits = firstSignificant == std::string::npos ? 0 : digits.size() - firstSignificant;
  reading.Normalized = sign + (digits.empty() ? "0" : digits) + "e" + std::to_string(exponent - fractionDigits);
  const long double extended = std::strtold(reading.Normalized.c_str(), nullptr);
  reading.Kind = std::fabs(extended) < SurelyExtendedRange ? Reading::Number : Reading::Undecided;
  return reading;
}

bool IsNeighbourOrSame(double value, double reference) {
  return value == reference || value == std::nextafter(reference, HUGE_VAL) ||
         value == std::nextafter(reference, -HUGE_VAL);
}

void CheckAgainstReference(std::string_view text, char separator, const double* value, bool overflowed) {
  const ReferenceReading reference = ReadByGrammar(text, separator);
  const bool converted = value != nullptr || overflowed;
  if (reference.Kind == Reading::NotANumber) Require(!converted, "a text outside the grammar was read");
  if (reference.Kind != Reading::Number) return;
  Require(converted, "a text of the grammar within the extended range was refused");
  if (reference.SignificantDigits > ComparedSignificantDigits) return;
  const double rounded = std::strtod(reference.Normalized.c_str(), nullptr);
  if (overflowed) {
    Require(std::fabs(rounded) >= DBL_MAX, "EOverflow for a number within the double range");
  } else {
    Require(IsNeighbourOrSame(*value, rounded), "a number read more than one double away from its value");
  }
}

}  // namespace
}  // namespace ivcurve::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ivcurve;
  using fuzz::Require;
  if (size == 0) return 0;
  const char separator = static_cast<char>(data[0]);
  const std::string_view text = fuzz::AsText(data + 1, size - 1);
  double value = 0;
  bool read = false;
  bool overflowed = false;
  try {
    value = ParseFieldNumber(text, separator);
    read = true;
    Require(std::isfinite(value), "a text read as a number that is not finite");
  } catch (const EConvertError& error) {
    Require(error.Details().Text == std::string(text),
            "the conversion error does not quote the whole text");
  } catch (const EOverflow& error) {
    Require(error.Details().Kind == ErrorKind::Overflow, "the overflow error has a foreign message");
    overflowed = true;
  }
  if (fuzz::IsPlainSeparator(separator)) {
    fuzz::CheckAgainstReference(text, separator, read ? &value : nullptr, overflowed);
  }
  return 0;
}
