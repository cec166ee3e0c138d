/*
 * Tests the words and tile types that name a spacer kind, and the planner that puts a new spacer
 * into a section. The first test goes from word to kind, then from the kind back to its word and
 * its tile type, so the mappings must agree. The second runs the planner on the small test dock
 * and compares the whole changed section with the stored one plus a single inserted tile.
 */
#include "edit/spacer.h"

#include "tests/support/planned_change.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravlin {
namespace {

using testing::dict;
using testing::plan;
using testing::Planned;
using testing::Sections;
using testing::smallDock;

constexpr const char* kApps = "persistent-apps";
constexpr const char* kOthers = "persistent-others";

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
    // A word that names no kind is done here: c.kind has nothing to dereference and c.type is
    // null.
    if (!c.kind) continue;
    EXPECT_STREQ(spacerWord(*c.kind), c.word);
    EXPECT_STREQ(spacerTileType(*c.kind), c.type);
    EXPECT_EQ(spacerKindOfType(c.type), c.kind);
    // A word is not a tile type: "small" names a kind, but the type lookup must find only
    // "small-spacer-tile".
    EXPECT_EQ(spacerKindOfType(c.word), std::nullopt);
  }
}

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
    // The change must list the target section alone, not the untouched one.
    ASSERT_EQ(change->sections.size(), 1u);
    EXPECT_EQ(change->sections[0].first, c.section);
    // Every stored tile must keep its content and order. The small dock has five applications, so
    // index 5 is the end.
    plist::Array expected = *stored.find(c.section)->asArray();
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(c.at),
                    dict({{"tile-data", dict({{"file-label", ""}})}, {"tile-type", c.tileType}}));
    EXPECT_EQ(change->sections[0].second, expected);
  }
  // A normal spacer beside one already there is still added.
  Planned again = plan(spacerPlanner(SpacerKind::kNormal, kApps, *parsePosition("2")), smallDock());
  EXPECT_EQ(again.changed, (Sections{{kApps, {"Editor", "_", "_", "Mail", "Notes", "Mail"}}}));
}

}  // namespace
}  // namespace ravlin
