#include "io/utf8_text.h"

namespace ivcurve {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// A code point from U+0080 to U+07FF in UTF-8: a lead byte of its high bits,
// a continuation byte of its low six.
constexpr unsigned char TwoByteLead = 0xC0;
constexpr unsigned char ContinuationMark = 0x80;
constexpr unsigned char ContinuationBits = 0x3F;
constexpr int ContinuationBitCount = 6;

}  // namespace

std::size_t Utf8CharacterLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
  }
  return length;
}

std::string Latin1WhereNotUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t length = Utf8CharacterLength(text);
    if (length == 0) {
      // A Latin-1 byte is the code point of its value: U+0080 to U+00FF.
      const auto byte = static_cast<unsigned char>(text.front());
      out += static_cast<char>(TwoByteLead | (byte >> ContinuationBitCount));
      out += static_cast<char>(ContinuationMark | (byte & ContinuationBits));
      length = 1;
    } else {
      out += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace ivcurve
