#pragma once

// The texts of the window's fields: input fields read as numbers, figures
// written as text. The decimal separator is one character, chosen by the caller.

#include <string>
#include <string_view>

namespace ivcurve {

// Reads a field text as a number. Raises EConvertError for a text that is not a
// number and EOverflow for one too large for a double.
double ParseFieldNumber(std::string_view text, char separator);

// Writes a number in the general format with 15 significant digits.
std::string FormatFieldNumber(double value, char separator);

}  // namespace ivcurve
