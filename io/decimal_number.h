#pragma once

// The one syntax of numbers in data and options: measured curve files, the
// sweep's voltage options, --irradiance, --current and --hold. (The cell's
// fields keep the window's own syntax, core/field_text.h, which also takes
// "5e" and ".".) A decimal number is the whole text:
//   an optional sign, digits with at most one ".", at least one digit,
//   then optionally e or E, an optional sign and at least one digit.
// Subnormal values are numbers; a value below them reads as zero of its sign,
// as a decimal rounded to the nearest double does. Refused: a value beyond
// the double range, hexadecimal floats (0x1p-3), "inf", "nan", a bare
// exponent (5e, 5e-), blanks inside, and anything after the number.
// Examples: "-1.5e-3" -> -0.0015, "+.5" -> 0.5, "5." -> 5,
// "4.9e-324" -> the smallest subnormal, "1e-400" -> 0, "1e400" -> none.

#include <optional>
#include <string_view>

namespace ivcurve {

std::optional<double> ReadDecimalNumber(std::string_view text);

// Whether text has the shape of a decimal number, whatever its size: "1e400"
// has, though ReadDecimalNumber refuses it; "0x1p-3" and "5e" have not.
bool HasDecimalShape(std::string_view text);

}  // namespace ivcurve
