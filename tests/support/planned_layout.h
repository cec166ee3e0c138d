// What apply's planner makes of a layout, for the tests that plan one.
#pragma once

#include "edit/apply.h"
#include "tests/support/failure_line.h"

#include <optional>
#include <string>
#include <utility>

namespace ravlin::testing {

// The name the planned layouts' file is given in messages.
inline constexpr const char* kLayoutFile = "layout.json";

// planLayout's change, or nullopt; messages gets what the user is told,
// the failure's line included.
inline std::optional<DockChange> plannedLayout(const Platform& platform, const Layout& layout,
                                               const plist::Dictionary& stored, std::string& messages) {
  Result<DockChange> change = planLayout(platform, layout, kLayoutFile, stored, messages);
  messages += failureLine(change.status());
  if (!change) return std::nullopt;
  return *std::move(change);
}

}  // namespace ravlin::testing
