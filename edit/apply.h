// The change that brings the Dock to a layout.
#pragma once

#include "base/status.h"
#include "edit/engine.h"
#include "layout/layout.h"
#include "platform/platform.h"
#include "plist/value.h"

#include <optional>
#include <string>

namespace ravlin {

// Each section the layout names is rebuilt in the layout's order: an entry
// takes the first stored tile of that section, not taken yet, for the same
// item (a file or folder tile for the same path as add decides it, a url
// tile with the same URL string, a spacer tile of the same kind), kept as
// stored but for the label and folder options the entry gives; an entry
// that finds none gets a new tile (newItemTile, newSpacerTile, newUrlTile),
// or none when it is optional and nothing is at its path. Stored tiles no
// entry took are dropped. Each setting takes the kind of the number stored
// under its key; one equal to the stored value gives that value, so that it
// changes nothing; one without a value removes its key. A key that the
// known settings do not hold must keep the kind (boolean, number or string)
// of the value stored under it, and one not stored must not be within two
// edits of a known key. Looks at the file system only for new tiles, and
// tells in notes of any made without its alias record. Fails with
// "ravlin: apply: ..." when a path leads to nothing, a file is given folder
// options, or with "ravlin: apply: FILE: settings ..." (file as given)
// when a setting is refused.
Result<DockChange> planLayout(const Platform& platform, const Layout& layout, std::string_view file,
                              const plist::Dictionary& stored, std::string& notes);

}  // namespace ravlin
