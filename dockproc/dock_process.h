// The Dock process: finding it, quitting it, freezing the successor that
// the system relaunches, and letting that one run again and end so that a
// fresh Dock reads the edited preferences.
#pragma once

#include "platform/platform.h"
#include "plist/status.h"

#include <cstdint>
#include <functional>

namespace ravlin {

// The pid of the first process in the table whose bundle identifier is the
// Dock's; 0 when there is none.
std::int32_t findDockPid(const Platform& platform);

// Sends the quit event to the Dock; false when no process took it.
bool sendDockQuitEvent(const Platform& platform);

// Quits the running Dock, waits for the system to relaunch it and stops the
// new one, then takes the edit's lock; success at once when no Dock runs.
// From the stop on, an interrupt lets the frozen Dock run again before
// ravlin ends. Fails, with nothing printed, when the Dock does not come
// back, cannot be stopped, or the lock stays held (the Dock is then let go
// first: resumeAndKillDock, whose own failure is the one given).
Status quitAndStopDock(const Platform& platform);

// Lets the frozen Dock run and ends it, so that the system starts a fresh
// one; false when no Dock is found. Fails, with nothing printed, when the
// Dock cannot be resumed or ended.
Result<bool> resumeAndKillDock(const Platform& platform);

// Quits the Dock and freezes its successor, runs edit, then lets the Dock
// go and ends it; with noKill only runs edit. The status is 1 when the
// Dock could not be handled (after its message, once) or the edit failed.
int runInDockBracket(const Platform& platform, bool noKill, const std::function<bool()>& edit);

}  // namespace ravlin
