// A change to the Dock's preferences: sections to set whole and top-level
// settings, in the order they are to be set.
#pragma once

#include "plist/value.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ravlin {

// What a change sets: whole sections by key, in order (apps first), and
// top-level values, in the order they were given, none for a key to remove.
struct DockChange {
  std::vector<std::pair<std::string, plist::Array>> sections;
  std::vector<std::pair<std::string, std::optional<plist::Value>>> settings;

  bool empty() const { return sections.empty() && settings.empty(); }
};

}  // namespace ravlin
