// Where placed tiles go in their section: the one placement that add, move,
// spacer and link share, so that a position means the same to each.
#pragma once

#include "base/status.h"
#include "dock/change.h"
#include "plist/value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

// Where placed tiles go in their section.
struct Position {
  enum class Kind { kBeginning, kEnd, kIndex, kAfter, kBefore };
  Kind kind = Kind::kEnd;
  std::size_t index = 0;  // kIndex: the position in the result, from 1
  std::string label;      // kAfter, kBefore: the anchor's label, never empty
};

// "beginning", "end", a whole number from 1, "after:LABEL" or "before:LABEL"
// with a non-empty LABEL; nullopt for anything else.
std::optional<Position> parsePosition(std::string_view text);

// The section stored under sectionKey as it is to be stored: rest (the
// section's tiles other than those being placed, in order) with placed put
// in at position, keeping their order. A number N puts the first placed tile
// at N in the result, or at the end when N is past it; after:LABEL and
// before:LABEL put them next to the first tile of rest whose label
// (tileLabel) is exactly LABEL. Fails with "ravlin: VERB: no tile labelled
// "LABEL" in SECTION" (apps or others) when rest has no such tile.
Result<plist::Array> placeTiles(plist::Array rest, plist::Array placed, const Position& position,
                                std::string_view verb, std::string_view sectionKey);

// The change that puts one new tile at position in the section stored under
// sectionKey, as placeTiles does; fails with "ravlin: missing section" when
// that section is not stored.
Result<DockChange> placeNewTile(const plist::Dictionary& stored, const std::string& sectionKey,
                                plist::Value tile, const Position& position, std::string_view verb);

}  // namespace ravlin
