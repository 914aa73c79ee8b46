#include "io/decimal_number.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace ivcurve {

namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The digits at the start of text, taken off it.
std::size_t TakeDigits(std::string_view& text) {
  std::size_t count = 0;
  while (count < text.size() && IsDigit(text[count])) ++count;
  text.remove_prefix(count);
  return count;
}

// Whether text, without its sign, is a decimal number as above.
bool IsDecimalShape(std::string_view text) {
  std::size_t digits = TakeDigits(text);
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    digits += TakeDigits(text);
  }
  if (digits == 0) return false;
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (TakeDigits(text) == 0) return false;
  }
  return text.empty();
}

// Exponents beyond this lie far outside the double range either way.
constexpr long long ExponentCap = 100000;

// For a number beyond the double range: whether it lies below it (toward
// zero) rather than above. Its size is that of its first nonzero digit: the
// place of that digit in the mantissa plus the exponent.
bool BelowTheRange(std::string_view magnitude) {
  const std::size_t exponentAt = magnitude.find_first_of("eE");
  const std::string_view mantissa = magnitude.substr(0, exponentAt);
  long long exponent = 0;
  if (exponentAt != std::string_view::npos) {
    std::string_view digits = magnitude.substr(exponentAt + 1);
    const bool negative = digits.front() == '-';
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    for (const char c : digits) exponent = std::min(ExponentCap, exponent * 10 + (c - '0'));
    if (negative) exponent = -exponent;
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t lead = mantissa.find_first_of("123456789");
  const long long place = lead < point ? static_cast<long long>(point - lead) - 1
                                       : -static_cast<long long>(lead - point);
  return place + exponent < 0;
}

}  // namespace

bool HasDecimalShape(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return IsDecimalShape(text);
}

std::optional<double> ReadDecimalNumber(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  std::string_view magnitude = text;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) magnitude.remove_prefix(1);
  if (!IsDecimalShape(magnitude)) return std::nullopt;
  double value = 0;
  const auto [end, problem] =
      std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), value);
  if (problem == std::errc::result_out_of_range) {
    if (!BelowTheRange(magnitude)) return std::nullopt;
    value = 0;
  } else if (problem != std::errc() || end != magnitude.data() + magnitude.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace ivcurve
