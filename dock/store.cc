/*
 * Reads a section's tile array out of the Dock's preferences, edits it in memory and hands it back
 * whole. Marked positions refer to the array as it stood before dropMarked, which removes them
 * together. After writeBack, synchronizeDock must still succeed for the edit to count as written.
 */
#include "dock/store.h"

#include "dock/constants.h"

#include <cmath>

namespace ravlin {

std::optional<DockSection> DockSection::read(const Platform& platform, std::string_view name) {
  std::optional<plist::Value> value = platform.preferences.copyAppValue(name, kDockBundleIdentifier);
  if (!value) return std::nullopt;
  plist::Array* tiles = value->asArray();
  if (tiles == nullptr) return std::nullopt;
  return DockSection(std::string(name), std::move(*tiles));
}

void DockSection::dropMarked() {
  if (marked_.empty()) return;
  plist::Array kept;
  kept.reserve(tiles_.size());
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    if (marked_.count(i) == 0) kept.push_back(std::move(tiles_[i]));
  }
  tiles_ = std::move(kept);
  marked_.clear();
}

// tiles_ is moved out, so the section is spent after this call.
void DockSection::writeBack(const Platform& platform) && {
  platform.preferences.setAppValue(name_, plist::Value(std::move(tiles_)), kDockBundleIdentifier);
}

bool synchronizeDock(const Platform& platform) {
  if (platform.preferences.appSynchronize(kDockBundleIdentifier)) return true;
  platform.terminal.writeError("ravlin: unable to write the Dock preferences\n");
  return false;
}

std::optional<std::int64_t> dockDateSeconds(double absoluteTime) {
  // 2^63 is an exact double; every value in [-2^63, 2^63) truncates into range.
  constexpr double kLimit = 9223372036854775808.0;
  // Written as a negation so that NaN, which fails both comparisons, is refused too.
  if (!(absoluteTime >= -kLimit && absoluteTime < kLimit)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(std::trunc(absoluteTime));
}

}  // namespace ravlin
