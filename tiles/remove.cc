/*
 * Removes the tiles that match an item from the sections its mode selects. It works in two passes:
 * the first reads, searches and edits each section in memory, the second writes them all back, and
 * then the Dock is synchronized. Finding no match is not an error, as the result is simply that of
 * synchronizeDock.
 */
#include "tiles/dock_store.h"
#include "tiles/matcher.h"
#include "tiles/tile_helpers.h"

#include <vector>

#include "common/constants.h"
#include "common/rv_utility.h"
#include "common/usage.h"

namespace ravlin {

bool RVUtility::removeTileWithItemAtPath(const Platform& platform, const ItemString& item, unsigned options) {
  if ((options & RV_OPTION_NO_DUPLICATE) != 0) {
    usage_remove(platform.terminal);
    return false;
  }
  if (!item) return false;
  return removeTiteWithItemAtPath(platform, item, selectionMode(*item, options), options);
}

bool RVUtility::removeTiteWithItemAtPath(const Platform& platform, const ItemString& item, unsigned mode,
                                         unsigned options) {
  if (!item) return false;
  TileMatcher matcher(platform, *item, mode, options);
  // Every section is searched before any is written, so that a search that
  // fails leaves the store untouched.
  std::vector<DockSection> edited;
  for (const char* name : selectedSections(mode)) {
    std::optional<DockSection> section = DockSection::read(platform, name);
    // A section that cannot be read is passed over, where add reports it and fails.
    if (!section) continue;
    const plist::Array& tiles = section->tiles();
    for (std::size_t position = 0; position < tiles.size(); ++position) {
      const plist::Dictionary* tileData = itemTileData(tiles[position]);
      if (tileData == nullptr) continue;
      Match match = matcher.matches(*tileData);
      if (match == Match::kFailed) {
        platform.terminal.writeError("ravlin: remove: regular expression search failed\n");
        // Marks made so far, in this section or an earlier one, are lost with the local objects.
        return false;
      }
      if (match == Match::kYes) section->mark(position);
    }
    // Dropping waits until the loop is done, so that positions stay valid while tiles are being
    // marked.
    section->dropMarked();
    edited.push_back(std::move(*section));
  }
  for (DockSection& section : edited) std::move(section).writeBack(platform);
  return synchronizeDock(platform);
}

}  // namespace ravlin
