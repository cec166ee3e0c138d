/*
 * Runs the link planner, and the spacer planner where both follow the same rule, against a small
 * sample Dock. Each table case builds a planner, lets the shared plan helper apply it to stored
 * values, and compares success, messages and resulting labels. The second test damages the stored
 * sections first, to pin down which failure is reported.
 */
#include "edit/link.h"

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

TEST(Link, AddsAUrlTileUnlessTheSectionHoldsThatUrl) {
  static const struct {
    const char* name;
    const char* url;
    const char* section;
    const char* position;
    // Labels, in order, of each section expected to differ, with "_" for a spacer; empty when the
    // planner should change nothing.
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
    // The position is dereferenced unchecked, so each position text in the table must be one that
    // parsePosition accepts.
    Planned planned = plan(linkPlanner(c.url, "Wiki", c.section, *parsePosition(c.position)), smallDock());
    EXPECT_TRUE(planned.ok);
    EXPECT_EQ(planned.messages, "");
    EXPECT_EQ(planned.changed, c.changed);
  }
  std::string notes;
  // The table compares labels only, so this checks the whole new tile, URL included. A default
  // Position places it last, hence back().
  Result<DockChange> change =
      linkPlanner("https://wiki.example/", "Wiki", kOthers, Position{})(smallDock(), notes);
  ASSERT_TRUE(change.ok());
  EXPECT_EQ(change->sections.at(0).second.back(), newUrlTile("https://wiki.example/", "Wiki"));
}

TEST(SpacerAndLink, NeedTheirSectionStored) {
  plist::Dictionary stored = smallDock();
  stored.erase(kOthers);
  // The key is present but holds a dictionary, which must fail with the same message as a section
  // that is absent.
  stored.set(kApps, dict({{"file-label", "not an array"}}));
  const struct {
    const char* name;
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Planned planned = plan(c.planner, stored);
    EXPECT_FALSE(planned.ok);
    EXPECT_EQ(planned.messages, c.messages);
  }
  // Here the section is stored, so the anchor search does run. "Editor" labels a tile of the
  // applications, which is no anchor for a spacer going into the others.
  Planned anchorless =
      plan(spacerPlanner(SpacerKind::kNormal, kOthers, *parsePosition("before:Editor")), smallDock());
  EXPECT_FALSE(anchorless.ok);
  EXPECT_EQ(anchorless.messages, "ravlin: spacer: no tile labelled \"Editor\" in others\n");
}

}  // namespace
}  // namespace ravlin
