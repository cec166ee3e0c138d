#include "edit/set.h"

#include "dock/constants.h"
#include "dock/messages.h"
#include "dock/tile.h"
#include "edit/selection.h"

#include <map>
#include <memory>

namespace ravlin {

namespace {

Result<DockChange> planSet(TileSelection& selection, const SetChoices& choices,
                           const plist::Dictionary& stored) {
  Result<std::vector<PlacedTile>> selected = selectedForChange(selection, stored, "set");
  if (!selected) return selected.status();
  // Every selected tile is checked before any is changed.
  for (const PlacedTile& placed : *selected) {
    if (choices.folder.any() && !isFolderTile(*placed.tile)) {
      return verbFailure("set", "-view, -display and -sort apply to folders only");
    }
  }
  for (const PlacedTile& placed : *selected) {
    if (placed.tile->asDictionary() == nullptr) {
      return verbFailure("set", std::string(sectionDisplayName(placed.sectionKey)) + " " +
                                    std::to_string(placed.position) + ": not a tile record");
    }
  }
  std::map<std::string_view, plist::Array> sections;
  for (const PlacedTile& placed : *selected) {
    auto [at, added] = sections.try_emplace(placed.sectionKey);
    if (added) at->second = *stored.findArray(placed.sectionKey);
    plist::Value& tile = at->second[placed.position - 1];
    const char* labelKey = tileLabelKey(tile);
    editTileData(tile, [&](plist::Dictionary& tileData) {
      if (choices.label) tileData.set(labelKey, *choices.label);
      choices.folder.storeGiven(tileData);
    });
  }
  DockChange change;
  // Apps first, as every change lists its sections.
  for (const char* key : {kPersistentAppsSection, kPersistentOthersSection}) {
    auto it = sections.find(key);
    if (it != sections.end()) change.sections.emplace_back(key, std::move(it->second));
  }
  return change;
}

}  // namespace

Result<DockPlanner> setPlanner(const Platform& platform, std::optional<std::string> item, ItemOptions options,
                               SelectionScope scope, SetChoices choices) {
  Result<std::shared_ptr<TileSelection>> selection =
      compiledSelection(platform, std::move(item), options, std::move(scope), "set");
  if (!selection) return selection.status();
  return DockPlanner([selection = *std::move(selection), choices = std::move(choices)](
                         const plist::Dictionary& stored, std::string& /*notes*/) {
    return planSet(*selection, choices, stored);
  });
}

}  // namespace ravlin
