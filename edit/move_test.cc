#include "edit/move.h"

#include "tests/support/fake_platform.h"
#include "tests/support/planned_change.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravlin {
namespace {

using plist::Value;
using testing::appTile;
using testing::fileTile;
using testing::plan;
using testing::Planned;
using testing::Sections;
using testing::smallDock;

constexpr const char* kApps = "persistent-apps";
constexpr const char* kOthers = "persistent-others";

Planned planMove(const plist::Dictionary& stored, const std::optional<std::string>& item, ItemOptions options,
                 const char* position, SelectionScope scope = {}) {
  testing::FakePlatform fake;
  Result<DockPlanner> planner =
      movePlanner(fake.platform(), item, options, std::move(scope), *parsePosition(position));
  if (!planner) return {false, testing::failureLine(planner.status()), {}};
  return plan(*planner, stored);
}

TEST(Move, MovesTheSelectedTilesWithinTheirOwnSections) {
  static const struct {
    const char* name;
    const char* item;
    ItemOptions options;
    const char* position;
    Sections changed;
  } cases[] = {
      {"by path, to the beginning",
       "/Applications/Notes.app",
       {},
       "beginning",
       {{kApps, {"Notes", "Editor", "_", "Mail", "Mail"}}}},
      {"by label in both sections, each within its own",
       "Mail",
       {},
       "1",
       {{kApps, {"Mail", "Mail", "Editor", "_", "Notes"}},
        {kOthers, {"Mail", "Documents", "Intranet", "Downloads"}}}},
      {"several keep their order",
       "^(Notes|Editor)$",
       kRegexOption,
       "2",
       {{kApps, {"_", "Editor", "Notes", "Mail", "Mail"}}}},
      {"by bundle identifier, in the applications only",
       "com.example.editor",
       kBundleIdentifierOption,
       "end",
       {{kApps, {"_", "Mail", "Notes", "Mail", "Editor"}}}},
      {"next to an anchor of the same section",
       "Documents",
       {},
       "after:Intranet",
       {{kOthers, {"Mail", "Intranet", "Documents", "Downloads"}}}},
      {"next to another tile with the moved tile's label",
       "/Applications/Mail.app",
       {},
       "before:Mail",
       {{kApps, {"Editor", "_", "Notes", "Mail", "Mail"}}}},
      {"a position counts every tile of the result",
       "Downloads",
       {},
       "2",
       {{kOthers, {"Documents", "Downloads", "Mail", "Intranet"}}}},
      {"already first", "Editor", {}, "1", {}},
      {"already last, a position past the end", "Downloads", {}, "40", {}},
      {"already next to the anchor", "/Users/u/Mail.txt", {}, "after:Documents", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Planned planned = planMove(smallDock(), c.item, c.options, c.position);
    EXPECT_TRUE(planned.ok);
    EXPECT_EQ(planned.messages, "");
    EXPECT_EQ(planned.changed, c.changed);
  }
}

// -kind, -section and -at reach the links and spacers move never could.
TEST(Move, TheSelectionOptionsReachEveryTile) {
  static const std::optional<std::string> kNone;
  static const struct {
    const char* name;
    std::optional<std::string> item;
    SelectionScope scope;
    const char* position;
    Sections changed;
    const char* messages;
  } cases[] = {
      {"a link by its label",
       "Intranet",
       {"url", {}, {}},
       "1",
       {{kOthers, {"Intranet", "Documents", "Mail", "Downloads"}}},
       ""},
      {"every spacer, no argument",
       kNone,
       {"spacer", {}, {}},
       "end",
       {{kApps, {"Editor", "Mail", "Notes", "Mail", "_"}}},
       ""},
      {"the tile at a position, whatever it is",
       kNone,
       {{}, kOthers, 3},
       "beginning",
       {{kOthers, {"Intranet", "Documents", "Mail", "Downloads"}}},
       ""},
      {"one section only",
       "Mail",
       {{}, kOthers, {}},
       "end",
       {{kOthers, {"Documents", "Intranet", "Downloads", "Mail"}}},
       ""},
      {"a position past the end", kNone, {{}, kApps, 99}, "1", {}, "ravlin: move: no matching tile\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Planned planned = planMove(smallDock(), c.item, {}, c.position, c.scope);
    EXPECT_EQ(planned.ok, std::string(c.messages).empty());
    EXPECT_EQ(planned.messages, c.messages);
    EXPECT_EQ(planned.changed, c.changed);
  }
  // With a section given, only that one must be stored.
  plist::Dictionary stored = smallDock();
  stored.erase(kApps);
  EXPECT_TRUE(planMove(stored, "Intranet", {}, "1", {"url", kOthers, {}}).ok);
}

TEST(Move, FailsWithoutAChangeWhenItCannotMove) {
  static const struct {
    const char* name;
    const char* item;
    ItemOptions options;
    const char* position;
    const char* messages;
  } cases[] = {
      {"nothing matches", "Calendar", {}, "1", "ravlin: move: no matching tile\n"},
      {"url tiles are not selected", "Intranet", {}, "1", "ravlin: move: no matching tile\n"},
      {"an empty argument selects nothing", "", {}, "1", "ravlin: move: no matching tile\n"},
      {"an empty pattern selects nothing, as for find", "", kRegexOption, "1",
       "ravlin: move: no matching tile\n"},
      {"the anchor is in the other section only",
       "Documents",
       {},
       "after:Editor",
       "ravlin: move: no tile labelled \"Editor\" in others\n"},
      {"the anchor is itself moved",
       "Mail",
       {},
       "after:Mail",
       "ravlin: move: no tile labelled \"Mail\" in apps\n"},
      {"a pattern that does not compile", "(", kRegexOption, "1",
       "ravlin: move: invalid regular expression\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Planned planned = planMove(smallDock(), c.item, c.options, c.position);
    EXPECT_FALSE(planned.ok);
    EXPECT_EQ(planned.messages, c.messages);
  }
  // An empty identifier names nothing, not a tile that stores an empty one.
  plist::Dictionary stored = smallDock();
  stored.set(kApps, plist::Array{appTile("Editor", "/Applications/Editor.app"),
                                 appTile("Nameless", "/Applications/Nameless.app", "")});
  Planned planned = planMove(stored, "", kBundleIdentifierOption, "1");
  EXPECT_FALSE(planned.ok);
  EXPECT_EQ(planned.messages, "ravlin: move: no matching tile\n");
}

TEST(Move, EverySearchedSectionMustBeStoredBeforeAnythingIsSelected) {
  static const struct {
    const char* name;
    const char* missing;
    std::optional<Value> replacement;  // what stands there instead, if anything
    const char* item;
    ItemOptions options;
    const char* messages;
  } cases[] = {
      {"applications missing, the tile among the others",
       kApps,
       std::nullopt,
       "Documents",
       {},
       "ravlin: missing section \"persistent-apps\"\n"},
      {"others not an array, nothing would match",
       kOthers,
       Value("Downloads"),
       "Calendar",
       {},
       "ravlin: missing section \"persistent-others\"\n"},
      {"others missing, a bundle identifier searches only the applications", kOthers, std::nullopt,
       "com.example.notes", kBundleIdentifierOption, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plist::Dictionary stored = smallDock();
    stored.erase(c.missing);
    if (c.replacement) stored.set(c.missing, *c.replacement);
    Planned planned = planMove(stored, c.item, c.options, "1");
    EXPECT_EQ(planned.ok, std::string(c.messages).empty());
    EXPECT_EQ(planned.messages, c.messages);
  }
}

// A pattern that backtracks without end is stopped by ICU: nothing moves.
TEST(Move, ASearchThatFailsMovesNothing) {
  plist::Dictionary stored = smallDock();
  // The final "b" keeps "$" from matching after the run of "a", so the pattern tries other ways to
  // split that run into ones and twos. Three letters split in 3 ways, forty in more than 165
  // million.
  stored.set(kOthers, plist::Array{fileTile(std::string(40, 'a') + "b", "/Users/u/runaway")});
  Planned planned = planMove(stored, "(a|aa)+$", kRegexOption, "1");
  // The failed search must be reported as such, not as "no matching tile", which would suggest
  // that the search had finished.
  EXPECT_FALSE(planned.ok);
  EXPECT_EQ(planned.messages, "ravlin: move: regular expression search failed\n");
}

}  // namespace
}  // namespace ravlin
