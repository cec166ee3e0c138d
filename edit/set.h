// set's planner: labels and folder options of tiles that are there.
#pragma once

#include "base/status.h"
#include "dock/constants.h"
#include "dock/matcher.h"
#include "dock/new_tiles.h"
#include "edit/engine.h"
#include "platform/platform.h"

#include <optional>
#include <string>

namespace ravlin {

// What set gives the tiles it selects.
struct SetChoices {
  std::optional<std::string> label;  // -label: never empty
  FolderOptions folder;              // -view, -display, -sort

  bool empty() const { return !label && !folder.any(); }
};

// set: the tiles selected as find selects them, each given the label (a
// url tile's "label", any other's "file-label") and the folder options
// asked for, only those; a tile already so stays as stored, so that the
// change is then empty. Fails as compiledSelection does. The planner fails
// on a failed search, no tile selected, folder options for a selection
// holding any tile but a "directory-tile", and a selected element that is
// no dictionary.
Result<DockPlanner> setPlanner(const Platform& platform, std::optional<std::string> item, ItemOptions options,
                               SelectionScope scope, SetChoices choices);

}  // namespace ravlin
