/*
 * Adds an item to the end of a Dock section, chosen by the path's extension unless the caller
 * names one. The section is read, tiles the new one replaces are marked and dropped, and the new
 * tile is appended, all before writeBack, so each earlier return leaves the store as it was. The
 * result is then that of synchronizeDock.
 */
#include "platform/paths.h"
#include "tiles/dock_store.h"
#include "tiles/new_tiles.h"
#include "tiles/tile_helpers.h"

#include "common/constants.h"
#include "common/rv_utility.h"
#include "common/usage.h"

namespace ravlin {

bool RVUtility::addTileWithItemAtPath(const Platform& platform, const ItemString& path, unsigned options) {
  if ((options & RV_OPTION_BUNDLE_IDENTIFIER) != 0) {
    usage_add(platform.terminal);
    return false;
  }
  if (!path) return false;
  // The test for empty must come first, since front() on an empty string is undefined.
  if (path->empty() || path->front() != '/') {
    platform.terminal.writeError("ravlin: add: absolute file or folder path\n");
    return false;
  }
  // Case is ignored: Mail.APP goes to the applications, Mail.txt to the others.
  const char* section = paths::caseInsensitiveEqual(paths::pathExtension(*path), "app")
                            ? RV_PERSISTENT_APPS_SECTION
                            : RV_PERSISTENT_OTHERS_SECTION;
  return addTileToSection(platform, std::string(section), path, options);
}

bool RVUtility::addTileToSection(const Platform& platform, const ItemString& section, const ItemString& path,
                                 unsigned options) {
  if (!section || !path) return false;
  std::optional<DockSection> dock = DockSection::read(platform, *section);
  if (!dock) {
    platform.terminal.writeError("ravlin: missing section \"" + *section + "\"\n");
    return false;
  }
  bool apps = *section == RV_PERSISTENT_APPS_SECTION;
  std::optional<std::string> identifier;
  // Left unset for other sections, which turns the duplicate test below off there.
  if (apps) identifier = bundleIdentifierAt(platform, *path);

  const plist::Array& tiles = dock->tiles();
  for (std::size_t position = 0; position < tiles.size(); ++position) {
    const plist::Dictionary* tileData = itemTileData(tiles[position]);
    if (tileData == nullptr) continue;
    std::optional<std::string> tilePath = tileItemPath(*tileData);
    if (!tilePath) continue;
    RVPathComparison comparison = compareItemPaths(*tilePath, *path);
    // Already there: the Dock's preferences stay exactly as stored.
    if (comparison == RV_PATH_EQUAL) return true;
    if (comparison == RV_PATH_SLASH_EQUAL) dock->mark(position);
    // Without the check on identifier, two items that both lack one could compare equal. The
    // tile's identifier is looked up at its path, not taken from its record.
    if ((options & RV_OPTION_NO_DUPLICATE) != 0 && identifier &&
        bundleIdentifierAt(platform, *tilePath) == identifier) {
      dock->mark(position);
    }
  }
  dock->dropMarked();

  std::string messages;
  // A failure here discards the dropped tiles' removal too.
  std::optional<plist::Value> tile = newItemTile(platform, *path, *section, NewItemOptions{}, messages);
  platform.terminal.writeError(messages);
  if (!tile) return false;
  dock->append(std::move(*tile));
  std::move(*dock).writeBack(platform);
  return synchronizeDock(platform);
}

}  // namespace ravlin
