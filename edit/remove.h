// remove's planner: the tiles a selection takes, out of every section it
// searches.
#pragma once

#include "dock/constants.h"
#include "dock/matcher.h"
#include "edit/engine.h"
#include "platform/platform.h"

#include <optional>
#include <string>

namespace ravlin {

// The engine's settings for remove as the first release makes it: those of
// add (addEditSettings), writing back every section it searched.
ChangeSettings removeEditSettings(bool noKill);

// The planner of remove, for an item that remove does not refuse (nullopt:
// no argument, every tile the scope takes): each searched section that is
// stored, without the tiles selected.
DockPlanner removePlanner(const Platform& platform, std::optional<std::string> item, ItemOptions options,
                          SelectionScope scope = {});

}  // namespace ravlin
