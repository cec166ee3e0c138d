#include "edit/apply.h"

#include "dock/constants.h"
#include "show/dry_run.h"
#include "tests/support/failure_line.h"
#include "tests/support/fake_platform.h"
#include "tests/support/planned_layout.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravlin {
namespace {

using plist::Value;
using testing::appTile;
using testing::dict;
using testing::FakePlatform;
using testing::fileTile;
using testing::spacerTile;

constexpr const char* kApps = kPersistentAppsSection;
constexpr const char* kOthers = kPersistentOthersSection;

// Reads with "/Users/u" as the home folder, so "~/Downloads" in a layout becomes
// "/Users/u/Downloads", a path World holds. A layout that cannot be read fails the test but does
// not stop it: the caller goes on with an empty Layout, and later failures in the same test may
// only follow from that.
Layout layoutOf(const std::string& json) {
  Result<Layout> reading = readLayout(json, "/Users/u");
  EXPECT_TRUE(reading.ok()) << reading.message();
  return reading ? *reading : Layout{};
}

Value withLabel(Value tile, const char* key, const char* label) {
  tile.asDictionary()->modify("tile-data", [&](Value& data) { data.asDictionary()->set(key, label); });
  return tile;
}

// StoredTiles files a spacer under its "tile-type" string, so this one answers a "small" entry and
// never a "normal" one.
Value smallSpacer() {
  return dict({{"tile-data", dict({{"file-label", ""}})}, {"tile-type", "small-spacer-tile"}});
}

// A Dock whose items exist in the fake file system, some of them bundles.
struct World {
  // What is left out matters as much as what is listed: Gone.app and old.txt are in no folder
  // here, so a plan that has to make a tile for them finds nothing.
  World() {
    auto& items = fake.files.items;
    for (const char* folder :
         {"/", "/Applications", "/Users", "/Users/u", "/Users/u/Downloads", "/Applications/Mail.app",
          "/Applications/Editor.app", "/Applications/New.app"}) {
      items[folder] = {true, 12.5, true};
    }
    items["/Users/u/notes.txt"] = {false, 3.0, true};
    // Only New.app gets bundle data. Mail.app and Editor.app are taken from stored tiles in these
    // tests, so their bundles are not needed.
    fake.bundles.bundles["/Applications/New.app"].set("CFBundleIdentifier", "com.example.new");
  }

  // The tile that add (through newItemTile) makes for the item.
  Value madeTile(const std::string& path, const char* section, NewItemOptions options = {}) {
    // The notes are dropped: only the tile serves as the expected value.
    std::string notes;
    Result<Value> tile = newItemTile(fake.platform(), path, section, options, notes);
    EXPECT_TRUE(tile.ok()) << tile.message();
    return tile ? *tile : Value();
  }

  // The expected tiles and the plan must come from the same platform, or records built from its
  // file data could differ.
  FakePlatform fake;
};

const Value kMail = appTile("Mail", "/Applications/Mail.app", "com.example.mail");
const Value kEditor = appTile("Editor", "/Applications/Editor.app", "com.example.editor");
const Value kDownloads = fileTile("Downloads", "/Users/u/Downloads", true);
const Value kIntranet =
    testing::tile("url-tile", dict({{"label", "Intranet"},
                                    {"url", dict({{"_CFURLString", "https://intranet.example/"},
                                                  {"_CFURLStringType", Value::integer(15)}})}}));

TEST(PlanLayout, RebuildsEachNamedSectionFromStoredTilesAndNewOnes) {
  World w;
  Value downloadsAsGrid = kDownloads;
  downloadsAsGrid.asDictionary()->modify(
      "tile-data", [](Value& data) { data.asDictionary()->set("showas", Value::integer(2)); });

  struct Case {
    const char* name;
    plist::Array stored;
    const char* section;
    std::string layout;
    plist::Array result;
  };
  const Case cases[] = {
      {"the same path in another case, with a closing slash",
       {kEditor, kMail},
       kApps,
       R"({"apps": ["/applications/MAIL.app/", "/Applications/Editor.app"]})",
       {kMail, kEditor}},
      {"tiles no entry takes are dropped",
       {spacerTile(), kMail, kEditor},
       kApps,
       R"({"apps": ["/Applications/Editor.app"]})",
       {kEditor}},
      {"an entry that finds nothing gets the tile add makes",
       {kMail},
       kApps,
       R"({"apps": ["/Applications/Mail.app", "/Applications/New.app"]})",
       {kMail, w.madeTile("/Applications/New.app", kApps)}},
      {"each stored tile is taken once, the first one first",
       {withLabel(kMail, "file-label", "First"), withLabel(kMail, "file-label", "Second")},
       kApps,
       R"({"apps": ["/Applications/Mail.app"]})",
       {withLabel(kMail, "file-label", "First")}},
      {"a label changes the label alone",
       {kMail},
       kApps,
       R"({"apps": [{"path": "/Applications/Mail.app", "label": "Post"}]})",
       {withLabel(kMail, "file-label", "Post")}},
      {"a kept folder gets only the options given",
       {kDownloads},
       kOthers,
       R"({"others": [{"path": "~/Downloads", "view": "grid"}]})",
       {downloadsAsGrid}},
      {"a new folder gets all three options",
       {},
       kOthers,
       R"({"others": [{"path": "~/Downloads", "display": "stack"}]})",
       {w.madeTile("/Users/u/Downloads", kOthers,
                   NewItemOptions{std::nullopt, FolderOptions{std::nullopt, 0, std::nullopt}})}},
      {"URL tiles by their URL string, labels in \"label\"",
       {kIntranet},
       kOthers,
       R"({"others": [{"url": "https://intranet.example/", "label": "Work"},
                      {"url": "https://intranet.example"}]})",
       {withLabel(kIntranet, "label", "Work"),
        newUrlTile("https://intranet.example", "https://intranet.example")}},
      {"spacers by kind",
       {spacerTile(), smallSpacer()},
       kApps,
       R"({"apps": [{"spacer": "small"}, {"spacer": "normal"}, {"spacer": "normal", "label": "gap"},
                    {"spacer": "flexible"}]})",
       {smallSpacer(), spacerTile(), withLabel(newSpacerTile(SpacerKind::kNormal), "file-label", "gap"),
        newSpacerTile(SpacerKind::kFlexible)}},
      {"a kept spacer without tile-data stays as stored",
       {dict({{"tile-type", "spacer-tile"}})},
       kApps,
       R"({"apps": [{"spacer": "normal"}]})",
       {dict({{"tile-type", "spacer-tile"}})}},
      {"a label given to a kept spacer whose tile-data is no dictionary",
       {dict({{"tile-data", "junk"}, {"tile-type", "spacer-tile"}})},
       kApps,
       R"({"apps": [{"spacer": "normal", "label": "gap"}]})",
       {dict({{"tile-data", dict({{"file-label", "gap"}})}, {"tile-type", "spacer-tile"}})}},
      {"an optional entry with nothing at its path is left out",
       {kMail},
       kApps,
       R"({"apps": [{"path": "/Applications/Gone.app", "optional": true}, "/Applications/Mail.app",
                    {"path": "/Applications/New.app", "optional": true}]})",
       {kMail, w.madeTile("/Applications/New.app", kApps)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plist::Dictionary stored;
    stored.set(kApps, plist::Array{kMail});
    stored.set(kOthers, plist::Array{kDownloads});
    stored.set(c.section, c.stored);
    std::string messages;
    std::optional<DockChange> change =
        testing::plannedLayout(w.fake.platform(), layoutOf(c.layout), stored, messages);
    ASSERT_TRUE(change.has_value()) << messages;
    EXPECT_EQ(messages, "");
    ASSERT_EQ(change->sections.size(), 1u) << "only the section the layout names";
    EXPECT_EQ(change->sections[0].first, c.section);
    EXPECT_EQ(Value(change->sections[0].second), Value(c.result));
  }
}

// Neither section offers stored tiles: one holds the wrong type and the other is absent, and
// planSection treats both as an empty array. The JSON names "others" first, yet apps must come out
// first. planLayout keeps the order of layout.sections, so that order is settled when the layout
// is read.
TEST(PlanLayout, SetsSectionsThatAreNotStoredAndAppsFirst) {
  World w;
  plist::Dictionary stored;
  stored.set(kApps, Value("not an array"));
  std::string messages;
  std::optional<DockChange> change = testing::plannedLayout(
      w.fake.platform(), layoutOf(R"({"others": ["/Users/u/notes.txt"], "apps": ["/Applications/New.app"]})"),
      stored, messages);
  ASSERT_TRUE(change.has_value()) << messages;
  ASSERT_EQ(change->sections.size(), 2u);
  EXPECT_EQ(change->sections[0].first, kApps);
  EXPECT_EQ(Value(change->sections[0].second),
            Value(plist::Array{w.madeTile("/Applications/New.app", kApps)}));
  EXPECT_EQ(change->sections[1].first, kOthers);
  EXPECT_EQ(Value(change->sections[1].second),
            Value(plist::Array{w.madeTile("/Users/u/notes.txt", kOthers)}));
}

// One bad entry loses the whole plan: in the first case Mail.app finds its stored tile, but the
// missing Gone.app still leaves no change. The newline case checks that a path is escaped, which
// keeps the message on one line. The last two reach the folder check by different ways, newTile
// for notes.txt and planSection for old.txt. As old.txt is not in the fake file system, its
// message also shows that the stored tile was used.
TEST(PlanLayout, RefusesWhatCannotBeMade) {
  static const struct {
    const char* name;
    const char* layout;
    const char* messages;
  } cases[] = {
      {"nothing at a path", R"({"apps": ["/Applications/Mail.app", "~/Gone.app"]})",
       "ravlin: apply: /Users/u/Gone.app: No such file or directory\n"},
      {"nothing at a path with a newline in it", R"({"apps": ["~/Gone\nold.app"]})",
       "ravlin: apply: /Users/u/Gone\\nold.app: No such file or directory\n"},
      {"folder options for a new file", R"({"others": [{"path": "~/notes.txt", "view": "list"}]})",
       "ravlin: apply: /Users/u/notes.txt: \"view\", \"display\" and \"sort\" apply to folders only\n"},
      {"folder options for a stored file tile",
       R"({"others": [{"path": "/Users/u/old.txt", "sort": "kind"}]})",
       "ravlin: apply: /Users/u/old.txt: \"view\", \"display\" and \"sort\" apply to folders only\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    plist::Dictionary stored;
    stored.set(kApps, plist::Array{kMail});
    stored.set(kOthers, plist::Array{fileTile("old", "/Users/u/old.txt")});
    std::string messages;
    EXPECT_FALSE(testing::plannedLayout(w.fake.platform(), layoutOf(c.layout), stored, messages).has_value());
    EXPECT_EQ(messages, c.messages);
  }
}

TEST(PlanLayout, LooksNothingUpWhenEveryEntryFindsItsTile) {
  FakePlatform fake;  // no file, no bundle: a new tile could not be made
  plist::Dictionary stored;
  stored.set(kApps, plist::Array{kMail, spacerTile(), kEditor});
  stored.set(kOthers, plist::Array{kDownloads, kIntranet});
  std::string messages;
  std::optional<DockChange> change = testing::plannedLayout(fake.platform(), layoutOf(R"({
      "apps": ["/Applications/Editor.app", {"spacer": "normal"}, "/Applications/Mail.app"],
      "others": [{"url": "https://intranet.example/"}, "~/Downloads"]})"),
                                                            stored, messages);
  ASSERT_TRUE(change.has_value()) << messages;
  EXPECT_EQ(Value(change->sections[0].second), Value(plist::Array{kEditor, spacerTile(), kMail}));
  EXPECT_EQ(Value(change->sections[1].second), Value(plist::Array{kIntranet, kDownloads}));
  // Covers bundle lookups. File lookups show up differently: with no items in the fake, an entry
  // that missed its stored tile would have failed the plan above.
  EXPECT_TRUE(fake.bundles.lookups.empty());
}

TEST(PlanLayout, NumbersTakeTheKindStoredUnderTheirKey) {
  const Value single48(plist::Real{48.0, true});
  static const struct {
    const char* name;
    std::optional<Value> stored;
    const char* given;
    Value set;
  } cases[] = {
      {"an equal integer", Value::integer(48), "48", Value::integer(48)},
      {"a whole real for a stored integer", Value::integer(48), "48.0", Value::integer(48)},
      {"an integer for a stored 32-bit real", single48, "48", single48},
      {"a real stays a real", single48, "64", Value(plist::Real{64.0, false})},
      {"a fraction for a stored integer", Value::integer(48), "48.5", Value(plist::Real{48.5, false})},
      {"another whole number for a stored integer", Value::integer(48), "6.4e1", Value::integer(64)},
      {"nothing stored, a whole number", std::nullopt, "48.0", Value::integer(48)},
      {"nothing stored, a fraction", std::nullopt, "0.25", Value(plist::Real{0.25, false})},
      {"nothing stored, a whole number too large for 64 bits", std::nullopt, "1e20",
       Value(plist::Real{1e20, false})},
      {"the largest unsigned integer", Value(plist::Integer::fromUnsigned(UINT64_MAX)),
       "18446744073709551615", Value(plist::Integer::fromUnsigned(UINT64_MAX))},
      {"a string for a stored string", Value("old"), "\"left\"", Value("left")},
      {"a boolean for a stored boolean", Value::boolean(false), "true", Value::boolean(true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    plist::Dictionary stored;
    if (c.stored) stored.set("x", *c.stored);
    std::string messages;
    std::optional<DockChange> change = testing::plannedLayout(
        fake.platform(), layoutOf(std::string(R"({"settings": {"x": )") + c.given + "}}"), stored, messages);
    ASSERT_TRUE(change.has_value());
    ASSERT_EQ(change->settings.size(), 1u);
    EXPECT_EQ(change->settings[0].first, "x");
    EXPECT_EQ(change->settings[0].second, c.set);
    if (c.set.asReal() != nullptr) {
      ASSERT_NE(change->settings[0].second->asReal(), nullptr);
      EXPECT_EQ(change->settings[0].second->asReal()->single, c.set.asReal()->single) << "the width changed";
    }
  }
}

TEST(PlanLayout, AnUnknownKeyKeepsItsStoredKind) {
  static const struct {
    const char* name;
    const char* key;
    Value stored;
    const char* given;
    const char* message;
  } cases[] = {
      {"a string over a number", "version", Value::integer(1), "\"big\"",
       "ravlin: apply: layout.json: settings \"version\": must be a number, as the stored value is\n"},
      {"a boolean over an integer", "x", Value::integer(1), "true",
       "ravlin: apply: layout.json: settings \"x\": must be a number, as the stored value is\n"},
      {"a number over a boolean", "x", Value::boolean(true), "1",
       "ravlin: apply: layout.json: settings \"x\": must be a boolean, as the stored value is\n"},
      {"a number over a string", "loc", Value("ja_JP"), "1",
       "ravlin: apply: layout.json: settings \"loc\": must be a string, as the stored value is\n"},
      {"anything over a date", "when", Value(plist::Date{0}), "\"now\"",
       "ravlin: apply: layout.json: settings \"when\": the stored value is no boolean, number or string\n"},
      // The table, not what is stored, decides a known key.
      {"a known key over another kind", "autohide", Value::integer(0), "true", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    plist::Dictionary stored;
    stored.set(c.key, c.stored);
    std::string messages;
    std::optional<DockChange> change = testing::plannedLayout(
        fake.platform(), layoutOf(std::string(R"({"settings": {")") + c.key + "\": " + c.given + "}}"),
        stored, messages);
    EXPECT_EQ(messages, c.message);
    EXPECT_EQ(change.has_value(), std::string(c.message).empty());
  }
}

// The point of apply: once the Dock matches, the same layout changes nothing.
TEST(PlanLayout, ASecondPlanOnTheResultChangesNothing) {
  World w;
  plist::Dictionary stored;
  stored.set(kApps, plist::Array{kEditor, kMail});
  stored.set("tilesize", Value(plist::Real{36.0, true}));
  const Layout layout = layoutOf(R"({
      "apps": ["/Applications/Mail.app", {"spacer": "small"}, {"path": "/Applications/New.app", "label": "N"},
               {"path": "/Applications/Gone.app", "optional": true}],
      "others": [{"path": "~/Downloads", "view": "grid", "display": "stack", "sort": "added"},
                 {"url": "https://intranet.example/", "label": "Intranet"}],
      "settings": {"autohide": true, "tilesize": 48, "largesize": 64.0}})");
  std::string messages;
  std::optional<DockChange> first = testing::plannedLayout(w.fake.platform(), layout, stored, messages);
  ASSERT_TRUE(first.has_value()) << messages;
  dropUnchanged(stored, *first);
  EXPECT_EQ(first->sections.size(), 2u);
  EXPECT_EQ(first->settings.size(), 3u);
  for (auto& [key, tiles] : first->sections) stored.set(key, std::move(tiles));
  for (auto& [key, value] : first->settings) stored.set(key, *std::move(value));

  std::optional<DockChange> second = testing::plannedLayout(w.fake.platform(), layout, stored, messages);
  ASSERT_TRUE(second.has_value()) << messages;
  dropUnchanged(stored, *second);
  EXPECT_TRUE(second->empty()) << describeChange(stored, *second);
  EXPECT_EQ(*stored.find("tilesize"), Value(plist::Real{48.0, false}));
}

// A key a letter or two from a known one is a typo unless it is stored
// already; null takes a stored key away. What is stored afterwards is the
// test: the change is applied as the engine writes it.
TEST(PlanLayout, ANearMissOfAKnownKeyIsRefusedAndNullRemovesAKey) {
  struct Case {
    const char* name;
    const char* key;
    std::optional<Value> stored;
    const char* given;
    const char* message;         // empty when the layout is taken
    std::optional<Value> after;  // under key, once the change is written
  };
  const Case cases[] = {
      {"one letter left out", "autohid", std::nullopt, "true",
       "ravlin: apply: layout.json: settings \"autohid\": not a known setting; did you mean \"autohide\"?\n",
       std::nullopt},
      {"one letter changed", "tilesise", std::nullopt, "40",
       "ravlin: apply: layout.json: settings \"tilesise\": not a known setting; did you mean \"tilesize\"?\n",
       std::nullopt},
      {"one letter too many", "largesizes", std::nullopt, "40",
       "ravlin: apply: layout.json: settings \"largesizes\": not a known setting; did you mean "
       "\"largesize\"?\n",
       std::nullopt},
      {"two neighbours swapped", "mineffcet", std::nullopt, "\"genie\"",
       "ravlin: apply: layout.json: settings \"mineffcet\": not a known setting; did you mean "
       "\"mineffect\"?\n",
       std::nullopt},
      {"a capital", "Orientation", std::nullopt, "\"left\"",
       "ravlin: apply: layout.json: settings \"Orientation\": not a known setting; did you mean "
       "\"orientation\"?\n",
       std::nullopt},
      {"two edits, a swap among them", "atuohid", std::nullopt, "true",
       "ravlin: apply: layout.json: settings \"atuohid\": not a known setting; did you mean \"autohide\"?\n",
       std::nullopt},
      {"near several keys: the table's first", "wvous-xx-corner", std::nullopt, "1",
       "ravlin: apply: layout.json: settings \"wvous-xx-corner\": not a known setting; did you mean "
       "\"wvous-tl-corner\"?\n",
       std::nullopt},
      {"nearer to the second key than the first", "wvous-br-cornr", std::nullopt, "1",
       "ravlin: apply: layout.json: settings \"wvous-br-cornr\": not a known setting; did you mean "
       "\"wvous-br-corner\"?\n",
       std::nullopt},
      {"a near miss given null", "autohid", std::nullopt, "null",
       "ravlin: apply: layout.json: settings \"autohid\": not a known setting; did you mean \"autohide\"?\n",
       std::nullopt},
      {"edits count letters, not bytes", "autohid\u00e9\u00e9", std::nullopt, "true",
       "ravlin: apply: layout.json: settings \"autohid\u00e9\u00e9\": not a known setting; did you mean "
       "\"autohide\"?\n",
       std::nullopt},
      {"three edits away", "atohd", std::nullopt, "true", "", Value::boolean(true)},
      {"a swap with a letter put between is three edits", "tiexlsize", std::nullopt, "40", "",
       Value::integer(40)},
      {"a near miss stored already", "autohid", Value::boolean(false), "true", "", Value::boolean(true)},
      {"a near miss stored keeps its kind", "autohid", Value::boolean(false), "1",
       "ravlin: apply: layout.json: settings \"autohid\": must be a boolean, as the stored value is\n",
       Value::boolean(false)},
      {"null for a stored known key", "tilesize", Value::integer(48), "null", "", std::nullopt},
      {"null for a stored key of any kind", "when", Value(plist::Date{0}), "null", "", std::nullopt},
      {"null for a key not stored", "tilesize", std::nullopt, "null", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    plist::Dictionary stored;
    stored.set("autohide", Value::boolean(true));
    if (c.stored) stored.set(c.key, *c.stored);
    const plist::Dictionary before = stored;
    std::string messages;
    std::optional<DockChange> change = testing::plannedLayout(
        fake.platform(), layoutOf(std::string(R"({"settings": {")") + c.key + "\": " + c.given + "}}"),
        stored, messages);
    EXPECT_EQ(messages, c.message);
    ASSERT_EQ(change.has_value(), std::string(c.message).empty());
    if (change) {
      dropUnchanged(stored, *change);
      // Nothing stored and nothing given: no change at all, not a removal.
      EXPECT_EQ(change->empty(), !c.stored && !c.after);
      for (auto& [key, value] : change->settings) {
        if (value) {
          stored.set(key, *std::move(value));
        } else {
          EXPECT_TRUE(stored.erase(key));
        }
      }
    }
    const plist::Value* after = stored.find(c.key);
    EXPECT_EQ(after != nullptr, c.after.has_value());
    if (after != nullptr && c.after) {
      EXPECT_EQ(*after, *c.after);
    }
    EXPECT_EQ(*stored.find("autohide"), Value::boolean(true));
    EXPECT_EQ(stored.size(), before.size() - (c.stored && !c.after ? 1 : 0) + (!c.stored && c.after ? 1 : 0));
  }
}

// A removed setting shows as the value it had, after the values set.
TEST(PlanLayout, ADryRunShowsARemovedSettingByItsOldValue) {
  FakePlatform fake;
  plist::Dictionary stored;
  stored.set("tilesize", Value::integer(48));
  stored.set("orientation", Value("left"));
  std::string messages;
  std::optional<DockChange> change = testing::plannedLayout(
      fake.platform(),
      layoutOf(R"({"settings": {"tilesize": null, "orientation": "bottom", "largesize": null}})"), stored,
      messages);
  ASSERT_TRUE(change.has_value()) << messages;
  dropUnchanged(stored, *change);
  EXPECT_EQ(describeChange(stored, *change),
            "+ settings\torientation\t\"bottom\"\n"
            "- settings\ttilesize\t48\n"
            "- settings\torientation\t\"left\"\n");
}

}  // namespace
}  // namespace ravlin
