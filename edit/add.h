// add's planner: the item at a path put in its section, replacing what
// names the same item, as the first release decides it; the façade's add
// makes the same decision.
#pragma once

#include "dock/constants.h"
#include "dock/new_tiles.h"
#include "dock/tile.h"
#include "edit/engine.h"
#include "edit/positions.h"
#include "platform/platform.h"

#include <string>
#include <string_view>

namespace ravlin {

// What add's later options ask of the tile it makes. Left as they are, the
// add of the first release.
struct AddChoices {
  NewItemOptions tile;  // -label, -view, -display, -sort
  Position position;    // -position: the end unless given
};

// The section add puts the item at path in: the applications for a ".app",
// the others for anything else.
const char* sectionForItem(std::string_view path);

// Whether -view, -display and -sort can apply to the item at path: a folder
// that add puts among the others, made a "directory-tile".
bool folderOptionsApply(const Platform& platform, const ItemString& path);

// The planner of the same add, for a path that add does not refuse: no
// change when the item is already in its section; else the section without
// the tiles it replaces and with the new tile placed. A tile made without
// its alias record is told in notes.
DockPlanner addPlanner(const Platform& platform, std::string path, ItemOptions options, AddChoices choices);
// The same, for the section stored under sectionKey whatever the item.
DockPlanner addPlanner(const Platform& platform, std::string sectionKey, std::string path,
                       ItemOptions options, AddChoices choices);

// The engine's settings for add as the first release makes it: the Dock
// bracket first, an unreadable store read as one without sections.
ChangeSettings addEditSettings(bool noKill);

}  // namespace ravlin
