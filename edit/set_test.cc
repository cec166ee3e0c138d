#include "edit/set.h"

#include "dock/constants.h"
#include "dock/new_tiles.h"
#include "edit/engine.h"
#include "tests/support/failure_line.h"
#include "tests/support/fake_platform.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravlin {
namespace {

using plist::Value;
using testing::dict;
using testing::fileTile;
using testing::tile;

// The stored keys are spelled out, so the expectations do not lean on the constants the planner
// itself uses.
constexpr const char* kApps = "persistent-apps";
constexpr const char* kOthers = "persistent-others";

// Positions matter to the tests, which count from 1. The apps hold Mail, a spacer and a string
// that is no tile record. The others hold the Downloads folder, the file Notes, the link Intranet
// and a url tile whose tile-data is the integer 3, so that a label can only be stored there once a
// dictionary takes its place.
plist::Dictionary smallDock() {
  plist::Dictionary downloads = dict({{"file-label", "Downloads"},
                                      {"file-data", testing::urlData("/Users/u/Downloads", true)},
                                      {"showas", Value::integer(1)},
                                      {"displayas", Value::integer(0)},
                                      {"arrangement", Value::integer(2)}});
  plist::Dictionary dock;
  dock.set(kApps, plist::Array{testing::appTile("Mail", "/Applications/Mail.app", "com.example.mail"),
                               newSpacerTile(SpacerKind::kNormal), Value("not a tile")});
  dock.set(kOthers, plist::Array{tile("directory-tile", downloads), fileTile("Notes", "/Users/u/Notes.txt"),
                                 newUrlTile("https://intranet.example/", "Intranet"),
                                 dict({{"tile-type", "url-tile"}, {"tile-data", Value::integer(3)}})});
  return dock;
}

struct SetRun {
  bool ok = false;
  // The planner's notes followed by the failure line, so an empty string means that neither was
  // given.
  std::string messages;
  std::optional<DockChange> change;  // without what it sets to the stored values
};

SetRun runSet(const plist::Dictionary& stored, std::optional<std::string> item, SelectionScope scope,
              SetChoices choices, ItemOptions options = {}) {
  testing::FakePlatform fake;
  SetRun run;
  Result<DockPlanner> planner =
      setPlanner(fake.platform(), std::move(item), options, std::move(scope), std::move(choices));
  if (!planner) {
    run.messages = testing::failureLine(planner.status());
    return run;
  }
  std::string notes;
  Result<DockChange> change = (*planner)(stored, notes);
  run.messages = notes + testing::failureLine(change.status());
  run.ok = change.ok();
  if (change) {
    run.change = *std::move(change);
    dropUnchanged(stored, *run.change);
  }
  return run;
}

// The tile-data of the tile at position (from 1) of a section the change sets.
const plist::Dictionary* changedData(const SetRun& run, const char* key, std::size_t position) {
  // Null stands for a failed run, and below also for a section the change does not set.
  if (!run.change) return nullptr;
  for (const auto& [sectionKey, tiles] : run.change->sections) {
    if (sectionKey == key) return tiles.at(position - 1).asDictionary()->findDictionary("tile-data");
  }
  return nullptr;
}

TEST(Set, GivesTheSelectedTilesTheirLabelAndNothingElse) {
  static const std::optional<std::string> kNone;
  // Far longer than a usual label, to show that it is stored uncut.
  const std::string longLabel(100000, 'x');
  const struct {
    const char* name;
    std::optional<std::string> item;
    // The scope's fields are the tile kind, the section and the position from 1. A link is found
    // by label or URL only with the kind "url"; the spacer and the damaged url tile are reached by
    // section and position, without an argument.
    SelectionScope scope;
    std::string label;
    const char* section;
    std::size_t position;
    const char* key;  // where the label goes
  } cases[] = {
      {"a file by path", "/Users/u/Notes.txt", {}, "Jottings", kOthers, 2, "file-label"},
      {"a link by label", "Intranet", {"url", {}, {}}, "Home", kOthers, 3, "label"},
      {"a link by URL", "https://intranet.example/", {"url", {}, {}}, "Home", kOthers, 3, "label"},
      {"a spacer by position", kNone, {{}, kApps, 2}, "gap", kApps, 2, "file-label"},
      {"a link whose tile data is no dictionary", kNone, {{}, kOthers, 4}, "Made", kOthers, 4, "label"},
      {"a label with a newline and a tab", "Mail", {}, "two\nlines\tand a tab", kApps, 1, "file-label"},
      {"a label of 100,000 characters", "Mail", {}, longLabel, kApps, 1, "file-label"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const plist::Dictionary stored = smallDock();
    SetRun run = runSet(stored, c.item, c.scope, SetChoices{c.label, {}});
    ASSERT_TRUE(run.ok) << run.messages;
    EXPECT_EQ(run.messages, "");
    // The selected tile lies in one section, so the other one must not appear in the change at
    // all.
    ASSERT_EQ(run.change->sections.size(), 1u);
    const plist::Dictionary* data = changedData(run, c.section, c.position);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->findString(c.key), nullptr);
    EXPECT_EQ(*data->findString(c.key), c.label);
    // Every other tile of the section stays as stored.
    const plist::Array& before = *stored.findArray(c.section);
    const plist::Array& after = run.change->sections[0].second;
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      // The index counts from 0 and the position from 1, so position 2 skips element 1, the tile
      // that was meant to change.
      if (i + 1 != c.position) {
        EXPECT_EQ(after[i], before[i]) << i;
      }
    }
  }
}

TEST(Set, SetsOnlyTheFolderOptionsGiven) {
  const plist::Dictionary stored = smallDock();
  // The three options are showas, displayas and arrangement in that order. Only the first and last
  // are given, so displayas keeps its stored 0 while showas goes from 1 to 3 and arrangement from
  // 2 to 5.
  SetRun run = runSet(stored, "Downloads", {}, SetChoices{{}, FolderOptions{3, std::nullopt, 5}});
  ASSERT_TRUE(run.ok) << run.messages;
  const plist::Dictionary* data = changedData(run, kOthers, 1);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(*data->find("showas"), Value::integer(3));
  EXPECT_EQ(*data->find("displayas"), Value::integer(0));
  EXPECT_EQ(*data->find("arrangement"), Value::integer(5));
  EXPECT_EQ(*data->find("file-label"), Value("Downloads"));
}

// The folder case gives 1, 0 and 2, just what smallDock stores for Downloads. The 0 counts as a
// given value, not as an option left out.
TEST(Set, ValuesAlreadySoChangeNothing) {
  static const struct {
    const char* name;
    std::optional<std::string> item;
    SelectionScope scope;
    SetChoices choices;
  } cases[] = {
      {"the same label", "Notes", {}, SetChoices{"Notes", {}}},
      {"a link's same label", "Intranet", {"url", {}, {}}, SetChoices{"Intranet", {}}},
      {"the same folder options", "Downloads", {}, SetChoices{{}, FolderOptions{1, 0, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetRun run = runSet(smallDock(), c.item, c.scope, c.choices);
    ASSERT_TRUE(run.ok) << run.messages;
    EXPECT_TRUE(run.change->empty());
  }
}

TEST(Set, FailsWithoutAChangeWhenItCannotSet) {
  static const std::optional<std::string> kNone;
  static const struct {
    const char* name;
    std::optional<std::string> item;
    SelectionScope scope;
    SetChoices choices;
    ItemOptions options;
    const char* messages;
  } cases[] = {
      {"nothing matches", "Calendar", {}, SetChoices{"x", {}}, {}, "ravlin: set: no matching tile\n"},
      {"a link without -kind", "Intranet", {}, SetChoices{"x", {}}, {}, "ravlin: set: no matching tile\n"},
      {"an empty argument", "", {}, SetChoices{"x", {}}, {}, "ravlin: set: no matching tile\n"},
      {"folder options for a file",
       "Notes",
       {},
       SetChoices{{}, FolderOptions{1, {}, {}}},
       {},
       "ravlin: set: -view, -display and -sort apply to folders only\n"},
      {"folder options for a selection holding a file",
       "^(Notes|Downloads)$",
       {},
       SetChoices{{}, FolderOptions{{}, 1, {}}},
       kRegexOption,
       "ravlin: set: -view, -display and -sort apply to folders only\n"},
      {"an element that is no tile",
       kNone,
       {{}, kApps, 3},
       SetChoices{"x", {}},
       {},
       "ravlin: set: apps 3: not a tile record\n"},
      {"a pattern that does not compile",
       "(",
       {},
       SetChoices{"x", {}},
       kRegexOption,
       "ravlin: set: invalid regular expression\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetRun run = runSet(smallDock(), c.item, c.scope, c.choices, c.options);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.messages, c.messages);
  }
}

}  // namespace
}  // namespace ravlin
