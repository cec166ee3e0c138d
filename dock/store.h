// How the Dock stores what ravlin writes beside its tiles: its dates.
#pragma once

#include <cstdint>
#include <optional>

namespace ravlin {

// The Dock's date convention: an absolute time truncated toward zero to whole
// seconds; nullopt when the time has no such value (not finite, or beyond a
// signed 64-bit integer).
std::optional<std::int64_t> dockDateSeconds(double absoluteTime);

}  // namespace ravlin
