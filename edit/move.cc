#include "edit/move.h"

#include "dock/messages.h"
#include "edit/selection.h"

#include <memory>
#include <vector>

namespace ravlin {

namespace {

Result<DockChange> planMove(TileSelection& selection, const Position& position,
                            const plist::Dictionary& stored) {
  const std::vector<const char*> keys = selection.sections();
  // This must come first: the second loop dereferences findArray for these same keys without a
  // null check.
  for (const char* key : keys) {
    if (stored.findArray(key) == nullptr) return missingSection(key);
  }
  Result<std::vector<PlacedTile>> selected = selectedForChange(selection, stored, "move");
  if (!selected) return selected.status();
  DockChange change;
  for (const char* key : keys) {
    const plist::Array& tiles = *stored.findArray(key);
    std::vector<bool> moves(tiles.size(), false);
    bool any = false;
    for (const PlacedTile& placed : *selected) {
      if (std::string_view(placed.sectionKey) != key) continue;
      // Selected positions count from 1, the flags from 0.
      moves[placed.position - 1] = true;
      any = true;
    }
    if (!any) continue;
    plist::Array rest;
    plist::Array moving;
    // Both halves keep stored order. With Editor and Notes selected from Editor, _, Mail, Notes,
    // Mail, rest is _, Mail, Mail and moving is Editor, Notes; position 2 then gives _, Editor,
    // Notes, Mail, Mail.
    for (std::size_t i = 0; i < tiles.size(); ++i) (moves[i] ? moving : rest).push_back(tiles[i]);
    Result<plist::Array> section = placeTiles(std::move(rest), std::move(moving), position, "move", key);
    if (!section) return section.status();
    change.sections.emplace_back(key, *std::move(section));
  }
  return change;
}

}  // namespace

Result<DockPlanner> movePlanner(const Platform& platform, std::optional<std::string> item,
                                ItemOptions options, SelectionScope scope, Position position) {
  Result<std::shared_ptr<TileSelection>> selection =
      compiledSelection(platform, std::move(item), options, std::move(scope), "move");
  if (!selection) return selection.status();
  return DockPlanner([selection = *std::move(selection), position = std::move(position)](
                         const plist::Dictionary& stored, std::string& /*notes*/) {
    return planMove(*selection, position, stored);
  });
}

}  // namespace ravlin
