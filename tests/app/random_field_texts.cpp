#include "random_field_texts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace ivcurve {
namespace {

constexpr int InputFields = 7;

// How a field's usual numbers spread: evenly between the ends, or evenly in
// their logarithm.
struct UsualRange {
  double Low;
  double High;
  bool Logarithmic;
};

// S in cm^2, Jph in A/cm^2, Rs and Rsh in Ohm, n, T in K, Jo in A/cm^2. With
// S * Jph * Rs at most 2.7 V the junction's exponent stays below 709 for every
// n and T here.
constexpr UsualRange UsualRanges[InputFields] = {
    {1e-2, 3, true}, {1e-4, 3e-2, true}, {1e-2, 30, true},    {10, 1e8, true},
    {0.8, 3, false}, {150, 500, false},  {1e-18, 1e-6, true},
};

// Per field, texts whose runs end quickly with an error or with a curve that
// never reaches open circuit: zeros of either sign, values that underflow to
// zero or to the smallest subnormal, negatives where they fail at once, and
// exponents too large for a double. Negative areas, series resistances,
// saturation currents, n and T are left out: mixed with other usual values
// they can make a run scan for seconds.
constexpr const char* QuickEnds[InputFields][5] = {
    {"0", "-0", "1e-400", "1e400", "-1e400"},   {"0", "-0", "-10e-3", "1e-400", "1e400"},
    {"0", "-0", "1e-400", "1e400", "-1e400"},   {"0", "-0", "1e-400", "4.9e-324", "1e400"},
    {"0", "-0", "1e-400", "4.9e-324", "1e400"}, {"0", "-0", "1e-400", "4.9e-324", "-1e400"},
    {"0", "-0", "1e-400", "4.9e-324", "1e400"},
};

// Texts that are no number: a run that reads one ends with the conversion error.
constexpr const char* NotNumbers[] = {
    "",       " ",      "   ",    "\t1",    "1\t",
    "1 2",    "1e4999", "1e5000", "1.5.2",  "0x10",
    "INF",    "NAN",    "e5",     "1,5",    "1,000",
    "- 1",    "--1",    "+-1",    "あいう", "０．５",
    "１e3",   "η",      "％",     "0.5あ",  "ＭＳ Ｐゴシック",
    "1e-3 Ω", "\t",     " \t ",
};

// Characters for random texts, and those of them that can never stand in a
// number; one of the latter makes any random text invalid.
constexpr std::string_view AnyCharacters[] = {"0", "1", "5", "9",  ".",  "e",  "E", "+",  "-",
                                              " ", ",", "x", "\t", "あ", "１", "η", "％", "Ω"};
constexpr std::string_view InvalidCharacters[] = {",", "x", "\t", "あ", "１", "η", "％", "Ω"};

constexpr int LongestRandomText = 8;  // characters

std::string Printed(const char* format, int precision, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, precision, value);
  return text;
}

// The value with p significant digits as an integer mantissa and an exponent,
// as in "10e-3" or "1234e-6".
std::string WithIntegerMantissa(int digits, double value) {
  const std::string scientific = Printed("%.*e", digits - 1, value);  // "1.234e-03"
  const std::size_t e = scientific.find('e');
  std::string mantissa = scientific.substr(0, e);
  const std::size_t point = mantissa.find('.');
  int exponent = std::atoi(scientific.c_str() + e + 1);
  if (point != std::string::npos) {
    exponent -= static_cast<int>(mantissa.size() - point - 1);
    mantissa.erase(point, 1);
  }
  return mantissa + "e" + std::to_string(exponent);
}

constexpr int MostSignificantDigits = 17;
constexpr double SmallestFixedValue = 1e-4;
constexpr double LargestFixedValue = 1e6;

// One of the many ways to write a number that the fields accept.
std::string WrittenNumber(Dice& dice, double value) {
  const int digits = 1 + dice.Below(MostSignificantDigits);
  std::string text;
  switch (dice.Below(5)) {
    case 0:
      text = Printed("%.*e", digits - 1, value);
      break;
    case 1:
      text = Printed("%.*E", digits - 1, value);
      break;
    case 2:
      text = WithIntegerMantissa(digits, value);
      break;
    case 3:
      if (value >= SmallestFixedValue && value < LargestFixedValue) {
        text = Printed("%.*f", dice.Below(MostSignificantDigits), value);
        break;
      }
      [[fallthrough]];
    default:
      text = Printed("%.*g", digits, value);
      break;
  }
  if (text.compare(0, 2, "0.") == 0 && dice.Chance(30)) text.erase(0, 1);  // ".5"
  if (dice.Chance(10)) text.insert(0, "+");
  if (dice.Chance(10)) text.insert(0, std::string(1 + dice.Below(3), ' '));
  if (dice.Chance(10)) text.append(std::string(1 + dice.Below(3), ' '));
  return text;
}

std::string UsualNumber(Dice& dice, int field) {
  const UsualRange& range = UsualRanges[field];
  const double value =
      range.Logarithmic
          ? std::pow(10.0, dice.Between(std::log10(range.Low), std::log10(range.High)))
          : dice.Between(range.Low, range.High);
  return WrittenNumber(dice, value);
}

// Random characters with at least one that no number holds.
std::string RandomNotNumber(Dice& dice) {
  std::string text;
  const int length = dice.Below(LongestRandomText);
  const int invalidAt = dice.Below(length + 1);
  for (int i = 0; i <= length; ++i) {
    text += i == invalidAt ? dice.Pick(InvalidCharacters) : dice.Pick(AnyCharacters);
  }
  return text;
}

std::string NotNumber(Dice& dice) {
  return dice.Chance(50) ? std::string(dice.Pick(NotNumbers)) : RandomNotNumber(dice);
}

constexpr int QuickEndPercent = 5;
constexpr int NotNumberPercent = 6;

}  // namespace

double Dice::Between(double low, double high) {
  constexpr double UnitPerStep = 0x1.0p-53;  // 53 random bits mapped onto [0, 1)
  return low + (high - low) * static_cast<double>(engine_() >> 11) * UnitPerStep;
}

std::string TypedInputText(Dice& dice, int field) {
  const int roll = dice.Below(100);
  if (roll < QuickEndPercent) return dice.Pick(QuickEnds[field]);
  if (roll < QuickEndPercent + NotNumberPercent) return NotNumber(dice);
  return UsualNumber(dice, field);
}

std::string TypedAnyText(Dice& dice) {
  return dice.Chance(50) ? UsualNumber(dice, dice.Below(InputFields)) : NotNumber(dice);
}

}  // namespace ivcurve
