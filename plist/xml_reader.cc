// The XML reader, on expat. Documents with a DTD internal subset are refused,
// so no entity is ever declared or expanded, and nothing outside the bytes is
// ever loaded.
#include "plist/calendar.h"
#include "plist/formats.h"

#include <expat.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin::plist {

namespace {

enum class Element { kPlist, kDict, kArray, kKey, kString, kInteger, kReal, kDate, kData, kTrue, kFalse };

// Matches names exactly, so <Dict> is not <dict>. On false the out parameter is left untouched;
// start() passes an uninitialized one and must not read it then.
bool elementNamed(std::string_view name, Element& element) {
  static const struct {
    std::string_view name;
    Element element;
  } kElements[] = {
      {"plist", Element::kPlist}, {"dict", Element::kDict},     {"array", Element::kArray},
      {"key", Element::kKey},     {"string", Element::kString}, {"integer", Element::kInteger},
      {"real", Element::kReal},   {"date", Element::kDate},     {"data", Element::kData},
      {"true", Element::kTrue},   {"false", Element::kFalse},
  };
  for (const auto& e : kElements) {
    if (e.name == name) {
      element = e.element;
      return true;
    }
  }
  return false;
}

// The four characters XML counts as white space. std::isspace would also take vertical tab and
// form feed, and depends on the locale.
bool isXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isXmlSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isXmlSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool allSpace(std::string_view s) {
  return trimmed(s).empty();
}

// Folds only a, and only its ASCII letters, so b must already be lower case: ("NaN", "nan")
// matches, ("nan", "NaN") does not.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// Takes an optional sign, then decimal digits or 0x and hex digits, with white space around the
// whole. Empty text, trailing characters and anything beyond 64 bits give nullopt. The sign is
// stripped by hand so that the digits can be read as an unsigned magnitude, which covers both the
// full unsigned range and the lowest signed value.
std::optional<Integer> parseInteger(std::string_view text) {
  text = trimmed(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" fails the size test and stays decimal; from_chars then stops at the x and the end
  // check below refuses it.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // from_chars stops quietly at the first character it can't use, so "12a" is refused only because
  // end falls short of the text's end.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr auto kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    // The negative side reaches one further than the positive: a magnitude of 2^63 is allowed and
    // becomes the lowest int64. Subtracting from 0 in unsigned arithmetic avoids the signed
    // overflow that negating it would cause.
    if (magnitude > kMaxSigned + 1) return std::nullopt;
    return Integer::fromSigned(static_cast<std::int64_t>(0 - magnitude));
  }
  return Integer::fromUnsigned(magnitude);
}

std::optional<double> parseReal(std::string_view text) {
  text = trimmed(text);
  bool negative = false;
  // The sign is dropped in a separate view used only for the words below; text keeps its '-' for
  // from_chars, which is how "-0" stays negative zero. A sign before nan is accepted and has no
  // effect.
  std::string_view unsignedText = text;
  if (!unsignedText.empty() && (unsignedText.front() == '-' || unsignedText.front() == '+')) {
    negative = unsignedText.front() == '-';
    unsignedText.remove_prefix(1);
  }
  if (equalsIgnoringCase(unsignedText, "nan")) return std::numeric_limits<double>::quiet_NaN();
  if (equalsIgnoringCase(unsignedText, "inf") || equalsIgnoringCase(unsignedText, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  // from_chars takes a leading '-' but not '+'.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // Without this test "+-1" would lose its plus and be read as -1.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// YYYY-MM-DDTHH:MM:SSZ, as the system writes it.
std::optional<double> parseDate(std::string_view text) {
  text = trimmed(text);
  // The size is tested first, which makes the fixed indexes here and in number() valid. Only this
  // 20-character form passes: no fractions and no zone but Z.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t length, unsigned& out) {
    out = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
  };
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
      !number(14, 2, minute) || !number(17, 2, second)) {
    return std::nullopt;
  }
  // The day is checked after the month, so daysInMonth only sees months 1 to 12. A second of 60 is
  // refused.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  // Days before the reference day are negative while the time of day still counts forward:
  // 23:59:59 on the day before it gives -86400 + 86399 = -1.
  const std::int64_t days = daysFromCivil(year, month, day) - kReferenceDay;
  return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second);
}

// Gathers six bits per character and emits a byte whenever eight are there, skipping white space
// anywhere. "TWE=" gives 19, 22 and 4: after the second character 12 bits yield 'M' and leave 4,
// after the third 10 bits yield 'a' and leave 2.
std::optional<std::vector<std::uint8_t>> parseBase64(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t accumulated = 0;
  int bits = 0;
  int padding = 0;
  for (char c : text) {
    if (isXmlSpace(c)) continue;
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    if (c >= '0' && c <= '9') v = c - '0' + 52;
    if (c == '+') v = 62;
    if (c == '/') v = 63;
    if (c == '=') {
      ++padding;
      continue;
    }
    // Once a '=' has been seen only more '=' or white space may follow.
    if (v < 0 || padding > 0) return std::nullopt;
    accumulated = (accumulated << 6 | static_cast<std::uint32_t>(v)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(accumulated >> bits));
    }
  }
  // Six bits left over mean a last group of a single character, which can't make a byte. Two or
  // four left over are dropped, and missing '=' are accepted.
  if (padding > 2 || bits >= 6) return std::nullopt;
  return out;
}

class XmlReader {
 public:
  XmlReader() : parser_(XML_ParserCreate(nullptr)) {}
  ~XmlReader() {
    if (parser_ != nullptr) XML_ParserFree(parser_);
  }
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  Result<Parsed> read(std::string_view bytes) {
    if (parser_ == nullptr) return Status::failure("XML property list: out of memory");
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &XmlReader::onStart, &XmlReader::onEnd);
    XML_SetCharacterDataHandler(parser_, &XmlReader::onText);
    XML_SetStartDoctypeDeclHandler(parser_, &XmlReader::onDoctype);
    XML_SetEntityDeclHandler(parser_, &XmlReader::onEntity);
    XML_SetSkippedEntityHandler(parser_, &XmlReader::onSkippedEntity);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);

    // expat copies what it is handed into a buffer of its own before it
    // parses it: handed in pieces, it holds a piece (or the token being
    // read), not a second copy of the file.
    constexpr std::size_t kChunk = std::size_t{64} << 10;
    bool ok = true;
    do {
      const std::size_t n = bytes.size() < kChunk ? bytes.size() : kChunk;
      const bool last = n == bytes.size();
      ok = XML_Parse(parser_, bytes.data(), static_cast<int>(n), last ? 1 : 0) == XML_STATUS_OK;
      bytes.remove_prefix(n);
    } while (ok && !bytes.empty());

    if (ok && error_.empty() && !result_) error_ = "no value in <plist>";
    if (!ok && error_.empty()) error_ = XML_ErrorString(XML_GetErrorCode(parser_));
    if (!error_.empty()) {
      return Status::failure("XML property list: " + error_ + " (line " +
                             std::to_string(XML_GetCurrentLineNumber(parser_)) + ")");
    }
    return Parsed{std::move(*result_), Format::kXml};
  }

 private:
  // An open container. key holds a dictionary's key from its </key> until its value is delivered,
  // so it stays set while a nested container is being filled.
  struct Frame {
    Element element;
    Value container;
    std::optional<std::string> key;
  };

  static XmlReader& self(void* data) { return *static_cast<XmlReader*>(data); }

  // Keeps the first reason only. Expat may still make a few callbacks after the stop, such as the
  // end of an empty element, which is why the handlers test error_ before touching the stack.
  void fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    XML_StopParser(parser_, XML_FALSE);
  }

  static void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                int hasInternalSubset) {
    // A plain DOCTYPE that only names an external DTD passes; that DTD is not loaded.
    if (hasInternalSubset != 0) self(data).fail("a DTD internal subset is not allowed");
  }
  static void XMLCALL onEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                               const XML_Char*, const XML_Char*, const XML_Char*) {
    self(data).fail("entity declarations are not allowed");
  }
  // When a document names an external DTD that isn't read, expat reports an unknown entity here
  // rather than as an error. Ignoring the call would silently drop the reference from the text.
  static void XMLCALL onSkippedEntity(void* data, const XML_Char* name, int) {
    self(data).fail(std::string("undefined entity &") + name + ";");
  }
  static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) { self(data).start(name); }
  // The name isn't needed: expat has already checked that the tags match, so the element closed is
  // the open scalar or the top frame.
  static void XMLCALL onEnd(void* data, const XML_Char*) { self(data).end(); }
  static void XMLCALL onText(void* data, const XML_Char* s, int len) {
    self(data).text(std::string_view(s, static_cast<std::size_t>(len)));
  }

  void start(std::string_view name) {
    if (!error_.empty()) return;
    Element element;
    if (!elementNamed(name, element)) return fail("unknown element <" + std::string(name) + ">");
    // Scalars hold text only, so <string><true/></string> stops here.
    if (scalar_) return fail("element <" + std::string(name) + "> inside a value");
    if (stack_.empty()) {
      if (element != Element::kPlist) return fail("the top element is not <plist>");
      stack_.push_back({Element::kPlist, Value(), std::nullopt});
      return;
    }
    Frame& parent = stack_.back();
    if (element == Element::kPlist) return fail("<plist> inside <plist>");
    if (element == Element::kKey) {
      if (parent.element != Element::kDict) return fail("<key> outside a dictionary");
      if (parent.key) return fail("two keys in a row");
    } else {
      if (parent.element == Element::kDict && !parent.key) return fail("a dictionary value without a key");
      if (parent.element == Element::kPlist && plistHasValue_) return fail("more than one value in <plist>");
    }
    if (element == Element::kDict || element == Element::kArray) {
      // Counts dictionaries and arrays open at once, not <plist>: kMaxDepth of them may be open
      // and the next is refused.
      if (containers_ >= kMaxDepth) return fail("nested too deeply");
      ++containers_;
      // The push may move the frames, so parent must not be used after it.
      stack_.push_back(
          {element, element == Element::kDict ? Value(Dictionary()) : Value(Array()), std::nullopt});
      return;
    }
    scalar_ = element;
    text_.clear();
  }

  void text(std::string_view s) {
    if (!error_.empty()) return;
    if (scalar_) {
      // Expat may split one run of text over several calls, so pieces are appended and looked at
      // only in end().
      text_.append(s);
    } else if (!allSpace(s)) {
      fail("text outside a value");
    }
  }

  void end() {
    if (!error_.empty()) return;
    if (scalar_) {
      const Element element = *scalar_;
      scalar_.reset();
      if (element == Element::kKey) {
        stack_.back().key = std::move(text_);
        text_.clear();
        return;
      }
      // On malformed text scalarValue() has already called fail() and returns nullopt, so nothing
      // is delivered.
      std::optional<Value> value = scalarValue(element);
      if (value) deliver(std::move(*value));
      return;
    }
    // The frame has to be off the stack before deliver() runs, because deliver() takes the top
    // frame as the parent.
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    if (frame.element == Element::kPlist) return;
    --containers_;
    if (frame.element == Element::kDict) {
      if (frame.key) return fail("a key without a value");
      deliver(uidOr(std::move(frame.container)));
      return;
    }
    deliver(std::move(frame.container));
  }

  // The system writes a keyed archive's UIDs as one-entry dictionaries.
  static Value uidOr(Value dictionary) {
    const Dictionary& d = *dictionary.asDictionary();
    // Anything that doesn't fit exactly, such as a second entry or a negative number, stays an
    // ordinary dictionary.
    if (d.size() != 1 || d.begin()->first != "CF$UID") return dictionary;
    const Integer* i = d.begin()->second.asInteger();
    if (i == nullptr || (!i->isUnsigned && i->value < 0)) return dictionary;
    return Value(Uid{i->unsignedValue()});
  }

  // Strings are taken as they stand, white space included; the number and date parsers trim.
  // Messages quote at most 40 bytes of the text.
  std::optional<Value> scalarValue(Element element) {
    switch (element) {
      case Element::kString:
        return Value(String(text_));
      case Element::kInteger:
        if (auto i = parseInteger(text_)) return Value(*i);
        fail("malformed <integer> \"" + text_.substr(0, 40) + "\"");
        return std::nullopt;
      case Element::kReal:
        if (auto r = parseReal(text_)) return Value(Real{*r, false});
        fail("malformed <real> \"" + text_.substr(0, 40) + "\"");
        return std::nullopt;
      case Element::kDate:
        if (auto d = parseDate(text_)) return Value(Date{*d});
        fail("malformed <date> \"" + text_.substr(0, 40) + "\"");
        return std::nullopt;
      case Element::kData:
        if (auto bytes = parseBase64(text_)) return Value(Data{std::move(*bytes)});
        fail("malformed base64 in <data>");
        return std::nullopt;
      case Element::kTrue:
      case Element::kFalse:
        if (!allSpace(text_)) {
          fail("text inside <true/> or <false/>");
          return std::nullopt;
        }
        return Value::boolean(element == Element::kTrue);
      default:
        fail("unexpected element");
        return std::nullopt;
    }
  }

  void deliver(Value value) {
    Frame& parent = stack_.back();
    switch (parent.element) {
      case Element::kPlist:
        plistHasValue_ = true;
        result_ = std::move(value);
        return;
      case Element::kArray:
        parent.container.asArray()->push_back(std::move(value));
        return;
      case Element::kDict:
        // start() refused a value without a key, so the key is set here. It must be reset after
        // the move: a moved-from optional still counts as set, and the next <key> would be taken
        // for a second in a row.
        parent.container.asDictionary()->append(std::move(*parent.key), std::move(value));
        parent.key.reset();
        return;
      default:
        fail("unexpected container");
    }
  }

  XML_Parser parser_;
  std::vector<Frame> stack_;
  int containers_ = 0;
  // Set from the start to the end of an element that holds text, <key> included.
  std::optional<Element> scalar_;
  std::string text_;
  bool plistHasValue_ = false;
  std::optional<Value> result_;
  std::string error_;
};

}  // namespace

// Each call makes its own reader, and the parser is freed with it.
Result<Parsed> parseXml(std::string_view bytes) {
  return XmlReader().read(bytes);
}

}  // namespace ravlin::plist
