/*
 * Checks the order of labels that comes out when two new tiles are put into a fixed five-tile
 * section, and the failure line when the anchor label is not there. Each position starts as
 * command text and passes through parsePosition into placeTiles, so the parser is exercised along
 * the way. Results are compared by label alone, through labelsOf. rest() and placed() build fresh
 * arrays on each call, so the cases share no tiles.
 */
#include "edit/positions.h"

#include "dock/new_tiles.h"
#include "tests/support/failure_line.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ravlin {
namespace {

using Labels = std::vector<std::string>;
using testing::labelsOf;

// The section without the tiles being placed: two tiles share a label, one
// is a url tile (its label stands under another key), one a spacer.
plist::Array rest() {
  // labelsOf gives a spacer as "_", so the tables below read this section as Mail, _, Intranet,
  // Notes, Mail.
  return {testing::fileTile("Mail", "/Applications/Mail.app"), newSpacerTile(SpacerKind::kNormal),
          newUrlTile("https://intranet.example/", "Intranet"), testing::fileTile("Notes", "/Users/u/Notes"),
          testing::fileTile("Mail", "/Users/u/Mail", true)};
}

// Two tiles rather than one, so that a result shows whether they stay together and in order.
plist::Array placed() {
  return {testing::fileTile("X", "/x"), testing::fileTile("Y", "/y")};
}

// The optional is dereferenced unchecked: text must be a form that parsePosition accepts.
Position at(const char* text) {
  return *parsePosition(text);
}

// With five tiles in rest, "3" leaves Mail and the spacer in front and makes X the third tile of
// the result. "6" is the first number that means the end. The 23-digit number is too large for a
// 64-bit size_t, yet it has to parse and mean the end as well.
TEST(PlaceTiles, PutsThePlacedTilesAtEveryFormOfPosition) {
  static const struct {
    const char* name;
    const char* position;
    Labels result;
  } cases[] = {
      {"beginning", "beginning", {"X", "Y", "Mail", "_", "Intranet", "Notes", "Mail"}},
      {"end", "end", {"Mail", "_", "Intranet", "Notes", "Mail", "X", "Y"}},
      {"first position", "1", {"X", "Y", "Mail", "_", "Intranet", "Notes", "Mail"}},
      {"a position inside", "3", {"Mail", "_", "X", "Y", "Intranet", "Notes", "Mail"}},
      {"the position just past the others", "6", {"Mail", "_", "Intranet", "Notes", "Mail", "X", "Y"}},
      {"past the end", "7", {"Mail", "_", "Intranet", "Notes", "Mail", "X", "Y"}},
      {"far past the end", "99999999999999999999999", {"Mail", "_", "Intranet", "Notes", "Mail", "X", "Y"}},
      {"after the first of two equal labels",
       "after:Mail",
       {"Mail", "X", "Y", "_", "Intranet", "Notes", "Mail"}},
      {"before the first of two equal labels",
       "before:Mail",
       {"X", "Y", "Mail", "_", "Intranet", "Notes", "Mail"}},
      {"after a url tile's label", "after:Intranet", {"Mail", "_", "Intranet", "X", "Y", "Notes", "Mail"}},
      {"before a tile inside", "before:Notes", {"Mail", "_", "Intranet", "X", "Y", "Notes", "Mail"}},
      {"after the last tile", "after:Notes", {"Mail", "_", "Intranet", "Notes", "X", "Y", "Mail"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<plist::Array> section = placeTiles(rest(), placed(), at(c.position), "move", "persistent-apps");
    // Stops here on failure, since the next line dereferences the result.
    ASSERT_TRUE(section.ok()) << section.message();
    EXPECT_EQ(labelsOf(*section), c.result);
  }
}

TEST(PlaceTiles, AMissingAnchorPlacesNothing) {
  static const struct {
    const char* name;
    plist::Array rest;
    const char* position;
    // Picks the last word of the message: persistent-apps gives "apps", persistent-others gives
    // "others".
    const char* sectionKey;
    const char* verb;
    const char* message;
  } cases[] = {
      {"no such label", rest(), "after:Calendar", "persistent-apps", "move",
       "ravlin: move: no tile labelled \"Calendar\" in apps\n"},
      {"labels compare exactly", rest(), "before:mail", "persistent-others", "add",
       "ravlin: add: no tile labelled \"mail\" in others\n"},
      {"a file tile's \"label\" key is not its label",
       {testing::tile("file-tile", testing::dict({{"label", "Odd"}}))},
       "after:Odd",
       "persistent-others",
       "link",
       "ravlin: link: no tile labelled \"Odd\" in others\n"},
      {"an empty section",
       {},
       "before:Mail",
       "persistent-apps",
       "spacer",
       "ravlin: spacer: no tile labelled \"Mail\" in apps\n"},
      {"a label that would break the line is escaped", rest(), "after:two\nlines", "persistent-apps", "move",
       "ravlin: move: no tile labelled \"two\\nlines\" in apps\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<plist::Array> section = placeTiles(c.rest, placed(), at(c.position), c.verb, c.sectionKey);
    EXPECT_FALSE(section.ok());
    // The whole line is compared, with its closing newline, so a line break inside a label has to
    // come out as a backslash and an n.
    EXPECT_EQ(testing::failureLine(section.status()), c.message);
  }
}

// The placed tiles are not anchors: a label found only among them is none.
TEST(PlaceTiles, TheTilesBeingPlacedAreNeverTheirOwnAnchor) {
  const Result<plist::Array> ontoItself =
      placeTiles(rest(), placed(), at("after:X"), "move", "persistent-apps");
  EXPECT_EQ(testing::failureLine(ontoItself.status()), "ravlin: move: no tile labelled \"X\" in apps\n");

  // Position 5 is past the end of an empty section, so both tiles become its whole content, with
  // no failure.
  Result<plist::Array> intoEmpty = placeTiles({}, placed(), at("5"), "add", "persistent-apps");
  ASSERT_TRUE(intoEmpty.ok());
  EXPECT_EQ(labelsOf(*intoEmpty), (Labels{"X", "Y"}));
}

}  // namespace
}  // namespace ravlin
