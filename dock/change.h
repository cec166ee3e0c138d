// A change to the Dock's preferences: sections to set whole and top-level
// settings, in the order they are to be set.
#pragma once

#include "plist/value.h"

#include <optional>
#include <string>
#include <string_view>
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

// Whether setting a section to tiles leaves what is stored as it is.
inline bool keepsSection(const plist::Dictionary& stored, std::string_view key, const plist::Array& tiles) {
  const plist::Array* old = stored.findArray(key);
  return old != nullptr && *old == tiles;
}

// Whether a setting (none: the key removed) leaves what is stored as it is.
inline bool keepsSetting(const plist::Dictionary& stored, std::string_view key,
                         const std::optional<plist::Value>& value) {
  const plist::Value* old = stored.find(key);
  return value ? old != nullptr && *old == *value : old == nullptr;
}

}  // namespace ravlin
