#include "dock/constants.h"
#include "dock/matcher.h"
#include "dock/messages.h"
#include "dock/tile.h"
#include "edit/planners.h"

#include <memory>
#include <vector>

namespace ravlin {

namespace {

// remove's decision on one section: the positions (from 0) of the file and
// folder tiles that match, in order; nullopt, after the message, when a
// search failed.
std::optional<std::vector<std::size_t>> removalPositions(TileMatcher& matcher, const plist::Array& tiles,
                                                         std::string& messages) {
  std::vector<std::size_t> positions;
  for (std::size_t position = 0; position < tiles.size(); ++position) {
    const plist::Dictionary* tileData = itemTileData(tiles[position]);
    if (tileData == nullptr) continue;
    const Match match = matcher.matches(*tileData);
    if (match == Match::kFailed) {
      messages += verbMessage("remove", "regular expression search failed");
      return std::nullopt;
    }
    if (match == Match::kYes) positions.push_back(position);
  }
  return positions;
}

}  // namespace

ChangeSettings removeEditSettings(bool noKill) {
  ChangeSettings settings = addEditSettings(noKill);
  settings.verb = "remove";
  settings.writeUnchanged = true;
  return settings;
}

DockPlanner removePlanner(const Platform& platform, std::string item, unsigned options) {
  const unsigned mode = selectionMode(item, options);
  return removePlanner(platform, std::move(item), mode, options);
}

DockPlanner removePlanner(const Platform& platform, std::string item, unsigned mode, unsigned options) {
  auto search = std::make_shared<TileSelection>(platform, std::move(item), mode, options);
  return [search](const plist::Dictionary& stored, std::string& messages) -> std::optional<DockChange> {
    DockChange change;
    for (const char* key : selectedSections(search->mode)) {
      const plist::Value* value = stored.find(key);
      const plist::Array* tiles = value == nullptr ? nullptr : value->asArray();
      if (tiles == nullptr) continue;
      std::optional<std::vector<std::size_t>> positions = removalPositions(search->matcher, *tiles, messages);
      if (!positions) return std::nullopt;
      plist::Array kept;
      kept.reserve(tiles->size());
      std::size_t next = 0;
      for (std::size_t i = 0; i < tiles->size(); ++i) {
        if (next < positions->size() && (*positions)[next] == i) {
          ++next;
        } else {
          kept.push_back((*tiles)[i]);
        }
      }
      change.sections.emplace_back(key, std::move(kept));
    }
    return change;
  };
}

}  // namespace ravlin
