#include "dock/selection.h"

#include "dock/constants.h"
#include "dock/messages.h"
#include "tests/support/fake_platform.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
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

// Each selected tile as "SECTION POSITION".
std::vector<std::string> placesOf(const std::vector<PlacedTile>& selected) {
  std::vector<std::string> places;
  for (const PlacedTile& p : selected) {
    places.push_back(std::string(sectionDisplayName(p.sectionKey)) + " " + std::to_string(p.position));
  }
  return places;
}

Value urlTile(const std::string& label, const char* url) {
  return tile("url-tile",
              dict({{"label", label},
                    {"url", dict({{"_CFURLString", url}, {"_CFURLStringType", Value::integer(15)}})}}));
}

// The selection find and move make: remove's matcher over the sections the
// mode searches, file and folder tiles only, placed as list shows them.
TEST(SelectTiles, SelectsWhatRemoveWouldRemoveAtItsPositions) {
  const plist::Dictionary dock = dict({
      {"persistent-apps",
       plist::Array{spacerTile(), appTile("Editor", "/Applications/Editor.app", "com.example.editor"),
                    urlTile("Editor", "https://editor.example/"),
                    appTile("", "/Applications/Blank.app", "")}},
      {"persistent-others", plist::Array{Value::integer(0), fileTile("Editor", "/Users/u/Editor", true),
                                         fileTile("Notes", "/Users/u/Notes.txt")}},
  });
  const unsigned kRegex = kRegexOption;
  const unsigned kBundle = kBundleIdentifierOption;
  static const struct {
    const char* name;
    const char* item;
    unsigned options;
    std::vector<std::string> found;  // "SECTION POSITION"
  } cases[] = {
      {"label in both sections, not the url tile", "Editor", 0, {"apps 2", "others 2"}},
      {"path, letter case and slash bridged", "/users/U/editor/", 0, {"others 2"}},
      {"bundle identifier, applications only", "com.example.editor", kBundle, {"apps 2"}},
      {"pattern", "^No|Blank", kRegex, {"others 3"}},
      {"pattern on paths", "/Users/", kRegex, {"others 2", "others 3"}},
      {"no-duplicate changes nothing", "Notes", kNoDuplicateOption, {"others 3"}},
      {"nothing", "Nothing", 0, {}},
      {"empty name", "", 0, {}},
      {"empty identifier, though one is stored empty", "", kBundle, {}},
      {"empty pattern", "", kRegex, {}},
      {"empty identifier pattern", "", kBundle | kRegex, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    TileSelection selection(fake.platform(), std::string(c.item), c.options);
    std::optional<std::vector<PlacedTile>> selected = selectTiles(dock, selection);
    ASSERT_TRUE(selected);
    EXPECT_EQ(placesOf(*selected), c.found);
    EXPECT_TRUE(fake.preferences.calls.empty());
  }
}

TEST(SelectTiles, ASearchThatFailsInsideICUSelectsNothing) {
  testing::FakePlatform fake;
  const plist::Dictionary dock =
      dict({{"persistent-apps", plist::Array{fileTile(std::string(40, 'a') + "b", "/Users/u/runaway")}}});
  TileSelection selection(fake.platform(), std::string("(a|aa)+$"), kRegexOption);
  EXPECT_FALSE(selectTiles(dock, selection));
  // The same search on a url tile's label fails the same way.
  const plist::Dictionary links =
      dict({{"persistent-others", plist::Array{urlTile(std::string(40, 'a') + "b", "https://x.example/")}}});
  TileSelection anyKind(fake.platform(), std::string("(a|aa)+$"), kRegexOption,
                        SelectionScope{"any", {}, {}});
  EXPECT_FALSE(selectTiles(links, anyKind));
}

// -kind, -section and -at reach every tile: links and spacers by their
// labels and URLs, any element by its position; without them the selection
// is the one above.
TEST(SelectTiles, TheScopeReachesEveryKindOfTile) {
  plist::Dictionary oddData = dict({{"file-label", "Odd"}, {"bundle-identifier", "com.example.odd"}});
  const plist::Dictionary dock = dict({
      {"persistent-apps", plist::Array{appTile("Mail", "/Applications/Mail.app", "com.example.mail"),
                                       spacerTile(), tile("small-spacer-tile", dict({{"file-label", ""}})),
                                       tile("flex-spacer-tile", dict({{"file-label", ""}})),
                                       Value("not a tile"), tile("dashboard-tile", oddData)}},
      {"persistent-others",
       plist::Array{urlTile("Intranet", "https://intranet.example/"), fileTile("Mail", "/Users/u/Mail", true),
                    urlTile("Wiki", "https://wiki.example/Mail"),
                    dict({{"tile-data", Value::integer(3)}, {"tile-type", "url-tile"}}), spacerTile()}},
  });
  const unsigned kRegex = kRegexOption;
  const unsigned kBundle = kBundleIdentifierOption;
  const SelectionScope none;
  const SelectionScope url{"url", {}, {}};
  const SelectionScope any{"any", {}, {}};
  const SelectionScope spacers{"spacer", {}, {}};
  const SelectionScope apps{{}, "persistent-apps", {}};
  const SelectionScope others{{}, "persistent-others", {}};
  static const std::optional<std::string> kNone;
  const struct {
    const char* name;
    std::optional<std::string> item;
    unsigned options;
    SelectionScope scope;
    std::vector<std::string> found;  // "SECTION POSITION"
  } cases[] = {
      {"a link by label, which no selection reached before", "Intranet", 0, url, {"others 1"}},
      {"a link by URL", "https://intranet.example/", 0, url, {"others 1"}},
      {"a link's URL, though it begins like a path", "/", 0, url, {}},
      {"a link's URL is compared whole", "https://intranet.example", 0, url, {}},
      {"a pattern on labels and URLs", "Mail$", kRegex, url, {"others 3"}},
      {"every link, no argument", kNone, 0, url, {"others 1", "others 3", "others 4"}},
      {"every normal spacer", kNone, 0, spacers, {"apps 2", "others 5"}},
      {"every small spacer", kNone, 0, SelectionScope{"small-spacer", {}, {}}, {"apps 3"}},
      {"normal spacers in one section",
       kNone,
       0,
       SelectionScope{"spacer", "persistent-others", {}},
       {"others 5"}},
      {"an empty label names no spacer", "", 0, spacers, {}},
      {"a kind ravlin does not know", "Odd", 0, SelectionScope{"dashboard", {}, {}}, {"apps 6"}},
      {"the kind of an element that is no tile", kNone, 0, SelectionScope{"?", {}, {}}, {"apps 5"}},
      {"a kind no tile has", kNone, 0, SelectionScope{"grod", {}, {}}, {}},
      {"any kind by label", "Mail", 0, any, {"apps 1", "others 2"}},
      {"any kind, by a stored identifier only", "com.example.odd", kBundle, any, {"apps 6"}},
      {"files only, by default", "Mail", 0, none, {"apps 1", "others 2"}},
      {"one section", "Mail", 0, others, {"others 2"}},
      {"the section replaces the identifier's", "com.example.mail", kBundle, others, {}},
      {"a position takes any kind", kNone, 0, SelectionScope{{}, "persistent-apps", 5}, {"apps 5"}},
      {"a position and a kind that differ", kNone, 0, SelectionScope{"url", "persistent-apps", 1}, {}},
      {"a position and an argument", "Intranet", 0, SelectionScope{{}, "persistent-others", 1}, {"others 1"}},
      {"a position and an argument that differs", "Wiki", 0, SelectionScope{{}, "persistent-others", 1}, {}},
      {"a position past the end", kNone, 0, SelectionScope{{}, "persistent-others", 6}, {}},
      {"a position far past the end", kNone, 0, SelectionScope{{}, "persistent-apps", SIZE_MAX}, {}},
      {"a section alone", kNone, 0, apps, {"apps 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    TileSelection selection(fake.platform(), c.item, c.options, c.scope);
    std::optional<std::vector<PlacedTile>> selected = selectTiles(dock, selection);
    ASSERT_TRUE(selected);
    EXPECT_EQ(placesOf(*selected), c.found);
  }
}

TEST(SelectTiles, AtTakesWholeNumbersFromOne) {
  static const struct {
    const char* text;
    std::optional<std::size_t> number;
  } cases[] = {{"1", 1},  {"12", 12}, {"01", 1},  {"99999999999999999999999", SIZE_MAX},
               {"0", {}}, {"00", {}}, {"-1", {}}, {"1.5", {}},
               {"x", {}}, {"", {}},   {" 1", {}}, {"+1", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseTileNumber(c.text), c.number);
  }
}

}  // namespace
}  // namespace ravlin
