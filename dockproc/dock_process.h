// The Dock process: finding it, quitting it, freezing the successor that
// the system relaunches, and letting that one run again and end so that a
// fresh Dock reads the edited preferences.
#pragma once

#include "base/status.h"
#include "platform/platform.h"

#include <cstdint>
#include <functional>

namespace ravlin {

// The pid of the first process in the table whose bundle identifier is the
// Dock's; 0 when there is none.
std::int32_t findDockPid(const Platform& platform);

// Sends the quit event to the Dock; false when no process took it.
bool sendDockQuitEvent(const Platform& platform);

// How the bracket restarts the Dock: the one setting in which add and
// remove, as the first release makes them, differ from the later verbs.
enum class DockRestart {
  // After the quit event, up to fifteen looks for the relaunched Dock, half
  // a second apart; the edit's lock is taken once the Dock is frozen, and
  // waited for at most 10 seconds.
  kFirstRelease,
  // The edit's lock first, waited for as long as it takes while the Dock
  // still runs, so that another run's lock never keeps the Dock stopped;
  // then, after the quit event, a look every 10 ms for at most 7.5 seconds
  // in all, so that the relaunched Dock is frozen as soon as it is seen.
  kPrompt,
};

// Quits the running Dock, waits for the system to relaunch it and stops the
// new one, taking the edit's lock where restart says; success at once when
// no Dock runs (the lock then taken all the same under kPrompt). From the
// stop on, an interrupt lets the frozen Dock run again before ravlin ends.
// Fails, with nothing printed, when the Dock does not come back, cannot be
// stopped, or the lock stays held (the Dock is then let go first:
// resumeAndKillDock, whose own failure is the one given).
Status quitAndStopDock(const Platform& platform, DockRestart restart = DockRestart::kFirstRelease);

// To be told as the edit's write begins: from then on an interrupt, or the
// guardian should ravlin die, ends the frozen Dock as resumeAndKillDock
// does, rather than only letting it run, so that the next Dock reads the
// edit instead of one that goes on showing, and may write back, the old.
void dockEditWriting(const Platform& platform);

// Lets the frozen Dock run and ends it, so that the system starts a fresh
// one; false when no Dock is found. A Dock that is gone by the time it is
// signalled (another run ended it) counts as ended. Fails, with nothing
// printed, when the Dock cannot be resumed or ended.
Result<bool> resumeAndKillDock(const Platform& platform);

// Quits the Dock and freezes its successor (as the first release does),
// runs edit, then lets the Dock go and ends it; with noKill only runs edit.
// Prints nothing. Fails when the Dock could not be stopped (edit not run),
// when edit fails, or when no Dock is left to restart or it cannot be
// restarted; the message is what is still to be told: the edit's failure
// and the restart's, a line each, or nothing when the only failure has
// no message (edit told its own, or there is no Dock to bring back).
Status runInDockBracket(const Platform& platform, bool noKill, const std::function<Status()>& edit);

}  // namespace ravlin
