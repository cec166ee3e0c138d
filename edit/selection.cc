#include "edit/selection.h"

#include "dock/messages.h"

#include <utility>

namespace ravlin {

Result<std::shared_ptr<TileSelection>> compiledSelection(const Platform& platform,
                                                         std::optional<std::string> item, ItemOptions options,
                                                         SelectionScope scope, std::string_view verb) {
  auto selection = std::make_shared<TileSelection>(platform, std::move(item), options, std::move(scope));
  if (!selection->patternCompiled()) {
    return verbFailure(verb, "invalid regular expression");
  }
  return selection;
}

Result<std::vector<PlacedTile>> selectedForChange(TileSelection& selection, const plist::Dictionary& stored,
                                                  std::string_view verb) {
  std::optional<std::vector<PlacedTile>> selected = selectTiles(stored, selection);
  if (!selected) return verbFailure(verb, "regular expression search failed");
  if (selected->empty()) return verbFailure(verb, "no matching tile");
  return *std::move(selected);
}

}  // namespace ravlin
