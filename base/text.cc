#include "base/text.h"

#include <cstring>

namespace ravlin {

namespace {

bool isContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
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

std::string escapeField(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // A terminal or a script reading the line as UTF-8 would stumble on a
  // bad byte; it reads U+FFFD, as in the JSON forms.
  std::string repaired;
  if (!isUtf8(text)) {
    repaired = utf8Repaired(text);
    text = repaired;
  }
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          escaped += "\\x";
          escaped += kHex[byte >> 4];
          escaped += kHex[byte & 0xF];
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

bool allDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace ravlin
