// The XML writer, in the layout the system writes: tab indentation, empty
// containers as <dict/> and <array/>, data in base64 lines.
#include "plist/calendar.h"
#include "plist/codec.h"
#include "plist/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace ravlin::plist {

namespace {

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
// Written in place of what XML can't carry, so such text doesn't read back as it was.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
// A multiple of four, so a full line holds 17 whole groups, or 51 bytes. The indent is not
// counted.
constexpr std::size_t kBase64Line = 68;

// A one-entry dictionary that the reader takes for a UID.
bool looksLikeUid(const Dictionary& d) {
  // Has to agree with uidOr() in the reader: a dictionary accepted there but missed here would be
  // reported as fit for XML and come back as a UID.
  if (d.size() != 1 || d.begin()->first != "CF$UID") return false;
  const Integer* i = d.begin()->second.asInteger();
  return i != nullptr && (i->isUnsigned || i->value >= 0);
}

// -0 is a whole second too, but its text reads back as +0.
bool isWholeXmlSecond(double seconds) {
  // The finite test is needed because the floor of an infinity equals itself. The bounds are those
  // appendDate() clamps to, so a date that passes is written unchanged.
  return std::isfinite(seconds) && std::floor(seconds) == seconds &&
         !(seconds == 0 && std::signbit(seconds)) && seconds >= static_cast<double>(kFirstXmlSecond) &&
         seconds <= static_cast<double>(kLastXmlSecond);
}

// Writes text as element content, where quotes need no escape. '>' is escaped because "]]>" may
// not appear there. A bad sequence is replaced rather than reported; callers who need to know
// beforehand ask xmlCanHold().
void appendEscaped(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    switch (c) {
      case '&':
        out.append("&amp;");
        ++pos;
        continue;
      case '<':
        out.append("&lt;");
        ++pos;
        continue;
      case '>':
        out.append("&gt;");
        ++pos;
        continue;
      // A raw CR would come back as LF: XML parsers normalize line ends.
      case '\r':
        out.append("&#13;");
        ++pos;
        continue;
      default:
        break;
    }
    std::uint32_t cp = 0;
    const std::size_t n = decodeWtf8(text, pos, cp);
    // Of the control characters below 0x20, only tab and LF get through here; CR was handled
    // above. Surrogates, 0xFFFE and 0xFFFF are not XML characters even when they decode.
    const bool allowed = n != 0 && (cp >= 0x20 || cp == 0x9 || cp == 0xA) &&
                         !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF;
    if (allowed) {
      out.append(text.substr(pos, n));
      pos += n;
    } else {
      out.append(kReplacement);
      // A sequence that can't be decoded moves on by one byte, which keeps the loop from standing
      // still; a decoded but disallowed character is skipped whole and gives one replacement.
      pos += n == 0 ? 1 : n;
    }
  }
}

void appendReal(std::string& out, double v) {
  // NaN and the infinities are spelled out in words that the reader's parseReal() accepts.
  if (std::isnan(v)) {
    out.append("nan");
  } else if (std::isinf(v)) {
    out.append(v > 0 ? "+infinity" : "-infinity");
  } else {
    // The shortest text that reads back as the same double, -0 included.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
  }
}

void appendDate(std::string& out, double seconds) {
  // Rounds down, so -0.5 becomes -1 and not 0. NaN is written as the reference instant. The clamps
  // have to come before the cast below, since converting an infinity or a too large double to an
  // integer is undefined.
  double whole = std::isnan(seconds) ? 0.0 : std::floor(seconds);
  if (whole < static_cast<double>(kFirstXmlSecond)) whole = static_cast<double>(kFirstXmlSecond);
  if (whole > static_cast<double>(kLastXmlSecond)) whole = static_cast<double>(kLastXmlSecond);
  out += isoDateText(static_cast<std::int64_t>(whole));
}

// Encodes everything first and then cuts it into lines, each with the indent in front. 52 bytes
// make 18 groups, or 72 characters: one line of 68 and one of 4. Empty data writes no line at all.
void appendBase64Lines(std::string& out, const Data& data, std::string_view indent) {
  const unsigned char* bytes = data.data();
  const std::size_t size = data.size();
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t b0 = bytes[i];
    // Bytes past the end count as zero and their characters become '='. With 4 bytes the second
    // group has one real byte and ends in "==".
    const std::uint32_t b1 = i + 1 < size ? bytes[i + 1] : 0;
    const std::uint32_t b2 = i + 2 < size ? bytes[i + 2] : 0;
    const std::uint32_t n = b0 << 16 | b1 << 8 | b2;
    encoded.push_back(kAlphabet[(n >> 18) & 63]);
    encoded.push_back(kAlphabet[(n >> 12) & 63]);
    encoded.push_back(i + 1 < size ? kAlphabet[(n >> 6) & 63] : '=');
    encoded.push_back(i + 2 < size ? kAlphabet[n & 63] : '=');
  }
  for (std::size_t i = 0; i < encoded.size(); i += kBase64Line) {
    out.append(indent);
    out.append(std::string_view(encoded).substr(i, kBase64Line));
    out.push_back('\n');
  }
}

// Appends the document to out_ while walking the value recursively, one call deep per nesting
// level. write() moves out_ away, so an instance is good for one document.
class XmlWriter {
 public:
  std::string write(const Value& top) {
    out_.append(kHeader);
    // The top value is at level 0: what stands directly in <plist> is not indented.
    writeValue(top, 0);
    out_.append("</plist>\n");
    return std::move(out_);
  }

 private:
  // Returns a view into tabs_, which a later call for a deeper level may reallocate, so use it
  // before asking for another. Growing to twice the level keeps that rare: level 3 makes room for
  // 6.
  std::string_view indent(int level) {
    if (static_cast<std::size_t>(level) > tabs_.size())
      tabs_.resize(static_cast<std::size_t>(level) * 2, '\t');
    return std::string_view(tabs_).substr(0, static_cast<std::size_t>(level));
  }

  // The body goes out unescaped, so it must not hold markup characters. Strings and dictionary
  // keys go through appendEscaped() instead.
  void element(int level, std::string_view name, std::string_view body) {
    out_.append(indent(level));
    out_.append("<").append(name).append(">");
    out_.append(body);
    out_.append("</").append(name).append(">\n");
  }

  void writeInteger(int level, const Integer& i) {
    // The longest texts, 18446744073709551615 and -9223372036854775808, take 20 characters.
    // to_chars writes no NUL, so the length comes from end.
    char buf[24];
    auto [end, ec] = i.isUnsigned ? std::to_chars(buf, buf + sizeof buf, i.unsignedValue())
                                  : std::to_chars(buf, buf + sizeof buf, i.value);
    element(level, "integer", std::string_view(buf, static_cast<std::size_t>(end - buf)));
  }

  void writeValue(const Value& value, int level) {
    switch (value.kind()) {
      case Kind::kDictionary: {
        const Dictionary& d = *value.asDictionary();
        if (d.empty()) {
          out_.append(indent(level)).append("<dict/>\n");
          return;
        }
        out_.append(indent(level)).append("<dict>\n");
        for (const auto& [key, v] : d) {
          out_.append(indent(level + 1)).append("<key>");
          appendEscaped(out_, key);
          out_.append("</key>\n");
          writeValue(v, level + 1);
        }
        out_.append(indent(level)).append("</dict>\n");
        return;
      }
      case Kind::kArray: {
        const Array& a = *value.asArray();
        if (a.empty()) {
          out_.append(indent(level)).append("<array/>\n");
          return;
        }
        out_.append(indent(level)).append("<array>\n");
        for (const Value& v : a) writeValue(v, level + 1);
        out_.append(indent(level)).append("</array>\n");
        return;
      }
      case Kind::kString:
        out_.append(indent(level)).append("<string>");
        appendEscaped(out_, *value.asString());
        out_.append("</string>\n");
        return;
      case Kind::kInteger:
        writeInteger(level, *value.asInteger());
        return;
      case Kind::kReal: {
        std::string text;
        appendReal(text, value.asReal()->value);
        element(level, "real", text);
        return;
      }
      case Kind::kBoolean:
        out_.append(indent(level)).append(value.asBoolean()->value ? "<true/>\n" : "<false/>\n");
        return;
      case Kind::kDate: {
        std::string text;
        appendDate(text, value.asDate()->secondsSinceReference);
        element(level, "date", text);
        return;
      }
      case Kind::kData: {
        out_.append(indent(level)).append("<data>\n");
        // The view stays valid during the call because appendBase64Lines() doesn't touch tabs_.
        appendBase64Lines(out_, *value.asData(), indent(level));
        out_.append(indent(level)).append("</data>\n");
        return;
      }
      case Kind::kUid:
        // The form the system writes for a keyed archive's references.
        out_.append(indent(level)).append("<dict>\n");
        element(level + 1, "key", "CF$UID");
        writeInteger(level + 1, Integer::fromUnsigned(value.asUid()->value));
        out_.append(indent(level)).append("</dict>\n");
        return;
    }
  }

  std::string out_;
  std::string tabs_;
};

}  // namespace

std::string writeXml(const Value& value) {
  return XmlWriter().write(value);
}

// Tells whether a value can go through XML without the changes the writer would otherwise make
// silently: replaced characters, rounded or clamped dates, and dictionaries that read back as
// UIDs. One unfit value at any depth makes the answer false.
bool xmlCanHold(const Value& value) {
  switch (value.kind()) {
    case Kind::kDictionary: {
      const Dictionary& d = *value.asDictionary();
      if (looksLikeUid(d)) return false;
      for (const auto& [key, v] : d) {
        if (!isXmlText(key) || !xmlCanHold(v)) return false;
      }
      return true;
    }
    case Kind::kArray:
      for (const Value& v : *value.asArray()) {
        if (!xmlCanHold(v)) return false;
      }
      return true;
    case Kind::kString:
      return isXmlText(*value.asString());
    case Kind::kDate:
      return isWholeXmlSecond(value.asDate()->secondsSinceReference);
    // The other kinds are accepted without a look at their value. A UID belongs here: it is
    // written as the one-entry dictionary that the reader turns back into a UID.
    default:
      return true;
  }
}

}  // namespace ravlin::plist
