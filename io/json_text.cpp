/*
 * Writes strings and numbers as JSON tokens. JsonString walks the text from the front and removes
 * what it has handled: a single byte goes through the escapes, a longer UTF-8 character is copied
 * unchanged, and a byte that starts no well-formed character is replaced. JsonNumber shares its
 * format with the curve CSV.
 */
#include "io/json_text.h"

#include <cmath>

#include "io/curve_csv.h"

namespace ivcurve {

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD
constexpr unsigned char FirstNonControl = 0x20;
constexpr const char* HexDigits = "0123456789abcdef";

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at the start of text, or 0
// when it does not start with one (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF).
std::size_t Utf8CharacterLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads a byte without a test, so text must not be empty; JsonString's loop sees to that.
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms of ASCII characters, so the range begins at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 A0 starts at U+0800, the first character that needs three bytes; ED 9F ends at U+D7FF,
    // just below the surrogates.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size test comes first, as byte(1) may lie past the end.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
  }
  return length;
}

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
      // Only one byte is dropped, so the cut-off character E3 81 gives two replacement characters.
      json += ReplacementCharacter;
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
