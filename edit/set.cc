// The planner of set: labels and folder options of tiles that are there.
#include "dock/constants.h"
#include "dock/messages.h"
#include "dock/tile.h"
#include "edit/planners.h"

#include <map>
#include <memory>

namespace ravlin {

namespace {

std::optional<DockChange> planSet(TileSelection& selection, const SetChoices& choices,
                                  const plist::Dictionary& stored, std::string& messages) {
  std::optional<std::vector<PlacedTile>> selected = selectedForChange(selection, stored, "set", messages);
  if (!selected) return std::nullopt;
  // Every selected tile is checked before any is changed.
  for (const PlacedTile& placed : *selected) {
    if (choices.folder.any() && tileKind(*placed.tile) != "directory") {
      messages += verbMessage("set", "-view, -display and -sort apply to folders only");
      return std::nullopt;
    }
  }
  for (const PlacedTile& placed : *selected) {
    if (placed.tile->asDictionary() == nullptr) {
      messages += verbMessage("set", std::string(sectionDisplayName(placed.sectionKey)) + " " +
                                         std::to_string(placed.position) + ": not a tile record");
      return std::nullopt;
    }
  }
  std::map<std::string_view, plist::Array> sections;
  for (const PlacedTile& placed : *selected) {
    auto [at, added] = sections.try_emplace(placed.sectionKey);
    if (added) at->second = *stored.findArray(placed.sectionKey);
    plist::Value& tile = at->second[placed.position - 1];
    const char* labelKey = tileLabelKey(tile);
    plist::Dictionary* tileData = editableTileData(tile);
    if (choices.label) tileData->set(labelKey, *choices.label);
    choices.folder.storeGiven(*tileData);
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

std::optional<DockPlanner> setPlanner(const Platform& platform, std::optional<std::string> item,
                                      unsigned options, SelectionScope scope, SetChoices choices,
                                      std::string& messages) {
  std::shared_ptr<TileSelection> selection =
      compiledSelection(platform, std::move(item), options, std::move(scope), "set", messages);
  if (selection == nullptr) return std::nullopt;
  return DockPlanner(
      [selection, choices = std::move(choices)](const plist::Dictionary& stored, std::string& planMessages) {
        return planSet(*selection, choices, stored, planMessages);
      });
}

}  // namespace ravlin
