// What list and find show of the stored Dock: which tiles, in which order,
// printed as lines or as one JSON array. Works on the top-level dictionary
// as read; writes nothing.
#pragma once

#include "dock/matcher.h"
#include "plist/value.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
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
// nothing. nullopt when a pattern search failed.
std::optional<std::vector<PlacedTile>> selectTiles(const plist::Dictionary& dock, TileSelection& selection);

// listLine for each tile, in order; empty for no tiles.
std::string listingLines(std::span<const PlacedTile> tiles);

// One JSON array of an object per tile (section, position, type, label,
// path, url, bundle_identifier, a missing value as null) and a newline;
// "[]" for no tiles. Every string comes out as UTF-8: a part that is not
// valid Unicode, a lone surrogate included, becomes U+FFFD.
std::string listingJson(std::span<const PlacedTile> tiles);

}  // namespace ravlin
