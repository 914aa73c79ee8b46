#pragma once

// UTF-8 as the tool's texts meet it, for the bytes of files written on
// systems that use another encoding.

#include <cstddef>
#include <string>
#include <string_view>

namespace ivcurve {

// The length of the well-formed UTF-8 character at the start of text, or 0
// when it does not start with one (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF).
//   "\xC3\xA4x" -> 2,  "x" -> 1,  "\xE4x" -> 0,  "\xC0\x80" -> 0
std::size_t Utf8CharacterLength(std::string_view text);

// The text with each byte that starts no UTF-8 character read as Latin-1, as
// an instrument's program on a western Windows writes "Fl\xE4che" or "\xB0C":
//   "Fl\xE4che" -> "Fl\xC3\xA4che",  "Fl\xC3\xA4che" -> itself
std::string Latin1WhereNotUtf8(std::string_view text);

}  // namespace ivcurve
