#pragma once

// JSON texts of ivcurve-cli's --format=json.

#include <string>
#include <string_view>

namespace ivcurve {

// The text as a JSON string: in quotes, with '"', '\' and the control
// characters escaped. Any byte sequence that is not UTF-8 becomes U+FFFD, so
// that the output is valid JSON whatever a batch file holds.
//   "'x' は" -> "\"'x' は\"",  "a\"b\n" -> "\"a\\\"b\\n\"",  "\xFF" -> "\"\xEF\xBF\xBD\""
std::string JsonString(std::string_view text);

// The number with 17 significant digits, so that it reads back exactly, or
// null for an infinity or a NaN, which JSON cannot write.
//   0.005 -> "0.0050000000000000001",  -0.0 -> "-0",  1e300 -> "1.0000000000000001e+300"
std::string JsonNumber(double value);

}  // namespace ivcurve
