// The readers behind parse(), one per format; internal to the codec.
#pragma once

#include "plist/codec.h"

#include <memory>
#include <string_view>

namespace ravlin::plist {

// Containers nested deeper than this are refused: a file that deep is not a
// Dock's, and the reader and writer recurse per level.
inline constexpr int kMaxDepth = 512;

Result<Parsed> parseBinary(std::string_view bytes);
Result<Parsed> parseBinary(const Snapshot& snapshot);
Result<Parsed> parseXml(std::string_view bytes);

}  // namespace ravlin::plist
