#include "edit/spacer.h"

#include <utility>

namespace ravlin {

DockPlanner spacerPlanner(SpacerKind kind, std::string sectionKey, Position position) {
  return [kind, key = std::move(sectionKey), position = std::move(position)](const plist::Dictionary& stored,
                                                                             std::string& /*notes*/) {
    // Spacers are never deduplicated: each run adds one.
    return placeNewTile(stored, key, newSpacerTile(kind), position, "spacer");
  };
}

}  // namespace ravlin
