// How the Dock stores the dates ravlin writes beside its tiles.
#pragma once

#include <cstdint>
#include <optional>

namespace ravlin {

// The Dock's date convention: an absolute time truncated toward zero to whole
// seconds; nullopt when the time has no such value (not finite, or beyond a
// signed 64-bit integer).
std::optional<std::int64_t> dockDateSeconds(double absoluteTime);

}  // namespace ravlin
