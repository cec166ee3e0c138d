#include "dock/constants.h"
#include "dock/matcher.h"
#include "dock/messages.h"
#include "dock/tile.h"
#include "edit/planners.h"

#include <memory>
#include <vector>

namespace ravlin {

namespace {

// remove's decision on one section: the positions (from 0) of the tiles the
// selection takes, in order; nullopt, after the message, when a search
// failed.
std::optional<std::vector<std::size_t>> removalPositions(TileSelection& selection, const plist::Array& tiles,
                                                         std::string& messages) {
  std::optional<std::vector<std::size_t>> positions = selection.select(tiles);
  if (!positions) messages += verbMessage("remove", "regular expression search failed");
  return positions;
}

// Each searched section that is stored, without the tiles selected.
DockPlanner sectionsWithout(std::shared_ptr<TileSelection> search) {
  return [search](const plist::Dictionary& stored, std::string& messages) -> std::optional<DockChange> {
    DockChange change;
    for (const char* key : search->sections()) {
      const plist::Array* tiles = stored.findArray(key);
      if (tiles == nullptr) continue;
      std::optional<std::vector<std::size_t>> positions = removalPositions(*search, *tiles, messages);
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

}  // namespace

ChangeSettings removeEditSettings(bool noKill) {
  ChangeSettings settings = addEditSettings(noKill);
  settings.verb = "remove";
  settings.writeUnchanged = true;
  return settings;
}

DockPlanner removePlanner(const Platform& platform, std::string item, unsigned mode, unsigned options) {
  return sectionsWithout(
      std::make_shared<TileSelection>(platform, std::move(item), mode, options, SelectionScope{}));
}

DockPlanner removePlanner(const Platform& platform, std::optional<std::string> item, unsigned options,
                          SelectionScope scope) {
  return sectionsWithout(
      std::make_shared<TileSelection>(platform, std::move(item), options, std::move(scope)));
}

}  // namespace ravlin
