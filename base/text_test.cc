#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace ravlin {
namespace {

// The check, the repair and the WTF-8 decoder read a sequence alike: what
// the check takes the repair keeps, what it refuses becomes one U+FFFD per
// bad part, and only a surrogate is taken by the decoder beside well-formed
// text.
TEST(Utf8, CheckRepairAndDecoderAgreeOnEveryPart) {
  static const std::string kFffd = "\xEF\xBF\xBD";
  static const struct {
    const char* name;
    std::string text;
    std::string repaired;
    bool wtf8;  // every part decodes as WTF-8
  } cases[] = {
      {"ASCII", "plain", "plain", true},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", true},
      {"a lone lead surrogate", "a\xED\xA0\x80z", "a" + kFffd + "z", true},
      {"a lone trail surrogate", "\xED\xB2\x80", kFffd, true},
      {"a pair written as two surrogates", "\xED\xA0\xBD\xED\xB8\x80", kFffd + kFffd, true},
      {"past U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd, false},
      {"an overlong slash", "\xC0\xAF", kFffd + kFffd, false},
      {"an overlong three bytes", "\xE0\x80\xAF", kFffd + kFffd + kFffd, false},
      {"cut short at the end", "x\xF0\x9F\x98", "x" + kFffd, false},
      {"cut short before ASCII",
       "\xE2\x82"
       "x",
       kFffd + "x", false},
      {"a stray continuation", "\x80", kFffd, false},
      {"a byte no sequence starts with", "\xFF\xFE", kFffd + kFffd, false},
      {"a surrogate cut short", "\xED\xA0", kFffd + kFffd, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isUtf8(c.text), c.repaired == c.text);
    EXPECT_EQ(utf8Repaired(c.text), c.repaired);
    EXPECT_TRUE(isUtf8(utf8Repaired(c.text)));
    bool decodes = true;
    for (std::size_t pos = 0; pos < c.text.size() && decodes;) {
      std::uint32_t codePoint = 0;
      const std::size_t n = decodeWtf8(c.text, pos, codePoint);
      decodes = n != 0;
      pos += n;
    }
    EXPECT_EQ(decodes, c.wtf8);
  }
}

}  // namespace
}  // namespace ravlin
