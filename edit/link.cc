/*
 * Builds a planner that adds one web link tile to a section, or plans nothing when a url tile
 * there already holds the same string.
 */
#include "edit/link.h"

#include "dock/constants.h"
#include "dock/new_tiles.h"
#include "dock/tile.h"

#include <utility>

namespace ravlin {

namespace {

bool holdsUrl(const plist::Array& tiles, const std::string& url) {
  for (const plist::Value& tile : tiles) {
    const TileSummary summary = summarizeTile(tile);
    if (summary.type == kTileTypeUrl && summary.url == url) return true;
  }
  return false;
}

}  // namespace

DockPlanner linkPlanner(std::string url, std::string label, std::string sectionKey, Position position) {
  return [url = std::move(url), label = std::move(label), key = std::move(sectionKey),
          position = std::move(position)](const plist::Dictionary& stored,
                                          std::string& /*notes*/) -> Result<DockChange> {
    const plist::Array* tiles = stored.findArray(key);
    // An empty change means nothing to do. Because this runs before placing, a URL already there
    // succeeds even when the position's anchor is missing.
    if (tiles != nullptr && holdsUrl(*tiles, url)) return DockChange{};
    return placeNewTile(stored, key, newUrlTile(url, label), position, "link");
  };
}

}  // namespace ravlin
