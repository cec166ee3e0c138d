#include "show/listing.h"

#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ravlin {
namespace {

using plist::Value;
using testing::dict;
using testing::tile;

TEST(EscapeField, KeepsEveryFieldOnItsLine) {
  static const struct {
    const char* name;
    std::string text;
    const char* escaped;
  } cases[] = {
      {"plain text", "Editor 2", "Editor 2"},
      {"backslash", "a\\b", "a\\\\b"},
      {"a backslash before t stays apart from a tab", "\\t\t", "\\\\t\\t"},
      {"tab, newline, carriage return", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"NUL", std::string("a\0b", 3), "a\\x00b"},
      {"other control bytes in lower-case hex", "\x01\x1b\x1f", "\\x01\\x1b\\x1f"},
      {"DEL", "\x7f", "\\x7f"},
      {"space and tilde pass", " ~", " ~"},
      {"UTF-8 passes as it is", "Caf\xC3\xA9 \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a lone surrogate is one replacement",
       "a\xED\xA0\x80"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a stray byte is one", "\xFF\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a sequence cut short is one",
       "\xF0\x9F\x98"
       "x\xE2\x82",
       "\xEF\xBF\xBD"
       "x\xEF\xBF\xBD"},
      {"an overlong form is a byte each", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a surrogate cut short is a byte each", "\xED\xA0", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a control byte beside a bad one", "\x01\xFF", "\\x01\xEF\xBF\xBD"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escapeField(c.text), c.escaped);
  }
}

// The type is a Value rather than a number so that a case can store one of the wrong kind, such as
// the string "15".
plist::Dictionary fileData(const char* url, Value type) {
  return dict({{"_CFURLString", url}, {"_CFURLStringType", std::move(type)}});
}

// The kind is the stored type without a closing "-tile": "file-tile" gives "file", "-tile" gives
// an empty kind, and "tile-x" stays whole. A type that is missing or not a string gives "?", yet
// the label is still read from the tile data.
TEST(SummarizeTile, ReadsKindLabelLocationAndIdentifierAsStored) {
  using Text = std::optional<std::string>;
  // Distinct from "": the spacer case expects a label that is present but empty, while the
  // flexible spacer expects none.
  const Text none;
  const struct {
    const char* name;
    Value tile;
    const char* kind;
    // Type 15 makes the stored string a URL, from which a path is derived with its escapes decoded
    // and its closing slash dropped. Type 0, or no type, makes it a path and leaves the URL unset.
    Text type, label, path, url, bundleIdentifier;
    // Not simply the path or else the URL: a file tile whose URL names no path has an empty
    // location, while a url tile shows its URL.
    const char* location;
  } cases[] = {
      {"application with a file URL",
       tile("file-tile",
            dict({{"file-label", "Editor"},
                  {"file-data", fileData("file:///Applications/Editor.app/", Value::integer(15))},
                  {"bundle-identifier", "com.example.editor"}})),
       "file", "file-tile", "Editor", "/Applications/Editor.app", "file:///Applications/Editor.app/",
       "com.example.editor", "/Applications/Editor.app"},
      {"folder with an escaped URL",
       tile("directory-tile",
            dict({{"file-label", "My Files"},
                  {"file-data", fileData("file:///Users/u/My%20Files/", Value::integer(15))}})),
       "directory", "directory-tile", "My Files", "/Users/u/My Files", "file:///Users/u/My%20Files/", none,
       "/Users/u/My Files"},
      {"plain path (type 0): no URL",
       tile("file-tile", dict({{"file-label", "Terminal"},
                               {"file-data", fileData("/Applications/Terminal.app", Value::integer(0))}})),
       "file", "file-tile", "Terminal", "/Applications/Terminal.app", none, none,
       "/Applications/Terminal.app"},
      {"no URL type reads as a plain path",
       tile("file-tile", dict({{"file-data", dict({{"_CFURLString", "/x"}})}})), "file", "file-tile", none,
       "/x", none, none, "/x"},
      {"URL type of the wrong kind: neither path nor URL",
       tile("file-tile", dict({{"file-data", fileData("file:///x", "15")}})), "file", "file-tile", none, none,
       none, none, ""},
      {"URL that names no path: the URL without a location",
       tile("file-tile", dict({{"file-label", "Web"},
                               {"file-data", fileData("https://example.com/", Value::integer(15))}})),
       "file", "file-tile", "Web", none, "https://example.com/", none, ""},
      {"url tile: its own label and URL",
       tile("url-tile", dict({{"label", "Intranet"},
                              {"file-label", "ignored"},
                              {"url", fileData("https://intranet.example/", Value::integer(15))}})),
       "url", "url-tile", "Intranet", none, "https://intranet.example/", none, "https://intranet.example/"},
      {"url tile with only a file-label has no label", tile("url-tile", dict({{"file-label", "ignored"}})),
       "url", "url-tile", none, none, none, none, ""},
      {"url-tile's file-data is not read",
       tile("url-tile", dict({{"file-data", fileData("/x", Value::integer(0))}})), "url", "url-tile", none,
       none, none, none, ""},
      {"spacer with an empty label", testing::spacerTile(), "spacer", "spacer-tile", "", none, none, none,
       ""},
      {"flexible spacer", tile("flex-spacer-tile", {}), "flex-spacer", "flex-spacer-tile", none, none, none,
       none, ""},
      {"kind without the ending", tile("dashboard", {}), "dashboard", "dashboard", none, none, none, none,
       ""},
      {"the ending alone", tile("-tile", {}), "", "-tile", none, none, none, none, ""},
      {"the ending only counts at the end", tile("tile-x", {}), "tile-x", "tile-x", none, none, none, none,
       ""},
      {"not a dictionary", Value::integer(3), "?", none, none, none, none, none, ""},
      {"tile-type not a string",
       dict({{"tile-type", Value::integer(1)}, {"tile-data", dict({{"file-label", "Kept"}})}}), "?", none,
       "Kept", none, none, none, ""},
      {"no tile-type", dict({{"tile-data", dict({{"file-label", "Kept"}})}}), "?", none, "Kept", none, none,
       none, ""},
      {"tile-data not a dictionary", dict({{"tile-type", "file-tile"}, {"tile-data", "x"}}), "file",
       "file-tile", none, none, none, none, ""},
      {"label and identifier not strings",
       tile("file-tile", dict({{"file-label", Value::integer(7)}, {"bundle-identifier", plist::Array{}}})),
       "file", "file-tile", none, none, none, none, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TileSummary s = summarizeTile(c.tile);
    EXPECT_EQ(s.kind, c.kind);
    // Comparing optionals checks presence as well as text, so an empty string where nothing is
    // expected fails.
    EXPECT_EQ(s.type, c.type);
    EXPECT_EQ(s.label, c.label);
    EXPECT_EQ(s.path, c.path);
    EXPECT_EQ(s.url, c.url);
    EXPECT_EQ(s.bundleIdentifier, c.bundleIdentifier);
    EXPECT_EQ(s.location(), c.location);
  }
}

// Whole lines are compared, closing newline included. Empty fields keep their tabs, so an element
// that is no tile still prints as "apps\t3\t?\t\t\n" and a reader can split it into five fields.
TEST(ListLine, WritesFiveEscapedFieldsOnOneLine) {
  static const struct {
    const char* name;
    // Takes the stored key, not the printed name: "persistent-others" prints as "others", while
    // "recent-apps", which has no shorter name, prints as it is.
    const char* section;
    std::size_t position;
    Value tile;
    // Here a doubled backslash in the source is one in the output: "two\\nlines" expects a
    // backslash and an n, not a line break.
    const char* line;
  } cases[] = {
      {"others, escapes in label and location", "persistent-others", 12,
       tile("file-tile",
            dict({{"file-label", "two\nlines"}, {"file-data", dict({{"_CFURLString", "/a\\b\x01"}})}})),
       "others\t12\tfile\ttwo\\nlines\t/a\\\\b\\x01\n"},
      {"escapes in the kind", "persistent-apps", 2, tile("odd\tkind-tile", {}), "apps\t2\todd\\tkind\t\t\n"},
      {"a section of another key by its key", "recent-apps", 1, tile("spacer-tile", {}),
       "recent-apps\t1\tspacer\t\t\n"},
      {"apps, a file tile's location", "persistent-apps", 1,
       testing::fileTile("Editor", "/Applications/Editor.app"),
       "apps\t1\tfile\tEditor\t/Applications/Editor.app\n"},
      {"no label, no location", "persistent-apps", 3, Value("not a tile"), "apps\t3\t?\t\t\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(listLine(c.section, c.position, c.tile), c.line);
  }
}

}  // namespace
}  // namespace ravlin
