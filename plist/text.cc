#include "plist/text.h"

#include <cstring>

namespace ravlin::plist {

namespace {

bool isContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

void appendCodePoint(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The one scanner of UTF-8 that every check, repair and decoding here
// shares. A sequence is well-formed UTF-8, or a surrogate in WTF-8's
// three bytes (one UTF-16 unit, which a binary file may hold alone), or
// ill-formed: then its length is the longest start of a sequence that
// could have been well-formed, at least one byte.
enum class SequenceKind { kWell, kSurrogate, kIllFormed };

struct Sequence {
  std::size_t length;
  SequenceKind kind;
};

Sequence sequenceAt(std::string_view text, std::size_t pos) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(pos);
  if (lead < 0x80) return {1, SequenceKind::kWell};
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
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
    return {1, SequenceKind::kIllFormed};
  }
  const std::size_t left = text.size() - pos;
  if (lead == 0xED && left >= 3 && at(pos + 1) >= 0xA0 && at(pos + 1) <= 0xBF &&
      isContinuation(at(pos + 2))) {
    return {3, SequenceKind::kSurrogate};
  }
  std::size_t k = 1;
  while (k < length && k < left) {
    const unsigned char next = at(pos + k);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) break;
    ++k;
  }
  return {k, k == length ? SequenceKind::kWell : SequenceKind::kIllFormed};
}

}  // namespace

bool isUtf8(std::string_view text) {
  if (isAscii(text)) return true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Sequence sequence = sequenceAt(text, pos);
    if (sequence.kind != SequenceKind::kWell) return false;
    pos += sequence.length;
  }
  return true;
}

std::string utf8Repaired(std::string_view text) {
  if (isUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Sequence sequence = sequenceAt(text, pos);
    if (sequence.kind == SequenceKind::kWell) {
      out.append(text, pos, sequence.length);
    } else {
      out += "\xEF\xBF\xBD";
    }
    pos += sequence.length;
  }
  return out;
}

std::size_t decodeWtf8(std::string_view text, std::size_t pos, std::uint32_t& codePoint) {
  const Sequence sequence = sequenceAt(text, pos);
  if (sequence.kind == SequenceKind::kIllFormed) return 0;
  auto at = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[pos + i]));
  };
  switch (sequence.length) {
    case 1:
      codePoint = at(0);
      break;
    case 2:
      codePoint = (at(0) & 0x1F) << 6 | (at(1) & 0x3F);
      break;
    case 3:
      codePoint = (at(0) & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F);
      break;
    default:
      codePoint = (at(0) & 0x07) << 18 | (at(1) & 0x3F) << 12 | (at(2) & 0x3F) << 6 | (at(3) & 0x3F);
      break;
  }
  return sequence.length;
}

std::string wtf8FromUtf16(const std::vector<std::uint16_t>& units) {
  auto eachCodePoint = [&units](auto&& take) {
    for (std::size_t i = 0; i < units.size(); ++i) {
      std::uint32_t cp = units[i];
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
          units[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
        ++i;
      }
      take(cp);
    }
  };
  // Made at its exact size, which a short one holds in place: a string read
  // from a file lives as long as the values, a large Dock has thousands.
  std::size_t size = 0;
  eachCodePoint([&size](std::uint32_t cp) { size += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; });
  std::string out;
  out.reserve(size);
  eachCodePoint([&out](std::uint32_t cp) { appendCodePoint(out, cp); });
  return out;
}

std::vector<std::uint16_t> utf16FromWtf8(std::string_view text) {
  std::vector<std::uint16_t> out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::uint32_t cp = 0;
    std::size_t n = decodeWtf8(text, pos, cp);
    if (n == 0) {
      out.push_back(0xFFFD);
      ++pos;
      continue;
    }
    pos += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<std::uint16_t>(cp));
    }
  }
  return out;
}

bool isAscii(std::string_view text) {
  // Eight bytes at a time: every string of a large list passes through here.
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    if ((word & kHighBits) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

bool isXmlText(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::uint32_t cp = 0;
    std::size_t n = decodeWtf8(text, pos, cp);
    if (n == 0) return false;
    pos += n;
    if (cp < 0x20 && cp != 0x9 && cp != 0xA && cp != 0xD) return false;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return false;
  }
  return true;
}

}  // namespace ravlin::plist
