// Text helpers every room uses: UTF-8 checked and repaired by one scanner, so
// that every printer shows a bad string alike, the escape that keeps a field
// on its line, and the digits test of every number ravlin reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ravlin {

// True when every byte is below 0x80.
bool isAscii(std::string_view text);

// True when the text is well-formed UTF-8: no overlong form, no surrogate
// (which WTF-8 may hold), nothing past U+10FFFF.
bool isUtf8(std::string_view text);

// The text as well-formed UTF-8: each ill-formed part becomes one U+FFFD.
// A part is a surrogate's three bytes (one UTF-16 unit, as a binary file
// held it), else the longest start of a sequence that could have been
// well-formed, else one byte; so every reader of the text, plain or JSON,
// shows the same characters.
std::string utf8Repaired(std::string_view text);

// Decodes one well-formed WTF-8 sequence at text[pos]; gives its length and
// sets codePoint, or gives 0 when none starts there.
std::size_t decodeWtf8(std::string_view text, std::size_t pos, std::uint32_t& codePoint);

// Backslash, tab, newline and carriage return as \\ \t \n \r, other bytes
// below 0x20 and 0x7F as \xHH, so that a field never breaks its line.
std::string escapeField(std::string_view text);

// True when text holds nothing but the digits 0 to 9 (an empty text too).
bool allDigits(std::string_view text);

}  // namespace ravlin
