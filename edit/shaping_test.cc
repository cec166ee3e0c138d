/*
 * Tests the planners of move, spacer and link against one small stored Dock. The plan helper runs
 * a planner, joins its notes with any failure line and reduces the change to the labels of the
 * sections that really differ, so most expectations are short lists of labels in order. The local
 * planMove also builds the planner first, which lets a pattern that does not compile show up in
 * the same result. Tests that need the exact tiles call the planner directly and compare whole
 * values.
 */
#include "dock/constants.h"
#include "dock/new_tiles.h"
#include "edit/engine.h"
#include "edit/link.h"
#include "edit/move.h"
#include "edit/spacer.h"
#include "tests/support/failure_line.h"
#include "tests/support/fake_platform.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ravlin {
namespace {

using plist::Value;
using testing::appTile;
using testing::dict;
using testing::fileTile;
using testing::labelsOf;
using Labels = std::vector<std::string>;
using Sections = std::map<std::string, Labels>;  // by stored key

constexpr const char* kApps = "persistent-apps";
constexpr const char* kOthers = "persistent-others";

// Two tiles labelled Mail in the applications and one among the others; a
// url tile and a spacer, which move never selects.
plist::Dictionary smallDock() {
  plist::Dictionary dock;
  // Counted from 1, the applications are Editor, a spacer, Mail, Notes and the second Mail; the
  // others are Documents, Mail, Intranet and Downloads. In lists of labels the spacer shows as
  // "_".
  dock.set(kApps, plist::Array{appTile("Editor", "/Applications/Editor.app", "com.example.editor"),
                               newSpacerTile(SpacerKind::kNormal),
                               appTile("Mail", "/Applications/Mail.app", "com.example.mail"),
                               appTile("Notes", "/Applications/Notes.app", "com.example.notes"),
                               appTile("Mail", "/Applications/Old Mail.app", "com.example.oldmail")});
  dock.set(kOthers, plist::Array{fileTile("Documents", "/Users/u/Documents", true),
                                 fileTile("Mail", "/Users/u/Mail.txt"),
                                 newUrlTile("https://intranet.example/", "Intranet"),
                                 fileTile("Downloads", "/Users/u/Downloads", true)});
  // A stored value that is no section, which these verbs must leave alone.
  dock.set("tilesize", Value::integer(48));
  return dock;
}

// What a planner makes of the stored values: the messages, and the labels of
// each section that really changes.
struct Planned {
  // Kept apart from changed, as a move to where the tile already stands succeeds with no section
  // changed.
  bool ok = false;
  std::string messages;
  Sections changed;
};

// The planner appends its notes to messages first, and the failure line follows, so a test that
// expects an empty string rules out both.
Planned plan(const DockPlanner& planner, const plist::Dictionary& stored) {
  Planned planned;
  Result<DockChange> change = planner(stored, planned.messages);
  planned.messages += testing::failureLine(change.status());
  planned.ok = change.ok();
  if (!change) return planned;
  // Checked on each successful run: these verbs change sections and no other setting.
  EXPECT_TRUE(change->settings.empty());
  // planMove returns a section even when its order comes out the same. Without this step the cases
  // that expect no change would see the section's labels instead.
  dropUnchanged(stored, *change);
  for (const auto& [key, tiles] : change->sections) planned.changed[key] = labelsOf(tiles);
  return planned;
}

// The position must be one that parsePosition accepts, because its result is dereferenced
// unchecked. The fake platform lives until the planner has run, since both happen within this
// call.
Planned planMove(const plist::Dictionary& stored, const std::optional<std::string>& item, unsigned options,
                 const char* position, SelectionScope scope = {}) {
  testing::FakePlatform fake;
  Result<DockPlanner> planner =
      movePlanner(fake.platform(), item, options, std::move(scope), *parsePosition(position));
  // Only a selection that cannot be compiled ends here; a search that fails or finds nothing is
  // reported by the planner's run.
  if (!planner) return {false, testing::failureLine(planner.status()), {}};
  return plan(*planner, stored);
}

TEST(Move, MovesTheSelectedTilesWithinTheirOwnSections) {
  // Positions refer to the result. Moving Notes and Editor to 2 leaves the spacer, Mail and Mail;
  // the two go in after the spacer in their stored order, Editor before Notes, whatever the order
  // in the pattern. Moving Downloads to 40 leaves three tiles, so it goes to the end, where it
  // already was.
  static const struct {
    const char* name;
    const char* item;
    unsigned options;
    const char* position;
    // Only sections that differ are listed, so an empty map stands for a move that succeeds and
    // changes nothing.
    Sections changed;
  } cases[] = {
      {"by path, to the beginning",
       "/Applications/Notes.app",
       0,
       "beginning",
       {{kApps, {"Notes", "Editor", "_", "Mail", "Mail"}}}},
      {"by label in both sections, each within its own",
       "Mail",
       0,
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
       0,
       "after:Intranet",
       {{kOthers, {"Mail", "Intranet", "Documents", "Downloads"}}}},
      {"next to another tile with the moved tile's label",
       "/Applications/Mail.app",
       0,
       "before:Mail",
       {{kApps, {"Editor", "_", "Notes", "Mail", "Mail"}}}},
      {"a position counts every tile of the result",
       "Downloads",
       0,
       "2",
       {{kOthers, {"Documents", "Downloads", "Mail", "Intranet"}}}},
      {"already first", "Editor", 0, "1", {}},
      {"already last, a position past the end", "Downloads", 0, "40", {}},
      {"already next to the anchor", "/Users/u/Mail.txt", 0, "after:Documents", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Planned planned = planMove(smallDock(), c.item, c.options, c.position);
    EXPECT_TRUE(planned.ok);
    EXPECT_EQ(planned.messages, "");
    // The whole map is compared, so a change in a section that the case does not name also fails.
    EXPECT_EQ(planned.changed, c.changed);
  }
}

// -kind, -section and -at reach the links and spacers move never could.
TEST(Move, TheSelectionOptionsReachEveryTile) {
  static const std::optional<std::string> kNone;
  static const struct {
    const char* name;
    std::optional<std::string> item;
    // The scope holds the kind, the section and the position from 1, each of which may be left
    // out. With {{}, kOthers, 3} and no argument, the third tile of the others is taken whatever
    // its kind, here the link Intranet.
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
    Planned planned = planMove(smallDock(), c.item, 0, c.position, c.scope);
    // A case with no message is one that must succeed, so the table needs no separate flag.
    EXPECT_EQ(planned.ok, std::string(c.messages).empty());
    EXPECT_EQ(planned.messages, c.messages);
    EXPECT_EQ(planned.changed, c.changed);
  }
  // With a section given, only that one must be stored.
  plist::Dictionary stored = smallDock();
  // The scope below names the others, so the check for stored sections skips the applications.
  // Without the section in the scope the same move would fail on the erased one.
  stored.erase(kApps);
  EXPECT_TRUE(planMove(stored, "Intranet", 0, "1", {"url", kOthers, {}}).ok);
}

// Anchors are looked up among the tiles that stay, in the section of the moved tile. Editor is an
// application, so Documents cannot go after it. Moving "Mail" takes both Mails out of the
// applications, which leaves no anchor of that name; the applications come first, so theirs is the
// one message and the others are not reached.
TEST(Move, FailsWithoutAChangeWhenItCannotMove) {
  static const struct {
    const char* name;
    const char* item;
    unsigned options;
    const char* position;
    const char* messages;
  } cases[] = {
      {"nothing matches", "Calendar", 0, "1", "ravlin: move: no matching tile\n"},
      {"url tiles are not selected", "Intranet", 0, "1", "ravlin: move: no matching tile\n"},
      {"an empty argument selects nothing", "", 0, "1", "ravlin: move: no matching tile\n"},
      {"an empty pattern selects nothing, as for find", "", kRegexOption, "1",
       "ravlin: move: no matching tile\n"},
      {"the anchor is in the other section only", "Documents", 0, "after:Editor",
       "ravlin: move: no tile labelled \"Editor\" in others\n"},
      {"the anchor is itself moved", "Mail", 0, "after:Mail",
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
  // Neither tile may be selected: the first is built without an identifier, the second with an
  // empty one.
  stored.set(kApps, plist::Array{appTile("Editor", "/Applications/Editor.app"),
                                 appTile("Nameless", "/Applications/Nameless.app", "")});
  Planned planned = planMove(stored, "", kBundleIdentifierOption, "1");
  EXPECT_FALSE(planned.ok);
  EXPECT_EQ(planned.messages, "ravlin: move: no matching tile\n");
}

// The case that would match nothing shows the order of the checks: the answer is the missing
// section, not "no matching tile". A bundle identifier is looked up in the applications only, so
// for that search the others need not be stored.
TEST(Move, EverySearchedSectionMustBeStoredBeforeAnythingIsSelected) {
  static const struct {
    const char* name;
    const char* missing;
    std::optional<Value> replacement;  // what stands there instead, if anything
    const char* item;
    unsigned options;
    const char* messages;
  } cases[] = {
      {"applications missing, the tile among the others", kApps, std::nullopt, "Documents", 0,
       "ravlin: missing section \"persistent-apps\"\n"},
      {"others not an array, nothing would match", kOthers, Value("Downloads"), "Calendar", 0,
       "ravlin: missing section \"persistent-others\"\n"},
      {"others missing, a bundle identifier searches only the applications", kOthers, std::nullopt,
       "com.example.notes", kBundleIdentifierOption, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plist::Dictionary stored = smallDock();
    // Erasing comes first, so that without a replacement the key is really absent; with one, the
    // key exists but holds a string, which must count as missing too.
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
  // The final "b" keeps "$" from matching after the run of a's, so the pattern goes back over each
  // way to split them into "a" and "aa". Four a's split in 5 ways, forty in more than 165 million.
  stored.set(kOthers, plist::Array{fileTile(std::string(40, 'a') + "b", "/Users/u/runaway")});
  Planned planned = planMove(stored, "(a|aa)+$", kRegexOption, "1");
  EXPECT_FALSE(planned.ok);
  // A search that was stopped must not read as one that found nothing, so the message differs from
  // "no matching tile".
  EXPECT_EQ(planned.messages, "ravlin: move: regular expression search failed\n");
}

// Words and stored types are two separate vocabularies. "flexible" is the word and
// "flex-spacer-tile" the type; "flex" alone is neither, and "Small" fails because case counts.
TEST(Spacer, NamesItsKindsExactly) {
  static const struct {
    const char* word;
    std::optional<SpacerKind> kind;
    const char* type;  // the kind's "tile-type"
  } cases[] = {{"normal", SpacerKind::kNormal, "spacer-tile"},
               {"small", SpacerKind::kSmall, "small-spacer-tile"},
               {"flexible", SpacerKind::kFlexible, "flex-spacer-tile"},
               {"Small", std::nullopt, nullptr},
               {"flex", std::nullopt, nullptr},
               {"", std::nullopt, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(spacerKindNamed(c.word), c.kind);
    // The remaining checks dereference the kind, so the words that name none must stop here.
    if (!c.kind) continue;
    EXPECT_STREQ(spacerWord(*c.kind), c.word);
    EXPECT_STREQ(spacerTileType(*c.kind), c.type);
    EXPECT_EQ(spacerKindOfType(c.type), c.kind);
    // A word must not pass for a type, or the two lookups could be mixed up unnoticed.
    EXPECT_EQ(spacerKindOfType(c.word), std::nullopt);
  }
}

// The index at counts from 0 in the result: the applications hold five tiles, so a spacer at the
// end is element 5, and one after Editor, element 0, is element 1.
TEST(Spacer, AddsASpacerEveryTimeWhereItIsAsked) {
  static const struct {
    const char* name;
    SpacerKind kind;
    const char* section;
    const char* position;
    const char* tileType;
    std::size_t at;  // from 0, in the result
  } cases[] = {
      {"normal at the end of the applications", SpacerKind::kNormal, kApps, "end", "spacer-tile", 5},
      {"small after a label", SpacerKind::kSmall, kApps, "after:Editor", "small-spacer-tile", 1},
      {"flexible first among the others", SpacerKind::kFlexible, kOthers, "beginning", "flex-spacer-tile", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const plist::Dictionary stored = smallDock();
    std::string notes;
    Result<DockChange> change = spacerPlanner(c.kind, c.section, *parsePosition(c.position))(stored, notes);
    ASSERT_TRUE(change.ok()) << change.message();
    EXPECT_EQ(notes, "");
    ASSERT_EQ(change->sections.size(), 1u);
    EXPECT_EQ(change->sections[0].first, c.section);
    // The expected section is the stored one with a single tile put in, so the comparison also
    // proves that the other tiles kept their values and order. The new tile is written out in
    // full, with an empty label inside its tile-data.
    plist::Array expected = *stored.find(c.section)->asArray();
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(c.at),
                    dict({{"tile-data", dict({{"file-label", ""}})}, {"tile-type", c.tileType}}));
    EXPECT_EQ(change->sections[0].second, expected);
  }
  // A normal spacer beside one already there is still added.
  Planned again = plan(spacerPlanner(SpacerKind::kNormal, kApps, *parsePosition("2")), smallDock());
  // The new spacer takes position 2 and pushes the stored one to 3. A link would be left out if
  // its URL were there already; a spacer has no such check.
  EXPECT_EQ(again.changed, (Sections{{kApps, {"Editor", "_", "_", "Mail", "Notes", "Mail"}}}));
}

// Only a url tile with exactly the same URL in the target section stops the addition. Asking for
// position 1 does not move the link that is there, a URL without the final slash is a new one, and
// neither a link in the other section nor a file tile with that URL counts.
TEST(Link, AddsAUrlTileUnlessTheSectionHoldsThatUrl) {
  static const struct {
    const char* name;
    const char* url;
    const char* section;
    const char* position;
    Sections changed;
  } cases[] = {
      {"a new URL at the end",
       "https://wiki.example/",
       kOthers,
       "end",
       {{kOthers, {"Documents", "Mail", "Intranet", "Downloads", "Wiki"}}}},
      {"a new URL before a tile",
       "https://wiki.example/",
       kOthers,
       "before:Intranet",
       {{kOthers, {"Documents", "Mail", "Wiki", "Intranet", "Downloads"}}}},
      {"the same URL is nothing to do, wherever asked", "https://intranet.example/", kOthers, "1", {}},
      {"URLs compare exactly",
       "https://intranet.example",
       kOthers,
       "end",
       {{kOthers, {"Documents", "Mail", "Intranet", "Downloads", "Wiki"}}}},
      {"the same URL in the other section does not count",
       "https://intranet.example/",
       kApps,
       "3",
       {{kApps, {"Editor", "_", "Wiki", "Mail", "Notes", "Mail"}}}},
      {"a file tile's URL is not a link",
       "file:///Users/u/Mail.txt",
       kOthers,
       "end",
       {{kOthers, {"Documents", "Mail", "Intranet", "Downloads", "Wiki"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case asks for the label "Wiki", also where the URL is stored as "Intranet": the label
    // plays no part in the comparison, and the stored one is not replaced.
    Planned planned = plan(linkPlanner(c.url, "Wiki", c.section, *parsePosition(c.position)), smallDock());
    EXPECT_TRUE(planned.ok);
    EXPECT_EQ(planned.messages, "");
    EXPECT_EQ(planned.changed, c.changed);
  }
  std::string notes;
  Result<DockChange> change =
      linkPlanner("https://wiki.example/", "Wiki", kOthers, Position{})(smallDock(), notes);
  ASSERT_TRUE(change.ok());
  // The table sees labels only, so this compares the whole tile. It also shows that a default
  // Position places at the end.
  EXPECT_EQ(change->sections.at(0).second.back(), newUrlTile("https://wiki.example/", "Wiki"));
}

TEST(SpacerAndLink, NeedTheirSectionStored) {
  // One stored Dock serves both kinds of missing section: the others are absent, and the
  // applications hold a dictionary where an array belongs.
  plist::Dictionary stored = smallDock();
  stored.erase(kOthers);
  stored.set(kApps, dict({{"file-label", "not an array"}}));
  const struct {
    const char* name;
    // Planners can be built without any stored values, so they fit in the table; the failure
    // appears only when plan runs them.
    DockPlanner planner;
    const char* messages;
  } cases[] = {
      {"spacer, section not an array", spacerPlanner(SpacerKind::kSmall, kApps, Position{}),
       "ravlin: missing section \"persistent-apps\"\n"},
      {"link, section absent", linkPlanner("https://wiki.example/", "Wiki", kOthers, Position{}),
       "ravlin: missing section \"persistent-others\"\n"},
      {"the section before the anchor",
       linkPlanner("https://wiki.example/", "Wiki", kOthers, *parsePosition("after:Nope")),
       "ravlin: missing section \"persistent-others\"\n"},
  };
  // The case with the anchor "Nope" has two things wrong, and the section must be the one
  // reported, since an anchor can only be sought in a section that exists.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Planned planned = plan(c.planner, stored);
    EXPECT_FALSE(planned.ok);
    EXPECT_EQ(planned.messages, c.messages);
  }
  // This one runs on a fresh Dock, as the one above has lost its others. Editor is stored, but
  // among the applications, and an anchor is sought only in the section that receives the tile.
  Planned anchorless =
      plan(spacerPlanner(SpacerKind::kNormal, kOthers, *parsePosition("before:Editor")), smallDock());
  EXPECT_FALSE(anchorless.ok);
  EXPECT_EQ(anchorless.messages, "ravlin: spacer: no tile labelled \"Editor\" in others\n");
}

}  // namespace
}  // namespace ravlin
