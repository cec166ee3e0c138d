// What list and find show of the stored Dock: the placed tiles
// (dock/selection.h) printed as lines or as one JSON array.
#pragma once

#include "dock/selection.h"

#include <span>
#include <string>
#include <vector>

namespace ravlin {

// listLine for each tile, in order; empty for no tiles.
std::string listingLines(std::span<const PlacedTile> tiles);

// One JSON array of an object per tile (section, position, type, label,
// path, url, bundle_identifier, a missing value as null) and a newline;
// "[]" for no tiles. Every string comes out as UTF-8: a part that is not
// valid Unicode, a lone surrogate included, becomes U+FFFD.
std::string listingJson(std::span<const PlacedTile> tiles);

}  // namespace ravlin
