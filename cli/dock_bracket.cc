/*
 * Turns the Dock's quit-and-stop and resume-and-kill steps into a wrapper for one edit or a pair
 * of callbacks, and copies a command line's settings.
 */
#include "cli/dock_bracket.h"

#include "cli/rv_utility.h"

namespace ravlin {

int runInDockBracket(const Platform& platform, bool noKill, const std::function<bool()>& edit) {
  if (noKill) return edit() ? 0 : 1;
  if (!RVUtility::quitAndStopDockProcess(platform)) return 1;
  const bool result = edit();
  // Reached after a failed edit too, so the stopped Dock is let go.
  if (!RVUtility::resumeAndKillDockProcess(platform)) return 1;
  return result ? 0 : 1;
}

DockBracket dockBracket(const Platform& platform) {
  // Both callbacks hold platform by reference; it must outlive the bracket.
  return DockBracket{[&platform] { return RVUtility::quitAndStopDockProcess(platform); },
                     [&platform] { return RVUtility::resumeAndKillDockProcess(platform); }};
}

ChangeSettings changeSettings(const char* verb, const Invocation& invocation) {
  ChangeSettings settings;
  settings.verb = verb;
  settings.dryRun = invocation.dryRun;
  settings.noKill = invocation.noKill;
  settings.waitSeconds = invocation.waitSeconds;
  return settings;
}

}  // namespace ravlin
