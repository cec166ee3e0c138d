// What a reading of the Dock shows of each tile, and the one-line form that
// list, find and the dry runs print.
#pragma once

#include "plist/value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

struct TileSummary {
  std::string kind;                  // "tile-type" without "-tile"; "?" when there is no such string
  std::optional<std::string> type;   // the raw "tile-type"
  std::optional<std::string> label;  // "file-label", or a url tile's "label"
  std::optional<std::string> path;   // a file or folder tile's tile path
  std::optional<std::string> url;    // stored URL string (type 15) or a url tile's URL
  std::optional<std::string> bundleIdentifier;  // the stored "bundle-identifier"
  // The path of a file or folder tile, the URL of a url tile; else empty.
  std::string location() const;
};

// Reads what the tile stores; anything missing or of the wrong kind on the
// way is left out. Looks nothing up.
TileSummary summarizeTile(const plist::Value& tile);

// "apps" or "others" for a section's stored key; the key itself for any other.
std::string_view sectionDisplayName(std::string_view key);

// Backslash, tab, newline and carriage return as \\ \t \n \r, other bytes
// below 0x20 and 0x7F as \xHH, so that a field never breaks its line.
std::string escapeField(std::string_view text);

// SECTION, POSITION (from 1), KIND, LABEL and LOCATION, tab-separated, with
// a closing newline.
std::string listLine(std::string_view sectionKey, std::size_t position, const plist::Value& tile);

// The label that -position after:/before: and apply compare: "file-label",
// or a url tile's "label"; nullptr when the tile has none.
const plist::String* tileLabel(const plist::Value& tile);

}  // namespace ravlin
