#include "edit/remove.h"

#include "dock/messages.h"
#include "edit/add.h"

#include <memory>
#include <vector>

namespace ravlin {

namespace {

// Each searched section that is stored, without the tiles selected.
DockPlanner sectionsWithout(std::shared_ptr<TileSelection> search) {
  // Captures the shared pointer by value, so the selection lives as long as the planner does.
  return [search](const plist::Dictionary& stored, std::string& /*notes*/) -> Result<DockChange> {
    DockChange change;
    for (const char* key : search->sections()) {
      const plist::Array* tiles = stored.findArray(key);
      if (tiles == nullptr) continue;
      std::optional<std::vector<std::size_t>> positions = search->select(*tiles);
      // Returning here also drops the sections already gathered in change.
      if (!positions) return verbFailure("remove", "regular expression search failed");
      plist::Array kept;
      kept.reserve(tiles->size());
      std::size_t next = 0;
      for (std::size_t i = 0; i < tiles->size(); ++i) {
        // Needs positions in ascending order: with {1, 3} of four tiles, next advances at 1 and 3,
        // and tiles 0 and 2 are kept.
        if (next < positions->size() && (*positions)[next] == i) {
          ++next;
        } else {
          kept.push_back((*tiles)[i]);
        }
      }
      // Added even when no tile was selected, which writeUnchanged relies on to write it back.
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
  // Taking a broken file for an empty Dock would report nothing removed as
  // a success, and hide the fault from the user.
  settings.unreadableAsEmpty = false;
  return settings;
}

DockPlanner removePlanner(const Platform& platform, std::optional<std::string> item, ItemOptions options,
                          SelectionScope scope) {
  return sectionsWithout(
      std::make_shared<TileSelection>(platform, std::move(item), options, std::move(scope)));
}

}  // namespace ravlin
