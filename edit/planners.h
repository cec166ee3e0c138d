// What each changing verb decides, as planners of the change engine
// (edit/engine.h): pure functions of the stored values, so that a dry run
// and the edit under the lock reach the same result. add and remove make
// their edits of the first release with the same decisions.
#pragma once

#include "dock/matcher.h"
#include "dock/new_tiles.h"
#include "dock/tile.h"
#include "dock/words.h"
#include "edit/engine.h"
#include "edit/positions.h"
#include "platform/platform.h"
#include "plist/value.h"
#include "show/reading.h"

#include <memory>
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

// The planner of the same add, for a path that add does not refuse: no
// change when the item is already in its section; else the section without
// the tiles it replaces and with the new tile placed.
DockPlanner addPlanner(const Platform& platform, std::string path, unsigned options, AddChoices choices);
// The same, for the section stored under sectionKey whatever the item.
DockPlanner addPlanner(const Platform& platform, std::string sectionKey, std::string path, unsigned options,
                       AddChoices choices);

// The engine's settings for add and remove as the first release makes
// them: the Dock bracket first, an unreadable store read as one without
// sections; remove writes back every section it searched.
ChangeSettings addEditSettings(bool noKill);
ChangeSettings removeEditSettings(bool noKill);

// The same, searching as mode says (kCompareByPath, kCompareByName or
// kCompareByBundleIdentifier), with no scope.
DockPlanner removePlanner(const Platform& platform, std::string item, unsigned mode, unsigned options);

// The planner of remove, for an item that remove does not refuse (nullopt:
// no argument, every tile the scope takes): each searched section that is
// stored, without the tiles selected.
DockPlanner removePlanner(const Platform& platform, std::optional<std::string> item, unsigned options,
                          SelectionScope scope = {});

// move: the tiles selected as find selects them (an empty item selects
// none), each moved to position within its own section, those of one
// section keeping their order. nullopt as compiledSelection gives it. The
// planner fails on a missing section (each searched one, before anything
// else), a failed search, no tile selected, a missing anchor.
std::optional<DockPlanner> movePlanner(const Platform& platform, std::optional<std::string> item,
                                       unsigned options, SelectionScope scope, Position position,
                                       std::string& messages);

// What set gives the tiles it selects.
struct SetChoices {
  std::optional<std::string> label;  // -label: never empty
  FolderOptions folder;              // -view, -display, -sort

  bool empty() const { return !label && !folder.any(); }
};

// set: the tiles selected as find selects them, each given the label (a
// url tile's "label", any other's "file-label") and the folder options
// asked for, only those; a tile already so stays as stored, so that the
// change is then empty. nullopt as compiledSelection gives it. The planner
// fails on a failed search, no tile selected, folder options for a
// selection holding any tile but a "directory-tile", and a selected element
// that is no dictionary.
std::optional<DockPlanner> setPlanner(const Platform& platform, std::optional<std::string> item,
                                      unsigned options, SelectionScope scope, SetChoices choices,
                                      std::string& messages);

// The selection that move and set plan with, its pattern compiled once;
// nullptr, after "ravlin: VERB: invalid regular expression" in messages,
// when a non-empty argument is a pattern that does not compile.
std::shared_ptr<TileSelection> compiledSelection(const Platform& platform, std::optional<std::string> item,
                                                 unsigned options, SelectionScope scope,
                                                 std::string_view verb, std::string& messages);

// The tiles a change selects (selectTiles); nullopt, after "ravlin: VERB:
// regular expression search failed" or "ravlin: VERB: no matching tile" in
// messages, when the search failed or took none.
std::optional<std::vector<PlacedTile>> selectedForChange(TileSelection& selection,
                                                         const plist::Dictionary& stored,
                                                         std::string_view verb, std::string& messages);

// spacer: a new spacer tile of that kind placed in the section.
DockPlanner spacerPlanner(SpacerKind kind, std::string sectionKey, Position position);

// link: a new url tile placed in the section, or no change when a url tile
// of the section already stores exactly that URL string.
DockPlanner linkPlanner(std::string url, std::string label, std::string sectionKey, Position position);

}  // namespace ravlin
