#include "layout/layout.h"

#include "dock/constants.h"
#include "plist/codec.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ravlin {
namespace {

using plist::Value;
using testing::dict;

// One line per entry and setting, so that a whole layout compares at once.
std::vector<std::string> render(const Layout& layout) {
  std::vector<std::string> lines;
  for (const LayoutSection& section : layout.sections) {
    for (const LayoutEntry& e : section.entries) {
      static const char* const kKinds[] = {"path", "url", "spacer"};
      static const char* const kSpacers[] = {"normal", "small", "flexible"};
      std::string line = std::string(section.key) + " " + kKinds[static_cast<int>(e.kind)] + " ";
      line += e.kind == LayoutEntry::Kind::kSpacer ? kSpacers[static_cast<int>(e.spacer)] : e.target;
      if (e.label) line += " label=" + *e.label;
      if (e.optional) line += " optional";
      if (e.folder.view) line += " view=" + std::to_string(*e.folder.view);
      if (e.folder.display) line += " display=" + std::to_string(*e.folder.display);
      if (e.folder.sort) line += " sort=" + std::to_string(*e.folder.sort);
      lines.push_back(line);
    }
  }
  for (const auto& [key, given] : layout.settings) {
    std::string line = "setting " + key + " ";
    if (!given) {
      lines.push_back(line + "null");
      continue;
    }
    const plist::Value& value = *given;
    if (const plist::Boolean* b = value.asBoolean()) line += b->value ? "true" : "false";
    if (const plist::String* s = value.asString()) line += "\"" + s->str() + "\"";
    if (const plist::Integer* i = value.asInteger()) {
      line += i->isUnsigned ? std::to_string(i->unsignedValue()) + "u" : std::to_string(i->value);
    }
    if (const plist::Real* r = value.asReal()) line += "real " + std::to_string(r->value);
    lines.push_back(line);
  }
  return lines;
}

// Covers both ways to write a path, the three kinds of entry, a label, "optional", the three
// folder options and two kinds of setting. A change here has to be repeated in kExampleLines and
// in examplePlist.
constexpr const char* kExample = R"({
  "apps":   ["/Applications/Mail.app",
             {"spacer": "small"},
             {"path": "/Applications/Editor.app", "label": "Edit"},
             {"path": "/Applications/Optional.app", "optional": true}],
  "others": [{"path": "~/Downloads", "view": "grid", "display": "stack", "sort": "added"},
             {"url": "https://intranet.example/", "label": "Intranet"}],
  "settings": {"autohide": true, "tilesize": 48}
})";

// What render gives for the example with "/Users/u" as home folder: "~/Downloads" is made
// absolute, and the words grid, stack and added have become the numbers 2, 0 and 2.
const std::vector<std::string> kExampleLines = {
    "persistent-apps path /Applications/Mail.app",
    "persistent-apps spacer small",
    "persistent-apps path /Applications/Editor.app label=Edit",
    "persistent-apps path /Applications/Optional.app optional",
    "persistent-others path /Users/u/Downloads view=2 display=0 sort=2",
    "persistent-others url https://intranet.example/ label=Intranet",
    "setting autohide true",
    "setting tilesize 48",
};

// The example as a property list: the same shape in either format.
Value examplePlist() {
  // The first app stays a bare string and the others are dictionaries, as in kExample, so the
  // short form of a path is tried in property lists too.
  plist::Array apps = {Value("/Applications/Mail.app"), dict({{"spacer", "small"}}),
                       dict({{"path", "/Applications/Editor.app"}, {"label", "Edit"}}),
                       dict({{"path", "/Applications/Optional.app"}, {"optional", Value::boolean(true)}})};
  plist::Array others = {
      dict({{"path", "~/Downloads"}, {"view", "grid"}, {"display", "stack"}, {"sort", "added"}}),
      dict({{"url", "https://intranet.example/"}, {"label", "Intranet"}})};
  return dict({{"apps", std::move(apps)},
               {"others", std::move(others)},
               {"settings", dict({{"autohide", Value::boolean(true)}, {"tilesize", Value::integer(48)}})}});
}

// The rows hold what must be taken, the odd cases included: white space before XML, a home folder
// that is the root or ends in a slash, and both ends of the 64-bit range. The row with 1e300
// builds its expected text with the same std::to_string that render uses, since the number runs to
// 301 digits. A repeated path is fine as long as the two stand in different sections.
TEST(ReadLayout, ReadsJsonAndPropertyListsOfTheSameShape) {
  static const struct {
    const char* name;
    std::string bytes;
    const char* home;
    std::vector<std::string> lines;
  } cases[] = {
      {"the JSON example", kExample, "/Users/u", kExampleLines},
      {"the example in XML", plist::writeXml(examplePlist()), "/Users/u", kExampleLines},
      {"the example in binary", plist::writeBinary(examplePlist()).value(), "/Users/u", kExampleLines},
      {"XML after white space", " \n\t" + plist::writeXml(examplePlist()), "/Users/u", kExampleLines},
      {"an empty layout changes nothing", "{}", "/Users/u", {}},
      {"empty sections", R"({"others": [], "apps": []})", "/Users/u", {}},
      {"a home folder with a closing slash",
       R"({"apps": ["~/A.app"]})",
       "/Users/u/",
       {"persistent-apps path /Users/u/A.app"}},
      {"the root as home folder", R"({"apps": ["~/A.app"]})", "/", {"persistent-apps path /A.app"}},
      {"spacers repeat, and so do paths in different sections",
       R"({"apps": [{"spacer": "normal"}, {"spacer": "normal"}, "/x"], "others": ["/x"]})",
       "/Users/u",
       {"persistent-apps spacer normal", "persistent-apps spacer normal", "persistent-apps path /x",
        "persistent-others path /x"}},
      {"URLs that differ in case are different",
       R"({"others": [{"url": "https://a.example/"}, {"url": "https://A.example/"}]})",
       "/Users/u",
       {"persistent-others url https://a.example/", "persistent-others url https://A.example/"}},
      {"numbers at the edges of 64 bits",
       R"({"settings": {"a": -9223372036854775808, "b": 18446744073709551615, "c": 0.5, "d": 1e300, "e": "x"}})",
       "/Users/u",
       {"setting a -9223372036854775808", "setting b 18446744073709551615u", "setting c real 0.500000",
        "setting d real " + std::to_string(1e300), "setting e \"x\""}},
      {"settings keep the file's order",
       R"({"settings": {"z": 1, "a": false}})",
       "/Users/u",
       {"setting z 1", "setting a false"}},
      {"a URL with a fragment",
       R"({"apps": [{"url": "x-man-page://ls#top"}]})",
       "/Users/u",
       {"persistent-apps url x-man-page://ls#top"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<Layout> reading = readLayout(c.bytes, c.home);
    // Stops at the first file that is refused, because the lines below read the layout inside the
    // result.
    ASSERT_TRUE(reading.ok()) << reading.message();
    // A reading that worked must leave no message behind.
    EXPECT_EQ(reading.message(), "");
    EXPECT_EQ(render(*reading), c.lines);
  }
}

// Wraps a 1 in depth pairs of open and close: nested(3, "[", "]") gives "[[[1]]]". With "{\"a\":"
// as the opening part it nests objects in the same way.
std::string nested(std::size_t depth, const char* open, const char* close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += "1";
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(ReadLayout, RefusesBadFilesWithOneLine) {
  std::string nul = R"({"apps": [{"path": "/a)" + std::string(1, '\0') + R"(b"}]})";
  std::string huge = "{\"apps\": [\"/" + std::string(50 << 20, 'x') + "\"]}";
  std::string longToken = "{\"apps\": [\"/" + std::string(5000, 'y') + "\x01\"]}";

  static const struct {
    const char* name;
    std::string bytes;
    std::string error;
  } cases[] = {
      // What is no layout at all.
      {"an empty file", "", "the file is empty"},
      {"white space only", " \n\t\r", "the file is empty"},
      {"binary garbage", std::string("\x9f\xff\x00\x13garbage", 11),
       "line 1, column 1: syntax error while parsing value - invalid literal; last read: '\xEF\xBF\xBD'"},
      {"a NUL byte after a whole layout", std::string("{\"apps\": []}\n\0junk", 18),
       "line 2, column 1: a NUL byte"},
      {"garbage that begins like a binary property list", "bplist00\x01\x02",
       "not a readable property list (binary property list: file too short)"},
      {"a property list whose reader quotes a line break",
       "<plist><dict><key>x</key><real>3\n,6</real></dict></plist>",
       "not a readable property list (XML property list: malformed <real> \"3\\n,6\" (line 2))"},
      {"a file over the size limit", huge, "larger than a layout can be (1 MiB)"},
      {"100,000 arrays deep", nested(100000, "[", "]"), "line 1, column 33: nested too deeply"},
      {"100,000 objects deep", nested(100000, "{\"a\":", "}"), "line 1, column 161: nested too deeply"},
      // Malformed JSON, with where it stands.
      {"a syntax error on a later line", "{\n  \"apps\": [\"/a\",]\n}",
       "line 2, column 17: syntax error while parsing value - unexpected ']'; expected '[', '{', or a "
       "literal"},
      {"a cut file", "{\"apps\": [",
       "line 1, column 10: syntax error while parsing value - unexpected end of input; "
       "expected '[', '{', or a literal"},
      {"NaN", R"({"settings": {"x": NaN}})",
       "line 1, column 20: syntax error while parsing value - invalid literal; last read: '\"x\": N'"},
      {"Infinity", R"({"settings": {"x": -Infinity}})",
       "line 1, column 21: syntax error while parsing value - invalid number; expected digit after '-'; "
       "last read: '-I'"},
      {"a real that overflows", R"({"settings": {"x": 1e999}})",
       "line 1, column 24: number out of range: 1e999"},
      {"a negative real that overflows", R"({"settings": {"x": -1e999}})",
       "line 1, column 25: number out of range: -1e999"},
      {"an integer beyond 64 bits", R"({"settings": {"x": 18446744073709551616}})",
       "line 1, column 39: integer beyond 64 bits: 18446744073709551616"},
      {"a negative integer beyond 64 bits", "{\"settings\": {\"x\": -9223372036854775809\n}}",
       "line 1, column 39: integer beyond 64 bits: -9223372036854775809"},
      {"an integer beyond 64 bits at the very end", "18446744073709551616",
       "line 1, column 20: integer beyond 64 bits: 18446744073709551616"},
      {"a duplicate key", R"({"apps": [], "apps": []})", "line 1, column 19: duplicate key \"apps\""},
      {"a duplicate key in an entry", R"({"apps": [{"path": "/a", "path": "/b"}]})",
       "line 1, column 31: duplicate key \"path\""},
      {"invalid UTF-8", "{\"apps\": [\"/caf\xC3\x28\"]}",
       "line 1, column 17: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
       "last read: '\"/caf\xEF\xBF\xBD\x28'"},
      {"a raw control character", "{\"apps\": [\"/a\x01\"]}",
       "line 1, column 14: syntax error while parsing value - invalid string: control character U+0001 "
       "(SOH) must be escaped to \\u0001; last read: '\"/a<U+0001>'"},
      {"a long token is quoted by its end", longToken,
       "line 1, column 5013: syntax error while parsing value - invalid string: control character U+0001 "
       "(SOH) must be escaped to \\u0001; last read: '..." +
           std::string(32, 'y') + "<U+0001>'"},
      {"null", R"({"apps": [{"path": "/a", "label": null}]})",
       "line 1, column 38: null is not a value of a layout"},
      // The shape of a layout.
      {"a top level that is no object", "[\"/a\"]", "the layout must be an object"},
      {"an unknown key", R"({"apps": [], "dock": []})", "unknown key \"dock\""},
      {"a section that is no array", R"({"others": "/a"})", "\"others\" must be an array"},
      {"an entry of the wrong kind", R"({"apps": ["/a", 3]})", "apps entry 2: must be a path or an object"},
      {"an unknown key in an entry", R"({"apps": [{"paht": "/a"}]})", "apps entry 1: unknown key \"paht\""},
      {"neither path, url nor spacer", R"({"apps": [{"label": "A"}]})",
       "apps entry 1: must hold exactly one of \"path\", \"url\" and \"spacer\""},
      {"both path and url", R"({"apps": [{"path": "/a", "url": "https://a.example/"}]})",
       "apps entry 1: must hold exactly one of \"path\", \"url\" and \"spacer\""},
      {"a path that is no string", R"({"apps": [{"path": ["/a"]}]})",
       "apps entry 1: \"path\" must be a string"},
      {"an empty label", R"({"apps": [{"path": "/a", "label": ""}]})",
       "apps entry 1: \"label\" must be a non-empty string"},
      {"a label that is no string", R"({"apps": [{"path": "/a", "label": 7}]})",
       "apps entry 1: \"label\" must be a non-empty string"},
      {"optional that is no boolean", R"({"apps": [{"path": "/a", "optional": "yes"}]})",
       "apps entry 1: \"optional\" must be true or false"},
      {"optional beside a URL", R"({"apps": [{"url": "https://a.example/", "optional": true}]})",
       "apps entry 1: \"optional\" goes with \"path\" only"},
      {"folder options in apps", R"({"apps": [{"path": "/a", "view": "grid"}]})",
       "apps entry 1: \"view\" is for folders in \"others\" only"},
      {"folder options beside a spacer", R"({"others": [{"spacer": "small", "sort": "name"}]})",
       "others entry 1: \"sort\" goes with \"path\" only"},
      {"a view that is no word of add", R"({"others": [{"path": "/a", "view": "big"}]})",
       "others entry 1: invalid value \"big\" for \"view\""},
      {"a display that is no string", R"({"others": [{"path": "/a", "display": 1}]})",
       "others entry 1: \"display\" must be a string"},
      {"an unknown spacer", R"({"apps": [{"spacer": "wide"}]})",
       "apps entry 1: \"spacer\" must be \"normal\", \"small\" or \"flexible\""},
      {"a URL without a scheme", R"({"others": [{"url": "intranet.example/"}]})",
       "others entry 1: \"intranet.example/\" is not an absolute URL"},
      {"a URL that is no URI", R"({"others": [{"url": "https://a b/"}]})",
       "others entry 1: \"https://a b/\" is not an absolute URL"},
      {"settings that are no object", R"({"settings": [1]})", "\"settings\" must be an object"},
      {"a setting of the wrong kind", R"({"settings": {"x": [1]}})",
       "settings: \"x\" must be a boolean, a number or a string"},
      {"a setting naming a section", R"({"settings": {"persistent-others": 1}})",
       "settings: \"persistent-others\" is a section; give it as \"others\""},
      // Paths.
      {"a relative path", R"({"apps": ["Applications/Mail.app"]})",
       "apps entry 1: \"Applications/Mail.app\": a path must be absolute or begin with ~/"},
      {"an empty path", R"({"apps": [""]})", "apps entry 1: \"\": a path must be absolute or begin with ~/"},
      {"a lone tilde", R"({"apps": ["~"]})", "apps entry 1: \"~\": a path must be absolute or begin with ~/"},
      {"another user's home", R"({"apps": ["~bob/Mail.app"]})",
       "apps entry 1: \"~bob/Mail.app\": only ~/ is taken, for the home folder; ~user/ is not"},
      {"a NUL byte in a path", R"({"apps": ["/a\u0000b"]})", "apps entry 1: the path holds a NUL byte"},
      {"a raw NUL byte in a path", nul, "line 1, column 23: a NUL byte"},
      {"a NUL byte in a label", R"({"apps": [{"path": "/a", "label": "A\u0000"}]})",
       "apps entry 1: \"label\" holds a NUL byte"},
      {"a NUL byte in a URL", R"({"apps": [{"url": "https://a.example/\u0000"}]})",
       "apps entry 1: \"url\" holds a NUL byte"},
      // The same item twice in a section.
      {"the same path twice", R"({"apps": ["/a", "/b", "/a"]})", "apps entry 3: \"/a\" is already entry 1"},
      {"the same path in another case", R"({"others": ["/Users/u/Stuff", "/users/U/STUFF"]})",
       "others entry 2: \"/users/U/STUFF\" is already entry 1"},
      {"the same path with a closing slash", R"({"others": ["/Users/u/Stuff/", {"path": "/Users/u/Stuff"}]})",
       "others entry 2: \"/Users/u/Stuff\" is already entry 1"},
      {"the same path after ~ is replaced", R"({"others": ["/Users/u/Stuff", "~/Stuff"]})",
       "others entry 2: \"/Users/u/Stuff\" is already entry 1"},
      {"the same URL twice", R"({"others": [{"url": "https://a.example/"}, {"url": "https://a.example/"}]})",
       "others entry 2: \"https://a.example/\" is already entry 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<Layout> reading = readLayout(c.bytes, "/Users/u");
    EXPECT_FALSE(reading.ok());
    EXPECT_EQ(reading.message(), c.error);
  }
}

// Holds what cannot arrive by way of JSON, or is worded differently for a property list: a date, a
// NaN, a key held twice, and "dictionary" in place of "object". These faults have no line or
// column, as they are found in the finished tree.
TEST(ReadLayout, RefusesPropertyListsThatAreNoLayouts) {
  // Built by hand with append, which adds a second "apps" beside the first. In JSON the builder
  // would refuse it while reading.
  plist::Dictionary twice;
  twice.append("apps", plist::Array{});
  twice.append("apps", plist::Array{});
  static const struct {
    const char* name;
    Value value;
    const char* error;
  } cases[] = {
      {"a top level that is no dictionary", Value(plist::Array{}), "the layout must be a dictionary"},
      {"a key twice", Value(twice), "duplicate key \"apps\""},
      {"a date as a setting", dict({{"settings", dict({{"when", plist::Date{0}}})}}),
       "settings: \"when\" must be a boolean, a number or a string"},
      {"a real that is no number", dict({{"settings", dict({{"x", plist::Real{std::nan(""), false}}})}}),
       "settings: \"x\" must be a boolean, a number or a string"},
      {"a NUL byte in a path", dict({{"apps", plist::Array{Value(std::string("/a\0b", 4))}}}),
       "apps entry 1: the path holds a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the value in both formats and expects the same message from each. XML is left out for
    // a value it cannot hold, which is why the path with a NUL byte is read from the binary form
    // alone.
    for (const std::string& bytes : {plist::writeXml(c.value), plist::writeBinary(c.value).value()}) {
      // XML has no NUL character to hold.
      if (bytes.rfind("bplist", 0) != 0 && !plist::xmlCanHold(c.value)) continue;
      Result<Layout> reading = readLayout(bytes, "/Users/u");
      EXPECT_FALSE(reading.ok());
      EXPECT_EQ(reading.message(), c.error);
    }
  }
}

// "/a" passes without a home folder and only the second entry fails, so the folder is asked for
// when a path needs it and not before.
TEST(ReadLayout, WithoutAHomeFolderRefusesPathsUnderTilde) {
  Result<Layout> reading = readLayout(R"({"apps": ["/a", "~/b"]})", "");
  EXPECT_FALSE(reading.ok());
  EXPECT_EQ(reading.message(), "apps entry 2: \"~/b\": no home folder to put for ~");
}

// The literal with \x9F is split before the "e", because a hex escape goes on as long as hex
// digits follow and would swallow the letter. In the last row the bytes are no UTF-8, so no case
// is folded, but the closing slash is dropped before that is found out and the two keys still
// agree.
TEST(ItemPathKey, IsTheSameForPathsThatNameTheSameItem) {
  static const struct {
    const char* a;
    const char* b;
  } same[] = {
      {"/Applications/Mail.app", "/applications/MAIL.APP"},
      {"/Users/u/Stuff/", "/Users/u/Stuff"},
      {"/Stra\xC3\x9F"
       "e",
       "/STRASSE"},                       // full case folding: sharp s is "ss"
      {"/caf\xC3\x28", "/caf\xC3\x28/"},  // bytes that are not UTF-8 stand for themselves
  };
  for (const auto& c : same) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(itemPathKey(c.a), itemPathKey(c.b));
  }
  // One letter less must give another key, which a function that returned the same text for
  // everything would fail.
  EXPECT_NE(itemPathKey("/Applications/Mail.app"), itemPathKey("/Applications/Mail.ap"));
}

}  // namespace
}  // namespace ravlin
