// What each changing verb decides, as planners of the change engine
// (tiles/change.h): pure functions of the stored values, so that a dry run
// and the edit under the lock reach the same result. add and remove make
// their edits of the first release with the same decisions.
#pragma once

#include "cli/rv_utility.h"
#include "platform/platform.h"
#include "plist/value.h"
#include "edit/engine.h"
#include "dock/new_tiles.h"
#include "dock/words.h"

#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

// "ravlin: missing section "KEY"" and a newline, for an edit whose section
// is absent or not an array.
std::string missingSectionMessage(std::string_view sectionKey);

// What add's later options ask of the tile it makes. Left as they are, the
// add of the first release.
struct AddChoices {
  NewItemOptions tile;  // -label, -view, -display, -sort
  Position position;    // -position: the end unless given
};

// add's refusals of its argument, made before anything is read: with
// -bundle-identifier add's usage, nothing for an absent path, "ravlin: add:
// absolute file or folder path" for a relative one. Printed on the
// terminal; true when refused.
bool addRefuses(const Platform& platform, const ItemString& path, unsigned options);

// Whether -view, -display and -sort can apply to the item at path: a folder
// that add puts among the others, made a "directory-tile".
bool folderOptionsApply(const Platform& platform, const ItemString& path);

// add as the first release makes it, with the choices: refusals, the
// section by the item's extension, the section read under the lock, the
// decision, the write. Prints its messages; false when the add failed.
bool addItemAtPath(const Platform& platform, const ItemString& path, unsigned options,
                   const AddChoices& choices);
bool addItemToSection(const Platform& platform, const ItemString& section, const ItemString& path,
                      unsigned options, const AddChoices& choices);

// The planner of the same add, for a path that addRefuses let through: no
// change when the item is already in its section; else the section without
// the tiles it replaces and with the new tile placed.
DockPlanner addPlanner(const Platform& platform, std::string path, unsigned options, AddChoices choices);

// remove's refusals made before anything is read: -no-duplicate gives
// remove's usage; an absent item fails silently. True when refused.
bool removeRefuses(const Platform& platform, const ItemString& item, unsigned options);

// The planner of remove, for an item that removeRefuses let through: each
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

// The kind that spacer's optional word names: normal, small or flexible.
std::optional<SpacerKind> spacerKindNamed(std::string_view word);

// spacer: a new spacer tile of that kind placed in the section.
DockPlanner spacerPlanner(SpacerKind kind, std::string sectionKey, Position position);

// link: a new url tile placed in the section, or no change when a url tile
// of the section already stores exactly that URL string.
DockPlanner linkPlanner(std::string url, std::string label, std::string sectionKey, Position position);

}  // namespace ravlin
