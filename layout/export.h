// The Dock as a layout that apply reads back: export's text.
#pragma once

#include "plist/value.h"

#include <string>
#include <string_view>

namespace ravlin {

struct ExportedLayout {
  // One JSON object and a newline: "apps" and "others" for each section
  // stored as an array, then "settings" with the known settings stored, in
  // the table's order.
  std::string json;
  // "ravlin: export: SECTION POSITION: cannot be described in a layout"
  // for each tile left out (and the same with settings "KEY" for a known
  // setting whose stored value apply would refuse), in order; empty when
  // the layout describes the Dock whole.
  std::string messages;
};

// Describes the stored Dock as apply's layout: a file or folder tile by its
// tile path ("~/REST" inside homeFolder) with its label when not empty and,
// for a "directory-tile" among the others, each stored folder option that
// has a word; a url tile by its URL with its label; a spacer by its kind.
// A tile is left out when apply could not take its entry back to the same
// tile: no label, values of the wrong kind, a path that is not absolute, a
// URL without a scheme, text that is not UTF-8 or holds a NUL, the same
// path or URL as an earlier tile of its section, a kind no entry names.
// Looks nothing up.
ExportedLayout exportLayout(const plist::Dictionary& stored, std::string_view homeFolder);

}  // namespace ravlin
