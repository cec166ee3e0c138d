// link's planner: a new web link tile, placed once.
#pragma once

#include "edit/engine.h"
#include "edit/positions.h"

#include <string>

namespace ravlin {

// link: a new url tile placed in the section (placeNewTile), or no change
// when a url tile of the section already stores exactly that URL string.
DockPlanner linkPlanner(std::string url, std::string label, std::string sectionKey, Position position);

}  // namespace ravlin
