// spacer's planner: a new spacer tile, placed.
#pragma once

#include "dock/new_tiles.h"
#include "edit/engine.h"
#include "edit/positions.h"

#include <string>

namespace ravlin {

// spacer: a new spacer tile of that kind placed in the section (placeNewTile).
DockPlanner spacerPlanner(SpacerKind kind, std::string sectionKey, Position position);

}  // namespace ravlin
