// The one-line form of a tile that list, find and the dry runs print.
#pragma once

#include "plist/value.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ravlin {

// SECTION, POSITION (from 1), KIND, LABEL and LOCATION, tab-separated, with
// a closing newline.
std::string listLine(std::string_view sectionKey, std::size_t position, const plist::Value& tile);

}  // namespace ravlin
