#include "dock/selection.h"

#include "dock/constants.h"

namespace ravlin {

std::vector<PlacedTile> dockTiles(const plist::Dictionary& dock) {
  std::vector<PlacedTile> tiles;
  for (const char* key : {kPersistentAppsSection, kPersistentOthersSection}) {
    const plist::Array* elements = dock.findArray(key);
    if (elements == nullptr) continue;
    for (std::size_t i = 0; i < elements->size(); ++i) tiles.push_back({key, i + 1, &(*elements)[i]});
  }
  return tiles;
}

std::optional<std::vector<PlacedTile>> selectTiles(const plist::Dictionary& dock, TileSelection& selection) {
  std::vector<PlacedTile> selected;
  if (selection.namesNothing()) return selected;
  for (const char* key : selection.sections()) {
    const plist::Array* elements = dock.findArray(key);
    if (elements == nullptr) continue;
    std::optional<std::vector<std::size_t>> positions = selection.select(*elements);
    if (!positions) return std::nullopt;
    for (std::size_t i : *positions) selected.push_back({key, i + 1, &(*elements)[i]});
  }
  return selected;
}

}  // namespace ravlin
