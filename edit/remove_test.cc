#include "edit/remove.h"

#include "dock/constants.h"
#include "tests/support/fake_platform.h"
#include "tests/support/planned_change.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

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

constexpr ItemOptions kRegex = kRegexOption;
constexpr ItemOptions kBundle = kBundleIdentifierOption;

// The tables below name these tiles by position, so a tile added anywhere but at the end shifts
// the expected numbers. Tile 2 has no bundle identifier of its own, tile 5 has one but no
// file-data, and tile 6 has one that is an integer instead of a string.
plist::Array baseApps() {
  return {
      spacerTile(),                                                         // 0
      appTile("Editor", "/Applications/Editor.app", "com.example.editor"),  // 1
      appTile("editor", "/Applications/editor-lite.app"),                   // 2, bundle looked up
      appTile("Mail", "/Applications/Mail.app", "com.example.mail"),        // 3
      tile("file-tile", dict({{"file-label", "Terminal"},                   // 4, plain path
                              {"file-data", dict({{"_CFURLString", "/Applications/Utilities/Terminal.app"},
                                                  {"_CFURLStringType", Value::integer(0)}})}})),
      tile("file-tile", dict({{"file-label", "Ghost"}, {"bundle-identifier", "com.example.editor"}})),  // 5
      tile("file-tile", dict({{"file-label", "Wrong"},                                                  // 6
                              {"bundle-identifier", Value::integer(3)},
                              {"file-data", testing::urlData("/Applications/Wrong.app", true)}})),
  };
}

// Positions count here as in baseApps(). Tiles 5 and 6 have an empty label and an integer label,
// so a search by name has nothing to match in them.
plist::Array baseOthers() {
  // Holds values of many plist types, among them an unsigned number beyond the signed 32-bit
  // range, a real, data, a date and a nested array. The tests compare whole tiles, so a value
  // changed while the section is written back makes them fail.
  plist::Dictionary downloads =
      dict({{"GUID", Value(plist::Integer::fromUnsigned(4294967295u))},
            {"tile-data", dict({{"file-label", "Downloads"},
                                {"file-data", testing::urlData("/Users/u/Downloads", true)},
                                {"preferreditemsize", Value(plist::Real{-1, true})},
                                {"showas", Value::integer(1)},
                                {"book", Value(plist::Data{{0x62, 0x6f, 0x6f, 0x6b}})},
                                {"added", Value(plist::Date{7.25})},
                                {"nested", plist::Array{Value::boolean(false)}}})},
            {"tile-type", "directory-tile"}});
  // Has the label and the bundle identifier of the Editor application: a search by name takes both
  // tiles, while one by bundle identifier has to leave this one alone.
  plist::Dictionary folder = dict({{"file-label", "Editor"},
                                   {"file-data", testing::urlData("/Users/u/Documents/Editor", true)},
                                   {"bundle-identifier", "com.example.editor"}});
  return {
      tile("directory-tile", folder),                             // 0
      Value(downloads),                                           // 1
      dict({{"tile-type", "small-spacer-tile"}}),                 // 2
      fileTile("report", "/Applications/report.pdf"),             // 3
      fileTile("/Applications/odd", "/Users/u/odd"),              // 4
      fileTile("", "/Users/u/unlabelled"),                        // 5
      tile("file-tile", dict({{"file-label", Value::integer(1)},  // 6
                              {"file-data", testing::urlData("/Users/u/numbered")}})),
  };
}

// Copies the tiles in the order the positions are given, so list them ascending. A position past
// the end throws from at() instead of quietly shortening the expected section.
plist::Array keep(const plist::Array& tiles, const std::vector<std::size_t>& positions) {
  plist::Array kept;
  for (std::size_t p : positions) kept.push_back(tiles.at(p));
  return kept;
}

// remove's edit as the first release makes it, under the lock.
bool removeAt(const Platform& platform, const std::string& item, ItemOptions options) {
  return testing::editAndTell(platform, removeEditSettings(false), removePlanner(platform, item, options));
}

// A Dock with both sections, in the likeness of real ones.
struct StoredDock {
  StoredDock() {
    plist::Dictionary& dock = fake.preferences.stored["com.apple.dock"];
    dock.set("persistent-apps", baseApps());
    dock.set("persistent-others", baseOthers());
    // A key outside the two sections, there to show that a remove leaves it as it was.
    dock.set("tilesize", Value(plist::Real{48, true}));
    // Supplies the identifier that tile 2 of baseApps() lacks, so "com.example.lite" can find it.
    fake.bundles.bundles["/Applications/editor-lite.app"] =
        dict({{"CFBundleIdentifier", "com.example.lite"}});
    // Tile 6 already holds an identifier, though of the wrong type, and that keeps this one from
    // being looked up: searching for "com.example.wrong" removes nothing.
    fake.bundles.bundles["/Applications/Wrong.app"] = dict({{"CFBundleIdentifier", "com.example.wrong"}});
  }
  // Looks the key up anew on each call, so a test that calls it after the remove sees the result.
  // The callers dereference the pointer at once, so the key must be stored.
  const Value* stored(const char* key) { return fake.preferences.stored["com.apple.dock"].find(key); }

  testing::FakePlatform fake;
};

TEST(Remove, RemovesEveryMatchingTileByMode) {
  const std::vector<std::size_t> allApps = {0, 1, 2, 3, 4, 5, 6};
  const std::vector<std::size_t> allOthers = {0, 1, 2, 3, 4, 5, 6};
  const struct {
    const char* name;
    const char* item;
    ItemOptions options;
    std::vector<std::size_t> appsKept;
    std::vector<std::size_t> othersKept;
  } cases[] = {
      {"path", "/Applications/Editor.app", {}, {0, 2, 3, 4, 5, 6}, allOthers},
      {"path in another case with a slash", "/applications/EDITOR.app/", {}, {0, 2, 3, 4, 5, 6}, allOthers},
      {"path in the other section", "/Users/u/Downloads/", {}, allApps, {0, 2, 3, 4, 5, 6}},
      {"plain stored path", "/Applications/Utilities/Terminal.app", {}, {0, 1, 2, 3, 5, 6}, allOthers},
      {"two slashes are not bridged", "/Applications/Editor.app//", {}, allApps, allOthers},
      {"name in both sections", "Editor", {}, {0, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {"name is case-sensitive", "editor", {}, {0, 1, 3, 4, 5, 6}, allOthers},
      {"name of a tile without file-data", "Ghost", {}, {0, 1, 2, 3, 4, 6}, allOthers},
      {"name matching nothing", "Nothing", {}, allApps, allOthers},
      {"empty argument takes the name mode", "", {}, allApps, allOthers},
      {"own bundle identifier, apps only", "com.example.editor", kBundle, {0, 2, 3, 4, 5, 6}, allOthers},
      {"bundle identifier of the bundle at the path",
       "com.example.lite",
       kBundle,
       {0, 1, 3, 4, 5, 6},
       allOthers},
      {"identifier of the wrong kind takes no part", "com.example.wrong", kBundle, allApps, allOthers},
      {"bundle mode with a leading slash", "/Applications/Editor.app", kBundle, allApps, allOthers},
      {"bundle identifiers compare exactly", "com.example.Editor", kBundle, allApps, allOthers},
      {"regex on labels", "Edit", kRegex, {0, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {"regex on paths", "/Applications/", kRegex, {0, 5}, {0, 1, 2, 4, 5, 6}},
      {"regex path without the folder's slash", "/Editor\\.app$", kRegex, {0, 2, 3, 4, 5, 6}, allOthers},
      {"anchored regex is a name", "^/Applications/", kRegex, allApps, {0, 1, 2, 3, 5, 6}},
      {"regex matching the empty string", ".*", kRegex, {0}, {2, 5, 6}},
      {"regex that does not compile", "(", kRegex, allApps, allOthers},
      {"regex on bundle identifiers",
       "^com\\.example\\.(editor|lite)$",
       kBundle | kRegex,
       {0, 3, 4, 5, 6},
       allOthers},
      {"regex is case-sensitive", "EDIT", kRegex, allApps, allOthers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoredDock t;
    EXPECT_TRUE(removeAt(t.fake.platform(), std::string(c.item), c.options));
    EXPECT_EQ(t.fake.terminal.err, "");
    EXPECT_EQ(*t.stored("persistent-apps"), Value(keep(baseApps(), c.appsKept)));
    EXPECT_EQ(*t.stored("persistent-others"), Value(keep(baseOthers(), c.othersKept)));
    EXPECT_EQ(*t.stored("tilesize"), Value(plist::Real{48, true}));
    std::vector<std::string> calls = {"copy *", "set persistent-apps", "set persistent-others", "sync"};
    if (hasAny(c.options, kBundle)) calls = {"copy *", "set persistent-apps", "sync"};
    EXPECT_EQ(t.fake.preferences.calls, calls);
  }
}

TEST(Remove, DropsCollectedPositionsAndKeepsTheOrder) {
  StoredDock t;
  testing::FakePlatform& fake = t.fake;
  plist::Array apps = {spacerTile(), fileTile("Target", "/a"), fileTile("Other", "/b"),
                       fileTile("Target", "/c")};
  fake.preferences.stored["com.apple.dock"].set("persistent-apps", apps);
  EXPECT_TRUE(removeAt(fake.platform(), std::string("Target"), {}));
  EXPECT_EQ(*t.stored("persistent-apps"), Value(keep(apps, {0, 2})));
}

TEST(Remove, SectionsThatAreMissingAreNeitherSearchedNorWritten) {
  static const struct {
    const char* name;
    std::optional<Value> apps;
    std::optional<Value> others;
    std::vector<std::string> calls;
  } cases[] = {
      {"no section stored", std::nullopt, std::nullopt, {"copy *", "sync"}},
      {"only others",
       std::nullopt,
       Value(plist::Array{fileTile("Editor", "/x")}),
       {"copy *", "set persistent-others", "sync"}},
      {"apps not an array",
       Value("Editor"),
       Value(plist::Array{}),
       {"copy *", "set persistent-others", "sync"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    plist::Dictionary& dock = fake.preferences.stored["com.apple.dock"];
    if (c.apps) dock.set("persistent-apps", *c.apps);
    if (c.others) dock.set("persistent-others", *c.others);
    EXPECT_TRUE(removeAt(fake.platform(), std::string("Editor"), {}));
    EXPECT_EQ(fake.preferences.calls, c.calls);
    EXPECT_EQ(fake.terminal.err, "");
    const plist::Dictionary& after = fake.preferences.stored["com.apple.dock"];
    if (c.apps) {
      EXPECT_EQ(*after.find("persistent-apps"), *c.apps);
    }
    if (c.others) {
      EXPECT_EQ(*after.find("persistent-others"), Value(plist::Array{}));
    }
  }
}

// A pattern that backtracks without end is stopped by ICU; the remove then
// ends before anything is written.
TEST(Remove, ASearchFailingInsideICUEndsTheRemoveBeforeAnyWrite) {
  StoredDock t;
  testing::FakePlatform& fake = t.fake;
  plist::Array others = baseOthers();
  others.push_back(fileTile(std::string(40, 'a') + "b", "/Users/u/runaway"));
  fake.preferences.stored["com.apple.dock"].set("persistent-others", others);
  EXPECT_FALSE(removeAt(fake.platform(), std::string("(a|aa)+$"), kRegex));
  EXPECT_EQ(fake.terminal.err, "ravlin: remove: regular expression search failed\n");
  EXPECT_EQ(fake.preferences.calls, (std::vector<std::string>{"copy *"}));
  EXPECT_EQ(*t.stored("persistent-apps"), Value(baseApps()));
}

TEST(Remove, AFailedSaveIsReported) {
  StoredDock t;
  testing::FakePlatform& fake = t.fake;
  fake.preferences.failSynchronize = true;
  EXPECT_FALSE(removeAt(fake.platform(), std::string("Editor"), {}));
  EXPECT_EQ(fake.terminal.err, "ravlin: unable to write the Dock preferences\n");
  EXPECT_EQ(*t.stored("persistent-apps"), Value(baseApps()));
}

// -kind, -section and -at: the links and spacers that no argument reached,
// removed through the first release's flow.
TEST(Remove, TheSelectionOptionsReachEveryTile) {
  static const std::optional<std::string> kNone;
  const plist::Value intranet =
      tile("url-tile", dict({{"label", "Intranet"},
                             {"url", dict({{"_CFURLString", "https://intranet.example/"},
                                           {"_CFURLStringType", Value::integer(15)}})}}));
  static const struct {
    const char* name;
    std::optional<std::string> item;
    SelectionScope scope;
    std::vector<std::size_t> keptApps;    // positions of baseApps() kept
    std::vector<std::size_t> keptOthers;  // of baseOthers() and the link, at 7
  } cases[] = {
      {"a link by label", "Intranet", {"url", {}, {}}, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}},
      {"a link by URL",
       "https://intranet.example/",
       {"url", {}, {}},
       {0, 1, 2, 3, 4, 5, 6},
       {0, 1, 2, 3, 4, 5, 6}},
      {"every normal spacer", kNone, {"spacer", {}, {}}, {1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"a small spacer without tile data",
       kNone,
       {"small-spacer", {}, {}},
       {0, 1, 2, 3, 4, 5, 6},
       {0, 1, 3, 4, 5, 6, 7}},
      {"one position", kNone, {{}, "persistent-others", 8}, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}},
      {"a label in one section",
       "Editor",
       {{}, "persistent-others", {}},
       {0, 1, 2, 3, 4, 5, 6},
       {1, 2, 3, 4, 5, 6, 7}},
      {"nothing matched", "Nothing", {"any", {}, {}}, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoredDock t;
    plist::Array others = baseOthers();
    others.push_back(intranet);
    t.fake.preferences.stored["com.apple.dock"].set("persistent-others", others);
    const DockChangeOutcome outcome = runDockChange(t.fake.platform(), removeEditSettings(true),
                                                    removePlanner(t.fake.platform(), c.item, {}, c.scope));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.told, "");
    EXPECT_EQ(*t.stored("persistent-apps"), Value(keep(baseApps(), c.keptApps)));
    EXPECT_EQ(*t.stored("persistent-others"), Value(keep(others, c.keptOthers)));
  }
}

}  // namespace
}  // namespace ravlin
