#pragma once

// The texts of the window's fields: input fields read as numbers, figures
// written as text. The decimal separator is one character, chosen by the caller.

#include <string>
#include <string_view>

namespace ivcurve {

// Reads a field text as a number: blanks (spaces only) around it, an optional
// sign, digits with at most one separator, an optional exponent. Raises
// EConvertError for a text that is not a number and EOverflow for one too large
// for a double; a value too small for a double becomes zero or subnormal.
// Examples with '.': " 1.5 " -> 1.5, "." -> 0, "1e" -> 1, "1e-400" -> 0,
// "1,5" and "1e5000" -> EConvertError, "1e500" -> EOverflow.
double ParseFieldNumber(std::string_view text, char separator);

// The text without the blanks (any of blanks) around it.
std::string_view Trimmed(std::string_view text, std::string_view blanks = " ");

// The significant digits a number is written with.
constexpr int FieldSignificantDigits = 15;

// Writes a number in the general format with 15 significant digits: fixed
// notation from 0.0001 up to, not including, 1E15, scientific otherwise.
// Examples with '.': 1.0 / 3 -> "0.333333333333333", 1e15 -> "1E15",
// 0.00001 -> "1E-5", -0.0 -> "0", infinity -> "INF", a NaN -> "NAN".
std::string FormatFieldNumber(double value, char separator);

// A finite nonzero number as its sign and 0.d1...dm x 10^k, dm not zero.
struct FieldDecimal {
  bool Negative;
  std::string Digits;
  int K;
};

// The digits FormatFieldNumber writes for a finite nonzero value, rounded half
// up to at most FieldSignificantDigits.
FieldDecimal FieldDecimalOf(double value);

// Writes a decimal in the general format for `precision` significant digits
// (at least as many as it has): fixed notation from 0.0001 up to, not
// including, 10^precision, scientific otherwise.
std::string WriteFieldDecimal(const FieldDecimal& decimal, int precision, char separator);

}  // namespace ivcurve
