// The tiles a selection takes from the stored sections, placed where the
// Dock shows them: what find lists and what move, set and the dry run work on.
#pragma once

#include "dock/matcher.h"
#include "plist/value.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace ravlin {

// One element of a section, where the Dock shows it.
struct PlacedTile {
  const char* sectionKey;    // "persistent-apps" or "persistent-others"
  std::size_t position;      // from 1, counting every element of the section
  const plist::Value* tile;  // points into the dictionary it was found in
};

// Every element of "persistent-apps", then of "persistent-others"; a section
// that is absent or not an array gives none.
std::vector<PlacedTile> dockTiles(const plist::Dictionary& dock);

// The tiles that the selection takes in the sections it searches, in
// order: those of find, move and set. An argument given empty selects
// nothing (TileSelection::namesNothing). nullopt when a pattern search
// failed.
std::optional<std::vector<PlacedTile>> selectTiles(const plist::Dictionary& dock, TileSelection& selection);

}  // namespace ravlin
