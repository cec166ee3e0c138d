#include "edit/add.h"

#include "dock/constants.h"
#include "tests/support/fake_platform.h"
#include "tests/support/planned_change.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravlin {
namespace {

using plist::Value;
using testing::appTile;
using testing::dict;
using testing::fileTile;
using testing::spacerTile;

// The expected alias record is simply the bytes of the path, which ties each alias to the item it
// was made for.
plist::Data aliasOf(const std::string& path) {
  return plist::Data{std::vector<std::uint8_t>(path.begin(), path.end())};
}

// A tile that stores its item's plain path, as older Docks read it.
plist::Value plainTile(const std::string& label, const std::string& path) {
  // The path goes in verbatim with string type 0, so a trailing slash given by a case reaches the
  // path comparison. That is how the tests store a tile that differs from the new path by the
  // slash alone.
  return testing::tile(
      "file-tile",
      dict({{"file-label", label},
            {"file-data", dict({{"_CFURLString", path}, {"_CFURLStringType", Value::integer(0)}})}}));
}

// The spacer comes first and names no item, so the walk has to pass over it and still keep it in
// the section.
plist::Array baseApps() {
  return {spacerTile(), appTile("Editor", "/Applications/Editor.app", "com.example.editor"),
          appTile("Mail", "/Applications/Mail.app", "com.example.mail")};
}

// The last tile has no tile-data at all. Code that reads the last tile of this section as an item
// must first be sure that an add has put one there.
plist::Array baseOthers() {
  return {fileTile("Documents", "/Users/u/Documents", true), dict({{"tile-type", "spacer-tile"}})};
}

// add's edit as the first release makes it, under the lock, in the section
// the item's extension picks.
bool addAt(const Platform& platform, const std::string& path, ItemOptions options,
           const AddChoices& choices = AddChoices{}) {
  return testing::editAndTell(platform, addEditSettings(false),
                              addPlanner(platform, sectionForItem(path), path, options, choices));
}

// A Dock, the items it may be given and the bundles among them.
struct World {
  World() {
    plist::Dictionary& dock = fake.preferences.stored["com.apple.dock"];
    dock.set("persistent-apps", baseApps());
    dock.set("persistent-others", baseOthers());
    // Each item is given as folder or not, modification date, and whether a reference to it can be
    // had. The fractions and signs matter: the expected tiles hold 10 for 10.7, -1 for -1.5 and 0
    // for -0.9, so dates are cut toward zero and not rounded down.
    auto& items = fake.files.items;
    items["/"] = {true, 3.0, true};
    items["/Applications"] = {true, -1.5, true};
    items["/Applications/New.app"] = {true, 10.7, true};
    items["/Applications/Plain.app"] = {true, 20.0, true};
    items["/Applications/Editor.app"] = {true, 30.0, true};
    items["/Users/u"] = {true, 50.9, true};
    items["/Users/u/notes.txt"] = {false, 100.2, true};
    items["/Users/u/My File.txt"] = {false, 7.0, true};
    items["/Users/u/Projects"] = {true, -0.9, true};
    items["/Users/u/Unreadable"] = {false, 1.0, false};
    // This date does not fit in a 64-bit integer, so it cannot be converted like the others; the
    // tile for this item is expected to carry no dates.
    items["/Users/u/Far future"] = {false, 1e300, true};
    fake.bundles.bundles["/Applications/New.app"] =
        dict({{"CFBundleIdentifier", "com.example.new"}, {"NSDockTilePlugIn", "NewDockTile.docktileplugin"}});
    // This bundle has no identifier, so it serves as the application that cannot have duplicates.
    fake.bundles.bundles["/Applications/Plain.app"] = dict({{"NSDockTilePlugIn", ""}});
  }

  const plist::Array& section(const char* key) {
    return *fake.preferences.stored["com.apple.dock"].find(key)->asArray();
  }
  void setSection(const char* key, plist::Array tiles) {
    fake.preferences.stored["com.apple.dock"].set(key, std::move(tiles));
  }
  void setDockVersion(Value version) {
    fake.bundles.bundles["/System/Library/CoreServices/Dock.app"] =
        dict({{"CFBundleShortVersionString", std::move(version)}});
  }
  bool add(const std::string& path, ItemOptions options = {}) {
    return addAt(fake.platform(), path, options);
  }
  bool nothingWritten() const {
    for (const auto& call : fake.preferences.calls) {
      if (call.rfind("set ", 0) == 0 || call == "sync") return false;
    }
    return true;
  }

  testing::FakePlatform fake;
};

TEST(Add, ChoosesTheSectionByExtensionAlone) {
  static const struct {
    const char* path;
    const char* section;
  } cases[] = {
      {"/Applications/Editor.APP", "persistent-apps"},
      {"/Applications/Missing.app", "persistent-apps"},
      {"/Applications/Editor.app/", "persistent-apps"},
      {"/Users/u/notes.txt", "persistent-others"},
      {"/Users/u/Stuff.application", "persistent-others"},
      {"/Users/u/app", "persistent-others"},
      {"/Users/u/.app", "persistent-others"},
      {"/Users/u/Projects", "persistent-others"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    testing::FakePlatform fake;  // no sections stored: the message names the one chosen
    EXPECT_FALSE(addAt(fake.platform(), c.path, {}));
    EXPECT_EQ(fake.terminal.err, std::string("ravlin: missing section \"") + c.section + "\"\n");
    EXPECT_EQ(fake.preferences.calls, std::vector<std::string>{"copy *"});
  }
}

TEST(Add, BuildsEveryKeyOfTheNewTile) {
  const struct {
    const char* name;
    const char* path;
    ItemOptions options;
    const char* section;
    std::vector<std::string> failCatalog;
    Value tile;
  } cases[] = {
      {"application with identifier and plug-in",
       "/Applications/New.app",
       {},
       "persistent-apps",
       {},
       dict({{"tile-data",
              dict({{"file-label", "New"},
                    {"dock-extra", Value::boolean(true)},
                    {"bundle-identifier", "com.example.new"},
                    {"file-mod-date", Value::integer(10)},
                    {"parent-mod-date", Value::integer(-1)},
                    {"file-type", Value::integer(41)},
                    {"file-data", dict({{"_CFURLString", "file:///Applications/New.app/"},
                                        {"_CFURLStringType", Value::integer(15)},
                                        {"_CFURLAliasData", aliasOf("/Applications/New.app")}})}})},
             {"tile-type", "file-tile"}})},
      {"application with an empty plug-in and no identifier",
       "/Applications/Plain.app",
       kNoDuplicateOption,
       "persistent-apps",
       {},
       dict({{"tile-data",
              dict({{"file-label", "Plain"},
                    {"file-mod-date", Value::integer(20)},
                    {"parent-mod-date", Value::integer(-1)},
                    {"file-type", Value::integer(41)},
                    {"file-data", dict({{"_CFURLString", "file:///Applications/Plain.app/"},
                                        {"_CFURLStringType", Value::integer(15)},
                                        {"_CFURLAliasData", aliasOf("/Applications/Plain.app")}})}})},
             {"tile-type", "file-tile"}})},
      {"document",
       "/Users/u/notes.txt",
       kRegexOption,
       "persistent-others",
       {},
       dict({{"tile-data", dict({{"file-label", "notes"},
                                 {"file-mod-date", Value::integer(100)},
                                 {"parent-mod-date", Value::integer(50)},
                                 {"file-data", dict({{"_CFURLString", "file:///Users/u/notes.txt"},
                                                     {"_CFURLStringType", Value::integer(15)},
                                                     {"_CFURLAliasData", aliasOf("/Users/u/notes.txt")}})}})},
             {"tile-type", "file-tile"}})},
      {"folder",
       "/Users/u/Projects",
       {},
       "persistent-others",
       {},
       dict({{"tile-data", dict({{"file-label", "Projects"},
                                 {"file-mod-date", Value::integer(0)},
                                 {"parent-mod-date", Value::integer(50)},
                                 {"file-data", dict({{"_CFURLString", "file:///Users/u/Projects/"},
                                                     {"_CFURLStringType", Value::integer(15)},
                                                     {"_CFURLAliasData", aliasOf("/Users/u/Projects")}})}})},
             {"tile-type", "directory-tile"}})},
      {"the root folder has no holding folder",
       "/",
       {},
       "persistent-others",
       {},
       dict({{"tile-data", dict({{"file-label", "/"},
                                 {"file-mod-date", Value::integer(3)},
                                 {"file-data", dict({{"_CFURLString", "file:///"},
                                                     {"_CFURLStringType", Value::integer(15)},
                                                     {"_CFURLAliasData", aliasOf("/")}})}})},
             {"tile-type", "directory-tile"}})},
      {"item without a reference: no dates, no alias",
       "/Users/u/Unreadable",
       {},
       "persistent-others",
       {},
       dict({{"tile-data", dict({{"file-label", "Unreadable"},
                                 {"file-data", dict({{"_CFURLString", "file:///Users/u/Unreadable"},
                                                     {"_CFURLStringType", Value::integer(15)}})}})},
             {"tile-type", "file-tile"}})},
      {"item's date unreadable: neither date",
       "/Users/u/notes.txt",
       {},
       "persistent-others",
       {"/Users/u/notes.txt"},
       dict({{"tile-data", dict({{"file-label", "notes"},
                                 {"file-data", dict({{"_CFURLString", "file:///Users/u/notes.txt"},
                                                     {"_CFURLStringType", Value::integer(15)},
                                                     {"_CFURLAliasData", aliasOf("/Users/u/notes.txt")}})}})},
             {"tile-type", "file-tile"}})},
      {"item's date beyond range: neither date",
       "/Users/u/Far future",
       {},
       "persistent-others",
       {},
       dict(
           {{"tile-data", dict({{"file-label", "Far future"},
                                {"file-data", dict({{"_CFURLString", "file:///Users/u/Far%20future"},
                                                    {"_CFURLStringType", Value::integer(15)},
                                                    {"_CFURLAliasData", aliasOf("/Users/u/Far future")}})}})},
            {"tile-type", "file-tile"}})},
      {"holding folder's date unreadable: the item's only",
       "/Applications/New.app",
       {},
       "persistent-apps",
       {"/Applications"},
       dict({{"tile-data",
              dict({{"file-label", "New"},
                    {"dock-extra", Value::boolean(true)},
                    {"bundle-identifier", "com.example.new"},
                    {"file-mod-date", Value::integer(10)},
                    {"file-type", Value::integer(41)},
                    {"file-data", dict({{"_CFURLString", "file:///Applications/New.app/"},
                                        {"_CFURLStringType", Value::integer(15)},
                                        {"_CFURLAliasData", aliasOf("/Applications/New.app")}})}})},
             {"tile-type", "file-tile"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    for (const auto& path : c.failCatalog) w.fake.files.failCatalogInfo.insert(path);
    plist::Array before = w.section(c.section);
    EXPECT_TRUE(w.add(c.path, c.options));
    EXPECT_EQ(w.fake.terminal.err, "");
    plist::Array expected = before;
    expected.push_back(c.tile);
    EXPECT_EQ(w.section(c.section), expected);
    EXPECT_EQ(w.fake.preferences.synchronizations, 1);
  }
}

// Versions up to 1.7.5 get the plain path with string type 0, and 1.8 and later get an escaped
// file URL with type 15. The case "1.10" guards the comparison: read as a decimal or as text it
// would sort before 1.8, yet it counts as later because its parts are compared as numbers.
TEST(Add, StoresTheLocationInTheFormTheDocksVersionReads) {
  static const struct {
    const char* name;
    // When empty, no version is set for the Dock. This and a version that is not a string give the
    // URL form, the same as a recent Dock.
    std::optional<Value> version;
    bool plainPath;
  } cases[] = {
      {"1.7.5", Value("1.7.5"), true},
      {"1.7", Value("1.7"), true},
      {"1.8", Value("1.8"), false},
      {"1.10", Value("1.10"), false},
      {"1.8.1", Value("1.8.1"), false},
      {"no version", std::nullopt, false},
      {"version of the wrong kind", Value::integer(1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    if (c.version) w.setDockVersion(*c.version);
    // The test must stop here if the add fails: the last tile would then still be the spacer
    // without tile-data, and the unchecked lookups below would follow a null pointer.
    ASSERT_TRUE(w.add("/Users/u/My File.txt"));
    const plist::Dictionary& fileData = *w.section("persistent-others")
                                             .back()
                                             .asDictionary()
                                             ->find("tile-data")
                                             ->asDictionary()
                                             ->find("file-data")
                                             ->asDictionary();
    EXPECT_EQ(*fileData.find("_CFURLString"),
              Value(c.plainPath ? "/Users/u/My File.txt" : "file:///Users/u/My%20File.txt"));
    EXPECT_EQ(*fileData.find("_CFURLStringType"), Value::integer(c.plainPath ? 0 : 15));
  }
}

TEST(Add, ReplacesTwinsAndDuplicatesButNeverTheSamePath) {
  const struct {
    const char* name;
    plist::Array apps;
    const char* path;
    ItemOptions options;
    bool written;
    std::vector<std::size_t> kept;  // positions of apps that stay before the new tile
  } cases[] = {
      {"same path", baseApps(), "/Applications/Editor.app", {}, false, {}},
      {"same path in another case", baseApps(), "/APPLICATIONS/editor.APP", kNoDuplicateOption, false, {}},
      {"same path after a twin was marked",
       {plainTile("New", "/Applications/New.app/"), fileTile("New", "/applications/new.app")},
       "/Applications/New.app",
       {},
       false,
       {}},
      {"same path of an item that is gone",
       {fileTile("Gone", "/Applications/Gone.app")},
       "/Applications/gone.app",
       {},
       false,
       {}},
      {"tile with a trailing slash",
       {spacerTile(), plainTile("New", "/Applications/New.app/"),
        appTile("Editor", "/Applications/Editor.app")},
       "/Applications/New.app",
       {},
       true,
       {0, 2}},
      {"new path with a trailing slash",
       {appTile("Mail", "/Applications/Mail.app"), fileTile("Plain", "/Applications/Plain.app")},
       "/Applications/Plain.app/",
       {},
       true,
       {0}},
      {"no-duplicate drops every tile of the same application",
       {appTile("New", "/Volumes/Old/New.app"), spacerTile(), appTile("Editor", "/Applications/Editor.app"),
        appTile("New copy", "/Users/u/New copy.app")},
       "/Applications/New.app",
       kNoDuplicateOption,
       true,
       {1, 2}},
      {"duplicates stay without no-duplicate",
       {appTile("New", "/Volumes/Old/New.app"), appTile("New copy", "/Users/u/New copy.app")},
       "/Applications/New.app",
       {},
       true,
       {0, 1}},
      {"a tile's own identifier is not consulted",
       {appTile("Other", "/Applications/Other.app", "com.example.new")},
       "/Applications/New.app",
       kNoDuplicateOption,
       true,
       {0}},
      {"an item without an identifier has no duplicates",
       {appTile("Nameless", "/Volumes/Old/Nameless.app")},
       "/Applications/Plain.app",
       kNoDuplicateOption,
       true,
       {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.fake.bundles.bundles["/Volumes/Old/New.app"] = dict({{"CFBundleIdentifier", "com.example.new"}});
    w.fake.bundles.bundles["/Users/u/New copy.app"] = dict({{"CFBundleIdentifier", "com.example.new"}});
    w.fake.bundles.bundles["/Applications/Other.app"] = dict({{"CFBundleIdentifier", "com.example.other"}});
    w.fake.files.items["/Applications/Plain.app/"] = w.fake.files.items["/Applications/Plain.app"];
    w.setSection("persistent-apps", c.apps);
    EXPECT_TRUE(w.add(c.path, c.options));
    EXPECT_EQ(w.fake.terminal.err, "");
    if (!c.written) {
      EXPECT_TRUE(w.nothingWritten());
      EXPECT_EQ(w.section("persistent-apps"), c.apps);
      continue;
    }
    const plist::Array& after = w.section("persistent-apps");
    ASSERT_EQ(after.size(), c.kept.size() + 1);
    for (std::size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(after[i], c.apps[c.kept[i]]) << i;
    EXPECT_EQ(*after.back().asDictionary()->find("tile-data")->asDictionary()->find("file-label"),
              Value(c.path == std::string("/Applications/New.app") ? "New" : "Plain"));
  }
}

// Only applications have duplicates, and only a plug-in named by a string
// makes "dock-extra".
TEST(Add, LooksAtBundlesOnlyForApplications) {
  World w;
  // Both documents get the same identifier, so the stored one would be dropped if the others were
  // also compared by bundle.
  w.fake.bundles.bundles["/Users/u/notes.txt"] = dict({{"CFBundleIdentifier", "com.example.notes"}});
  w.fake.bundles.bundles["/Users/u/My File.txt"] = dict({{"CFBundleIdentifier", "com.example.notes"}});
  const plist::Array others = {fileTile("My File", "/Users/u/My File.txt")};
  w.setSection("persistent-others", others);
  EXPECT_TRUE(w.add("/Users/u/notes.txt", kNoDuplicateOption));
  const plist::Array& after = w.section("persistent-others");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], others[0]);
  const plist::Dictionary& added = *after[1].asDictionary()->find("tile-data")->asDictionary();
  // The identifier is present in the bundle of notes.txt, yet it must not be copied into a
  // document's tile.
  EXPECT_EQ(added.find("bundle-identifier"), nullptr);

  static const struct {
    const char* name;
    Value plugIn;
  } plugIns[] = {{"a number", Value::integer(1)},
                 {"a true boolean", Value::boolean(true)},
                 {"a list", Value(plist::Array{"Tile.docktileplugin"})}};
  for (const auto& c : plugIns) {
    SCOPED_TRACE(c.name);
    World app;
    app.fake.bundles.bundles["/Applications/Editor.app"] = dict({{"NSDockTilePlugIn", c.plugIn}});
    // The section is emptied because it already holds Editor.app; the add would otherwise end
    // without making a tile, and dock-extra would never be put to the test.
    app.setSection("persistent-apps", {});
    EXPECT_TRUE(app.add("/Applications/Editor.app"));
    const plist::Array& apps = app.section("persistent-apps");
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].asDictionary()->find("tile-data")->asDictionary()->find("dock-extra"), nullptr);
  }
}

// Both kinds of failure are found while planning, before a write, so the stored Dock must be the
// same afterwards. In the twin case, "/Users/u/Documents/" matches the stored folder apart from
// the slash and marks it for replacement, but the item itself is not among the files. Making the
// new tile then fails, and the old tile must survive.
TEST(Add, FailsWithoutWritingWhenTheItemOrTheSectionIsMissing) {
  // The states the others section can be in. A value that is not an array gives the same message
  // as a section that is absent.
  enum class Others { kStored, kMissing, kNotAnArray };
  static const struct {
    const char* name;
    const char* path;
    Others others;
    const char* err;
  } cases[] = {
      {"missing item", "/Users/u/gone.txt", Others::kStored,
       "/Users/u/gone.txt: No such file or directory\n"},
      {"missing item with a stored twin", "/Users/u/Documents/", Others::kStored,
       "/Users/u/Documents/: No such file or directory\n"},
      {"missing section", "/Users/u/notes.txt", Others::kMissing,
       "ravlin: missing section \"persistent-others\"\n"},
      {"section of the wrong kind", "/Users/u/notes.txt", Others::kNotAnArray,
       "ravlin: missing section \"persistent-others\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    if (c.others == Others::kMissing) w.fake.preferences.stored["com.apple.dock"].erase("persistent-others");
    if (c.others == Others::kNotAnArray) {
      w.fake.preferences.stored["com.apple.dock"].set("persistent-others", dict({{"file-label", "x"}}));
    }
    // A copy of the whole Dock, so that damage to the applications section would be seen too.
    plist::Dictionary before = w.fake.preferences.stored["com.apple.dock"];
    EXPECT_FALSE(w.add(c.path));
    EXPECT_EQ(w.fake.terminal.err, c.err);
    EXPECT_TRUE(w.nothingWritten());
    EXPECT_EQ(w.fake.preferences.stored["com.apple.dock"], before);
  }
}

// Failing to make an alias is not fatal: the message is printed, but add still succeeds and stores
// the tile. The location and the item's date must remain, unlike for an item without a reference,
// which loses its dates as well.
TEST(Add, WritesTheTileWithoutAliasWhenTheAliasCannotBeMade) {
  World w;
  w.fake.files.failAlias = true;
  EXPECT_TRUE(w.add("/Users/u/notes.txt"));
  EXPECT_EQ(w.fake.terminal.err, "ravlin: memory too low to run operation\n");
  const plist::Dictionary& tileData =
      *w.section("persistent-others").back().asDictionary()->find("tile-data")->asDictionary();
  const plist::Dictionary& fileData = *tileData.find("file-data")->asDictionary();
  EXPECT_EQ(fileData.find("_CFURLAliasData"), nullptr);
  EXPECT_NE(fileData.find("_CFURLString"), nullptr);
  EXPECT_NE(tileData.find("file-mod-date"), nullptr);
}

// The tile has been planned by the time the save fails, so this checks the end state: add returns
// false, and the section reads as it did before, without the new tile.
TEST(Add, AFailedSaveIsReported) {
  World w;
  w.fake.preferences.failSynchronize = true;
  EXPECT_FALSE(w.add("/Applications/New.app"));
  EXPECT_EQ(w.fake.terminal.err, "ravlin: unable to write the Dock preferences\n");
  EXPECT_EQ(w.section("persistent-apps"), baseApps());
}

// The text must be a valid position such as "end", "2" or "after:Editor", since the parsed result
// is used unchecked. The tile options keep their defaults.
AddChoices placedAt(const char* position) {
  AddChoices choices;
  choices.position = *parsePosition(position);
  return choices;
}

// The tile must have tile-data, so a bare spacer cannot be passed. The reference lives only as
// long as the tile it is taken from.
const plist::Dictionary& tileDataOf(const Value& tile) {
  return *tile.asDictionary()->find("tile-data")->asDictionary();
}

TEST(Add, PlacesTheNewTileAfterTheTilesItReplacesAreDropped) {
  static const struct {
    const char* position;
    std::vector<std::string> labels;  // "New" is the new tile; "Twin" the one it replaces
  } cases[] = {
      {"end", {"_", "Editor", "Mail", "New"}},         {"beginning", {"New", "_", "Editor", "Mail"}},
      {"2", {"_", "New", "Editor", "Mail"}},           {"3", {"_", "Editor", "New", "Mail"}},
      {"4", {"_", "Editor", "Mail", "New"}},           {"after:Editor", {"_", "Editor", "New", "Mail"}},
      {"before:Mail", {"_", "Editor", "New", "Mail"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    World w;
    w.setSection("persistent-apps",
                 {spacerTile(), plainTile("Twin", "/Applications/New.app/"),
                  appTile("Editor", "/Applications/Editor.app"), appTile("Mail", "/Applications/Mail.app")});
    EXPECT_TRUE(addAt(w.fake.platform(), "/Applications/New.app", {}, placedAt(c.position)));
    EXPECT_EQ(w.fake.terminal.err, "");
    EXPECT_EQ(testing::labelsOf(w.section("persistent-apps")), c.labels);
  }
}

TEST(Add, AnAnchorThatIsMissingOrReplacedWritesNothing) {
  static const struct {
    const char* position;
    const char* err;
  } cases[] = {
      {"after:Calendar", "ravlin: add: no tile labelled \"Calendar\" in apps\n"},
      {"before:Twin", "ravlin: add: no tile labelled \"Twin\" in apps\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    World w;
    const plist::Array apps = {plainTile("Twin", "/Applications/New.app/"),
                               appTile("Mail", "/Applications/Mail.app")};
    w.setSection("persistent-apps", apps);
    EXPECT_FALSE(addAt(w.fake.platform(), "/Applications/New.app", {}, placedAt(c.position)));
    EXPECT_EQ(w.fake.terminal.err, c.err);
    EXPECT_TRUE(w.nothingWritten());
    EXPECT_EQ(w.section("persistent-apps"), apps);
  }
}

// An item already in its section is left where it is, with its label.
TEST(Add, AnItemAlreadyThereIsNotMovedOrRelabelled) {
  World w;
  AddChoices choices = placedAt("beginning");
  choices.tile.label = "Renamed";
  EXPECT_TRUE(addAt(w.fake.platform(), "/applications/mail.app", {}, choices));
  EXPECT_TRUE(w.nothingWritten());
  EXPECT_EQ(w.section("persistent-apps"), baseApps());
}

TEST(Add, TheLabelAndTheFolderOptionsGoIntoTheNewTile) {
  static const struct {
    const char* name;
    const char* path;
    std::optional<std::string> label;
    std::optional<std::int64_t> view, display, sort;
    const char* fileLabel;
    std::optional<std::int64_t> showas, displayas, arrangement;  // all or none
  } cases[] = {
      {"label of a document", "/Users/u/notes.txt", "My notes", {}, {}, {}, "My notes", {}, {}, {}},
      {"label of an application", "/Applications/New.app", "Fresh", {}, {}, {}, "Fresh", {}, {}, {}},
      {"a view alone: the others at their first value",
       "/Users/u/Projects",
       {},
       3,
       {},
       {},
       "Projects",
       3,
       0,
       1},
      {"a sort alone", "/Users/u/Projects", {}, {}, {}, 5, "Projects", 0, 0, 5},
      {"all three and a label", "/Users/u/Projects", "Work", 2, 1, 4, "Work", 2, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    AddChoices choices;
    choices.tile = NewItemOptions{c.label, FolderOptions{c.view, c.display, c.sort}};
    ASSERT_TRUE(addAt(w.fake.platform(), c.path, {}, choices));
    const char* section = std::string(c.path).ends_with(".app") ? "persistent-apps" : "persistent-others";
    const plist::Dictionary& data = tileDataOf(w.section(section).back());
    EXPECT_EQ(*data.find("file-label"), Value(c.fileLabel));
    for (auto [key, expected] : {std::pair{"showas", c.showas}, std::pair{"displayas", c.displayas},
                                 std::pair{"arrangement", c.arrangement}}) {
      const Value* stored = data.find(key);
      if (!expected) {
        EXPECT_EQ(stored, nullptr) << key;
      } else {
        ASSERT_NE(stored, nullptr) << key;
        EXPECT_EQ(*stored, Value::integer(*expected)) << key;
      }
    }
  }
}

// An application bundle is a folder on disk as well, so New.app shows that the extension rules it
// out whatever the files say. A path with nothing behind it and an absent path both answer false
// and are not treated as errors.
TEST(Add, FolderOptionsApplyOnlyToAFolderAmongTheOthers) {
  static const struct {
    const char* name;
    std::optional<std::string> path;
    bool apply;
  } cases[] = {
      {"folder", "/Users/u/Projects", true},
      {"the root folder", "/", true},
      {"document", "/Users/u/notes.txt", false},
      {"application bundle, a folder among the applications", "/Applications/New.app", false},
      {"nothing there", "/Users/u/Gone", false},
      {"no path", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    EXPECT_EQ(folderOptionsApply(w.fake.platform(), c.path), c.apply);
  }
}

}  // namespace
}  // namespace ravlin
