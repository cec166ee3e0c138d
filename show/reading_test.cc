#include "show/reading.h"

#include "dock/constants.h"
#include "plist/codec.h"
#include "plist/text.h"
#include "show/dry_run.h"
#include "show/listing.h"
#include "tests/support/fake_platform.h"
#include "tests/support/raw_bplist.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace ravlin {
namespace {

using plist::Value;
using testing::appTile;
using testing::dict;
using testing::fileTile;
using testing::spacerTile;
using testing::tile;
using testing::urlTile;

using Json = nlohmann::ordered_json;

std::string lines(const plist::Dictionary& dock) {
  // The tiles point into dock, which lives through the call; the returned text no longer depends
  // on it.
  return listingLines(dockTiles(dock));
}

// Parsed strictly, as any JSON reader would: invalid UTF-8 fails too.
Json parsedJson(const plist::Dictionary& dock) {
  // The false turns off exceptions: bad JSON comes back as a discarded value, so callers check for
  // that, or for an array, before they look inside.
  return Json::parse(listingJson(dockTiles(dock)), nullptr, false);
}

// One case stores the others section first and still expects apps first, since dockTiles fixes the
// order of the sections. Elements that are not tiles print as "?" and use up a position: after
// three of them Mail stands at 4, which keeps a printed position usable as an index into the
// stored array.
TEST(Listing, ShowsEveryElementOfTheTwoSectionsInOrder) {
  static const struct {
    const char* name;
    plist::Dictionary dock;
    const char* lines;
  } cases[] = {
      {"no sections", dict({{"tilesize", Value::integer(48)}}), ""},
      {"apps first, whatever the stored order",
       dict({{"persistent-others", plist::Array{fileTile("Downloads", "/Users/u/Downloads", true)}},
             {"persistent-apps", plist::Array{spacerTile(), fileTile("Mail", "/Applications/Mail.app")}}}),
       "apps\t1\tspacer\t\t\n"
       "apps\t2\tfile\tMail\t/Applications/Mail.app\n"
       "others\t1\tdirectory\tDownloads\t/Users/u/Downloads\n"},
      {"a section that is not an array gives no lines",
       dict({{"persistent-apps", dict({{"0", fileTile("Mail", "/Applications/Mail.app")}})},
             {"persistent-others", plist::Array{urlTile("Web", "https://example.com/")}}}),
       "others\t1\turl\tWeb\thttps://example.com/\n"},
      {"elements that are not tiles keep their positions",
       dict({{"persistent-apps", plist::Array{Value::integer(1), Value("tile"), plist::Array{},
                                              fileTile("Mail", "/Applications/Mail.app")}},
             {"persistent-others", "not an array"}}),
       "apps\t1\t?\t\t\napps\t2\t?\t\t\napps\t3\t?\t\t\napps\t4\tfile\tMail\t/Applications/Mail.app\n"},
      {"other arrays of tiles are not sections",
       dict({{"recent-apps", plist::Array{fileTile("Mail", "/Applications/Mail.app")}}}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines(c.dock), c.lines);
  }
}

TEST(Listing, JsonHasEveryKeyInOrderWithNullForWhatIsMissing) {
  // An absent section and an empty one both give the bare array, not one with a blank line in it.
  EXPECT_EQ(listingJson(dockTiles(plist::Dictionary())), "[]\n");
  EXPECT_EQ(listingJson(dockTiles(dict({{"persistent-apps", plist::Array{}}}))), "[]\n");

  // Tells empty from missing: the stored empty label must come out as "", while the URL, absent
  // because type 0 marks a plain path, must come out as null.
  plist::Dictionary plainData = dict({{"file-label", ""},
                                      {"file-data", dict({{"_CFURLString", "/Applications/Terminal.app"},
                                                          {"_CFURLStringType", Value::integer(0)}})}});
  // The integer 5 is no tile but still gets an object, with its section and position set and the
  // rest null.
  const plist::Dictionary dock = dict({
      {"persistent-apps", plist::Array{appTile("Mail", "/Applications/Mail.app", "com.example.mail"),
                                       tile("file-tile", plainData), Value::integer(5)}},
      {"persistent-others", plist::Array{urlTile("Intranet", "https://intranet.example/"),
                                         tile("recents-tile", dict({{"list-type", Value::integer(1)}}))}},
  });
  // Parsed into the ordered type too, so that a change in the order of the keys fails the
  // comparison.
  const Json expected = Json::parse(R"([
    {"section": "apps", "position": 1, "type": "file-tile", "label": "Mail",
     "path": "/Applications/Mail.app", "url": "file:///Applications/Mail.app/",
     "bundle_identifier": "com.example.mail"},
    {"section": "apps", "position": 2, "type": "file-tile", "label": "",
     "path": "/Applications/Terminal.app", "url": null, "bundle_identifier": null},
    {"section": "apps", "position": 3, "type": null, "label": null, "path": null, "url": null,
     "bundle_identifier": null},
    {"section": "others", "position": 1, "type": "url-tile", "label": "Intranet", "path": null,
     "url": "https://intranet.example/", "bundle_identifier": null},
    {"section": "others", "position": 2, "type": "recents-tile", "label": null, "path": null, "url": null,
     "bundle_identifier": null}
  ])");
  const Json actual = parsedJson(dock);
  // Stops at invalid JSON, where the comparison below would only report that two values differ.
  ASSERT_FALSE(actual.is_discarded());
  // ordered_json compares objects key by key in order.
  EXPECT_EQ(actual, expected) << actual.dump(1);
}

// A Dock whose only tile is a file tile labelled with the UTF-16 units, as
// only a binary file can store them.
plist::Dictionary dockWithUTF16Label(const std::vector<std::uint16_t>& units) {
  using testing::RawBplist;
  // In a binary property list a marker of 0x6n starts a UTF-16 string of n units, so three units
  // give 0x63 and six bytes. This holds up to 14 units: a low half of 15 would mean that the
  // length follows separately.
  std::string label(1, static_cast<char>(0x60 | units.size()));
  for (std::uint16_t u : units) label += RawBplist::bigEndian(u, 2);
  // Containers name their members by index in this list, so an object added in the middle shifts
  // the references after it. "persistent-apps" has 15 characters, too many for the marker's low
  // half, hence 0x5F and the length as an integer object, 0x10 0x0F. The literals before
  // "file-tile" and "file-label" are split because f is a hex digit and would otherwise be read as
  // part of the escape.
  RawBplist raw({
      "\xD1\x01\x02",                                      // 0: {1: 2}
      std::string("\x5F\x10\x0F", 3) + "persistent-apps",  // 1
      "\xA1\x03",                                          // 2: [3]
      "\xD2\x04\x05\x06\x07",                              // 3: {4: 6, 5: 7}
      "\x59tile-type",                                     // 4
      "\x59tile-data",                                     // 5
      "\x59"
      "file-tile",     // 6
      "\xD1\x08\x09",  // 7: {8: 9}
      "\x5A"
      "file-label",  // 8
      label,         // 9
  });
  Result<plist::Parsed> parsed = plist::parse(raw.build());
  // A failed parse gives an empty dictionary, which lists no lines; the test that uses it then
  // stops at its check for empty text.
  if (!parsed.ok() || parsed->value.asDictionary() == nullptr) return {};
  return *parsed->value.asDictionary();
}

// Whatever a label holds, each tile is one line and the JSON is valid and
// gives the label back, with U+FFFD for each part that is not Unicode.
TEST(Listing, ALabelNeverBreaksALineOrTheJson) {
  const std::string longLabel(100000, 'x');
  // U+FFFD in UTF-8.
  static const std::string kReplacement = "\xEF\xBF\xBD";
  // The bad-bytes label is split after \xFF because the b would extend the escape; its closing
  // \xC3 starts a sequence that never ends and counts as one bad part. A lone 0xD800 must give one
  // replacement, not one for each of the three bytes it is kept as. 0xD83D with 0xDE00 forms one
  // valid character, so just the second 0xD83D is replaced.
  const struct {
    const char* name;
    plist::Dictionary dock;
    std::string jsonLabel;
  } cases[] = {
      {"tab, newline, carriage return",
       dict({{"persistent-apps", plist::Array{fileTile("a\tb\nc\rd", "/x")}}}), "a\tb\nc\rd"},
      {"control characters, NUL and DEL",
       dict({{"persistent-apps", plist::Array{fileTile(std::string("\x01\x1f\0\x7f", 4), "/x")}}}),
       std::string("\x01\x1f\0\x7f", 4)},
      {"quotes and backslashes", dict({{"persistent-apps", plist::Array{fileTile("\"\\\"\\n", "/x")}}}),
       "\"\\\"\\n"},
      {"bytes that are not UTF-8",
       dict({{"persistent-apps", plist::Array{fileTile("a\xFF"
                                                       "b\xC3",
                                                       "/x")}}}),
       "a" + kReplacement + "b" + kReplacement},
      {"lone lead surrogate", dockWithUTF16Label({'a', 0xD800, 'b'}), "a" + kReplacement + "b"},
      {"lone trail surrogate", dockWithUTF16Label({0xDFFF}), kReplacement},
      {"surrogate pair, then a lone lead", dockWithUTF16Label({0xD83D, 0xDE00, 0xD83D}),
       "\xF0\x9F\x98\x80" + kReplacement},
      {"100,000 characters", dict({{"persistent-apps", plist::Array{fileTile(longLabel, "/x")}}}), longLabel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = lines(c.dock);
    // Must stop the test, not just report: on empty text the size less one below would wrap round.
    // It also catches a binary dictionary that did not parse.
    ASSERT_FALSE(text.empty());
    // The first newline being the last character proves that there is one line.
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // A search from the end limited to position 0 tests for a prefix.
    EXPECT_EQ(text.rfind("apps\t1\tfile\t", 0), 0u);
    // Four tabs part five fields; an unescaped tab from the label would make a fifth.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 4);
    const Json json = parsedJson(c.dock);
    // Both checks on the array must hold before element 0 is read.
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 1u);
    // JSON carries the label itself, not the backslash form of the printed line, so a tab comes
    // back as a tab.
    EXPECT_EQ(json[0]["label"], c.jsonLabel);
  }
}

// A list line, list -json and the dry run's JSON repair a string alike:
// each bad part, a lone surrogate included, is one U+FFFD in all three.
TEST(Listing, ListItsJsonAndTheDryRunRepairTextAlike) {
  static const std::string kReplacement = "\xEF\xBF\xBD";
  const struct {
    const char* name;
    std::vector<std::uint16_t> units;
    std::string text;
  } cases[] = {
      {"lone lead surrogate", {'a', 0xD800, 'b'}, "a" + kReplacement + "b"},
      {"lone trail surrogate", {0xDC80}, kReplacement},
      {"two lone surrogates", {0xDFFF, 0xD800}, kReplacement + kReplacement},
      {"a pair, then a lone lead", {0xD83D, 0xDE00, 0xD83D}, "\xF0\x9F\x98\x80" + kReplacement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const plist::Dictionary dock = dockWithUTF16Label(c.units);
    const std::string line = lines(dock);
    EXPECT_EQ(line, "apps\t1\tfile\t" + c.text + "\t\n");
    const Json json = parsedJson(dock);
    ASSERT_TRUE(json.is_array());
    EXPECT_EQ(json[0]["label"], c.text);

    plist::Dictionary stored;
    stored.set("note", Value(plist::wtf8FromUtf16(c.units)));
    DockChange change;
    change.settings.emplace_back("note", Value("new"));
    EXPECT_EQ(describeChange(stored, change),
              "+ settings\tnote\t\"new\"\n- settings\tnote\t\"" + c.text + "\"\n");
  }
}

// Kinds and locations that are not strings may not break the JSON either.
TEST(Listing, OtherStringsAreCleanedLikeTheLabel) {
  // Without a URL type the string would read as a plain path on a file tile; the odd type below is
  // what keeps it from being read.
  plist::Dictionary data = dict({{"file-label", "ok"},
                                 {"bundle-identifier", "com.\xFF"},
                                 {"file-data", dict({{"_CFURLString", "/bad\xFE"}})}});
  // The byte 0xC0 cannot occur in valid UTF-8. The hyphen after it is no hex digit, so the escape
  // ends there without splitting the literal.
  const plist::Dictionary dock = dict({{"persistent-apps", plist::Array{tile("odd\xC0-tile", data)}}});
  const Json json = parsedJson(dock);
  ASSERT_TRUE(json.is_array());
  EXPECT_EQ(json[0]["type"], "odd\xEF\xBF\xBD-tile");
  EXPECT_EQ(json[0]["bundle_identifier"], "com.\xEF\xBF\xBD");
  EXPECT_EQ(json[0]["path"], nullptr);  // not a file tile: no path
}

}  // namespace
}  // namespace ravlin
