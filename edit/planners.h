// What each changing verb decides, as planners of the change engine
// (edit/engine.h): pure functions of the stored values, so that a dry run
// and the edit under the lock reach the same result. add and remove make
// their edits of the first release with the same decisions.
#pragma once

#include "dock/new_tiles.h"
#include "dock/tile.h"
#include "dock/words.h"
#include "edit/engine.h"
#include "edit/positions.h"
#include "platform/platform.h"
#include "plist/value.h"

#include <optional>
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

// add as the first release makes it, in the section given: the section read
// under the lock, the decision, the write. Prints its messages; false when
// the add failed.
bool addItemToSection(const Platform& platform, const ItemString& section, const ItemString& path,
                      unsigned options, const AddChoices& choices);

// The planner of the same add, for a path that add does not refuse: no
// change when the item is already in its section; else the section without
// the tiles it replaces and with the new tile placed.
DockPlanner addPlanner(const Platform& platform, std::string path, unsigned options, AddChoices choices);

// remove as the first release makes it: every section that mode searches
// is read under the lock and searched before any is written, then each is
// written back without the tiles that match, and the Dock synchronized.
// Prints its messages; false when a search or the write failed.
bool removeItemFromSections(const Platform& platform, const ItemString& item, unsigned mode,
                            unsigned options);

// The planner of remove, for an item that remove does not refuse: each
// searched section that is stored, without the tiles that match.
DockPlanner removePlanner(const Platform& platform, std::string item, unsigned options);

// move: the file and folder tiles selected as find selects them (an empty
// item selects none), each moved to position within its own section, those
// of one section keeping their order. nullopt, after "ravlin: move: invalid
// regular expression" in messages, when a pattern was asked for, for a non-empty item, and does not
// compile. The planner fails on a missing section (each searched one,
// before anything else), a failed search, no tile selected, a missing
// anchor.
std::optional<DockPlanner> movePlanner(const Platform& platform, std::string item, unsigned options,
                                       Position position, std::string& messages);

// spacer: a new spacer tile of that kind placed in the section.
DockPlanner spacerPlanner(SpacerKind kind, std::string sectionKey, Position position);

// link: a new url tile placed in the section, or no change when a url tile
// of the section already stores exactly that URL string.
DockPlanner linkPlanner(std::string url, std::string label, std::string sectionKey, Position position);

}  // namespace ravlin
