// Text helpers the property-list readers and writers share: UTF-16 to and from
// the generalized UTF-8 (WTF-8) that String holds, and what XML 1.0 can hold.
#pragma once

#include "base/text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin::plist {

// UTF-16 code units to WTF-8: a surrogate pair becomes one four-byte sequence;
// a lone surrogate becomes the three-byte form of its code point, so that
// utf16FromWtf8 gives back the same units.
std::string wtf8FromUtf16(const std::vector<std::uint16_t>& units);

// WTF-8 to UTF-16 code units. A byte that starts no well-formed sequence
// becomes U+FFFD; readers never produce such a string.
std::vector<std::uint16_t> utf16FromWtf8(std::string_view text);

// True when the text is well-formed UTF-8 of characters XML 1.0 allows (tab,
// LF, CR, and everything from U+0020 up but surrogates, U+FFFE and U+FFFF).
bool isXmlText(std::string_view text);

}  // namespace ravlin::plist
