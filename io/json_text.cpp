/*
 * Writes text and numbers as JSON values. JsonString walks the text one UTF-8 character at a time
 * and hands single bytes to AppendEscaped, while JsonNumber leaves the digits to
 * RoundTripNumberText, which the CSV output shares.
 */
#include "io/json_text.h"

#include <cmath>

#include "io/curve_csv.h"
#include "io/utf8_text.h"

namespace ivcurve {

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD
constexpr unsigned char FirstNonControl = 0x20;
constexpr const char* HexDigits = "0123456789abcdef";

void AppendEscaped(std::string& json, char c) {
  switch (c) {
    case '"': json += "\\\""; return;
    case '\\': json += "\\\\"; return;
    case '\n': json += "\\n"; return;
    case '\r': json += "\\r"; return;
    case '\t': json += "\\t"; return;
    default: break;
  }
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= FirstNonControl) {
    json += c;
    return;
  }
  json += "\\u00";
  json += HexDigits[byte >> 4];
  json += HexDigits[byte & 0xF];
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json(1, '"');
  json.reserve(text.size() + 2);
  while (!text.empty()) {
    const std::size_t length = Utf8CharacterLength(text);
    if (length == 0) {
      json += ReplacementCharacter;
      // One byte is dropped and reading resumes at the next, so a byte FF followed by A becomes
      // U+FFFD and then A.
      text.remove_prefix(1);
    } else if (length == 1) {
      AppendEscaped(json, text[0]);
      text.remove_prefix(1);
    } else {
      json += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  json += '"';
  return json;
}

std::string JsonNumber(double value) {
  return std::isfinite(value) ? RoundTripNumberText(value) : "null";
}

}  // namespace ivcurve
