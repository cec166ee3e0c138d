#include "dock/constants.h"
#include "dock/matcher.h"
#include "dock/messages.h"
#include "dock/store.h"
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

}  // namespace

bool removeItemFromSections(const Platform& platform, const ItemString& item, unsigned mode,
                            unsigned options) {
  if (!item) return false;
  TileSelection selection(platform, *item, mode, options, SelectionScope{});
  return removeSelectedTiles(platform, selection);
}

bool removeSelectedTiles(const Platform& platform, TileSelection& selection) {
  // Every section is searched before any is written, so that a search that
  // fails leaves the store untouched.
  std::vector<DockSection> edited;
  for (const char* name : selection.sections()) {
    std::optional<DockSection> section = DockSection::read(platform, name);
    if (!section) continue;
    std::string messages;
    std::optional<std::vector<std::size_t>> positions =
        removalPositions(selection, section->tiles(), messages);
    if (!positions) {
      platform.terminal.writeError(messages);
      return false;
    }
    for (std::size_t position : *positions) section->mark(position);
    section->dropMarked();
    edited.push_back(std::move(*section));
  }
  for (DockSection& section : edited) std::move(section).writeBack(platform);
  return synchronizeDock(platform);
}

DockPlanner removePlanner(const Platform& platform, std::optional<std::string> item, unsigned options,
                          SelectionScope scope) {
  auto search = std::make_shared<TileSelection>(platform, std::move(item), options, std::move(scope));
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

}  // namespace ravlin
