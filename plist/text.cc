#include "plist/text.h"

#include "base/text.h"

namespace ravlin::plist {

namespace {

// Surrogates are not checked for and take the three-byte branch: 0xD800 becomes ED A0 80.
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

}  // namespace

std::string wtf8FromUtf16(const std::vector<std::uint16_t>& units) {
  auto eachCodePoint = [&units](auto&& take) {
    for (std::size_t i = 0; i < units.size(); ++i) {
      std::uint32_t cp = units[i];
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
          units[i + 1] <= 0xDFFF) {
        // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
        ++i;
      }
      take(cp);
    }
  };
  // Made at its exact size, which a short one holds in place: a string read
  // from a file lives as long as the values, a large Dock has thousands.
  std::size_t size = 0;
  // These limits must match the branches of appendCodePoint, or the reserved size is wrong.
  eachCodePoint([&size](std::uint32_t cp) { size += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; });
  std::string out;
  out.reserve(size);
  eachCodePoint([&out](std::uint32_t cp) { appendCodePoint(out, cp); });
  return out;
}

std::vector<std::uint16_t> utf16FromWtf8(std::string_view text) {
  std::vector<std::uint16_t> out;
  // Enough for any input: a sequence never gives more units than it has bytes.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::uint32_t cp = 0;
    std::size_t n = decodeWtf8(text, pos, cp);
    if (n == 0) {
      out.push_back(0xFFFD);
      // Skips one byte only, so a good character right after a bad byte survives: E2 41 gives FFFD
      // 0041.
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
