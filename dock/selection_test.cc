#include "dock/selection.h"

#include "dock/constants.h"
#include "dock/messages.h"
#include "tests/support/fake_platform.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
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

// Each selected tile as "SECTION POSITION".
std::vector<std::string> placesOf(const std::vector<PlacedTile>& selected) {
  std::vector<std::string> places;
  for (const PlacedTile& p : selected) {
    places.push_back(std::string(sectionDisplayName(p.sectionKey)) + " " + std::to_string(p.position));
  }
  return places;
}

// The argument's options and its compare mode are types of their own: a
// call that hands one for the other, or a bare number, does not compile.
static_assert(!std::is_convertible_v<unsigned, ItemOptions>);
static_assert(!std::is_constructible_v<TileSelection, const Platform&, std::optional<std::string>,
                                       ItemOptions, CompareMode, SelectionScope>);
static_assert(std::is_constructible_v<TileSelection, const Platform&, std::optional<std::string>, CompareMode,
                                      ItemOptions, SelectionScope>);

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
  const ItemOptions kRegex = kRegexOption;
  const ItemOptions kBundle = kBundleIdentifierOption;
  static const struct {
    const char* name;
    const char* item;
    ItemOptions options;
    std::vector<std::string> found;  // "SECTION POSITION"
  } cases[] = {
      {"label in both sections, not the url tile", "Editor", {}, {"apps 2", "others 2"}},
      {"path, letter case and slash bridged", "/users/U/editor/", {}, {"others 2"}},
      {"bundle identifier, applications only", "com.example.editor", kBundle, {"apps 2"}},
      {"pattern", "^No|Blank", kRegex, {"others 3"}},
      {"pattern on paths", "/Users/", kRegex, {"others 2", "others 3"}},
      {"no-duplicate changes nothing", "Notes", kNoDuplicateOption, {"others 3"}},
      {"nothing", "Nothing", {}, {}},
      {"empty name", "", {}, {}},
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

// find, move and set refuse a pattern that does not compile before the
// Dock is read; an empty one names nothing and is no error.
TEST(SelectTiles, AnEmptyArgumentIsNoBadPattern) {
  testing::FakePlatform fake;
  const TileSelection empty(fake.platform(), std::string(), kRegexOption);
  EXPECT_TRUE(empty.namesNothing());
  EXPECT_TRUE(empty.patternCompiled());
  const TileSelection broken(fake.platform(), std::string("("), kRegexOption);
  EXPECT_FALSE(broken.namesNothing());
  EXPECT_FALSE(broken.patternCompiled());
  EXPECT_FALSE(TileSelection(fake.platform(), std::nullopt, kRegexOption).namesNothing());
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
  const ItemOptions kRegex = kRegexOption;
  const ItemOptions kBundle = kBundleIdentifierOption;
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
    ItemOptions options;
    SelectionScope scope;
    std::vector<std::string> found;  // "SECTION POSITION"
  } cases[] = {
      {"a link by label, which no selection reached before", "Intranet", {}, url, {"others 1"}},
      {"a link by URL", "https://intranet.example/", {}, url, {"others 1"}},
      {"a link's URL, though it begins like a path", "/", {}, url, {}},
      {"a link's URL is compared whole", "https://intranet.example", {}, url, {}},
      {"a pattern on labels and URLs", "Mail$", kRegex, url, {"others 3"}},
      {"every link, no argument", kNone, {}, url, {"others 1", "others 3", "others 4"}},
      {"every normal spacer", kNone, {}, spacers, {"apps 2", "others 5"}},
      {"every small spacer", kNone, {}, SelectionScope{"small-spacer", {}, {}}, {"apps 3"}},
      {"normal spacers in one section",
       kNone,
       {},
       SelectionScope{"spacer", "persistent-others", {}},
       {"others 5"}},
      {"an empty label names no spacer", "", {}, spacers, {}},
      {"a kind ravlin does not know", "Odd", {}, SelectionScope{"dashboard", {}, {}}, {"apps 6"}},
      {"the kind of an element that is no tile", kNone, {}, SelectionScope{"?", {}, {}}, {"apps 5"}},
      {"a kind no tile has", kNone, {}, SelectionScope{"grod", {}, {}}, {}},
      {"any kind by label", "Mail", {}, any, {"apps 1", "others 2"}},
      {"any kind, by a stored identifier only", "com.example.odd", kBundle, any, {"apps 6"}},
      {"files only, by default", "Mail", {}, none, {"apps 1", "others 2"}},
      {"one section", "Mail", {}, others, {"others 2"}},
      {"the section replaces the identifier's", "com.example.mail", kBundle, others, {}},
      {"a position takes any kind", kNone, {}, SelectionScope{{}, "persistent-apps", 5}, {"apps 5"}},
      {"a position and a kind that differ", kNone, {}, SelectionScope{"url", "persistent-apps", 1}, {}},
      {"a position and an argument",
       "Intranet",
       {},
       SelectionScope{{}, "persistent-others", 1},
       {"others 1"}},
      {"a position and an argument that differs", "Wiki", {}, SelectionScope{{}, "persistent-others", 1}, {}},
      {"a position past the end", kNone, {}, SelectionScope{{}, "persistent-others", 6}, {}},
      {"a position far past the end", kNone, {}, SelectionScope{{}, "persistent-apps", SIZE_MAX}, {}},
      {"a section alone", kNone, {}, apps, {"apps 1"}},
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
