// The readers behind parse(), one per format; internal to the codec.
#pragma once

#include "plist/codec.h"

#include <memory>
#include <string_view>

namespace ravlin::plist {

// Containers nested deeper than this are refused: a file that deep is not a
// Dock's, and the reader and writer recurse per level.
inline constexpr int kMaxDepth = 512;

ParseResult parseBinary(std::string_view bytes);
ParseResult parseBinary(const Snapshot& snapshot);
ParseResult parseXml(std::string_view bytes);

}  // namespace ravlin::plist
