// Which tiles take part in a search, the path a tile stores for its item, and
// when two paths name the same item.
#pragma once

#include "plist/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

enum RVPathComparison {
  RV_PATH_EQUAL,        // equal ignoring case
  RV_PATH_SLASH_EQUAL,  // equal ignoring case but for one trailing "/" on one side
  RV_PATH_NOT_EQUAL,
};

// The "tile-data" record of a file or folder tile; nullptr for a tile of any
// other kind, or one whose "tile-type" or "tile-data" is missing or of the
// wrong kind. Points into tile.
const plist::Dictionary* itemTileData(const plist::Value& tile);

// The path a "tile-data" record stores for its item, exactly as stored (a
// file URL is turned into the path it names); nullopt when the record holds
// none, or a value of the wrong kind on the way to it.
std::optional<std::string> tileItemPath(const plist::Dictionary& tileData);

// Compares a tile path with an item path, ignoring case and bridging one
// trailing "/". The result is the same with the two exchanged.
RVPathComparison compareItemPaths(std::string_view tilePath, std::string_view itemPath);

}  // namespace ravlin
