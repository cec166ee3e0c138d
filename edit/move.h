// move's planner: tiles that are there, to a new place in their section.
#pragma once

#include "base/status.h"
#include "dock/constants.h"
#include "dock/matcher.h"
#include "edit/engine.h"
#include "edit/positions.h"
#include "platform/platform.h"

#include <optional>
#include <string>

namespace ravlin {

// move: the tiles selected as find selects them (an empty item selects
// none), each moved to position within its own section, those of one
// section keeping their order. Fails as compiledSelection does. The planner
// fails on a missing section (each searched one, before anything else), a
// failed search, no tile selected, a missing anchor.
Result<DockPlanner> movePlanner(const Platform& platform, std::optional<std::string> item,
                                ItemOptions options, SelectionScope scope, Position position);

}  // namespace ravlin
