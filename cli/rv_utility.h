// RVUtility: every Dock operation the command line calls, each reporting
// success as a boolean. The tile edits live in tiles/, the Dock process
// control in dockproc/.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ravlin {

using ItemString = std::optional<std::string>;

class RVUtility {
 public:
  RVUtility() = delete;

  // Tile edits: read, change and write back the Dock's preference sections.
  static bool addTileWithItemAtPath(const Platform& platform, const ItemString& path, unsigned options);
  static bool addTileToSection(const Platform& platform, const ItemString& section, const ItemString& path,
                               unsigned options);
  static bool removeTileWithItemAtPath(const Platform& platform, const ItemString& item, unsigned options);
  static bool removeTiteWithItemAtPath(const Platform& platform, const ItemString& item, unsigned mode,
                                       unsigned options);

  // Dock process control. The fatal failures end the process through the
  // platform's terminal with status 1.
  static std::int32_t findDockPID(const Platform& platform);
  static bool sendQuitEventToDock(const Platform& platform);
  static bool quitAndStopDockProcess(const Platform& platform);
  static bool resumeAndKillDockProcess(const Platform& platform);
};

}  // namespace ravlin
