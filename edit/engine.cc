#include "edit/engine.h"

#include "dock/constants.h"
#include "dock/messages.h"
#include "dock/words.h"
#include "dockproc/dock_process.h"
#include "platform/terminal.h"
#include "show/dry_run.h"

#include <cmath>

namespace ravlin {

namespace {

constexpr long kWaitStepNanoseconds = 250000000;  // four looks a second

bool sectionsReady(const Platform& platform) {
  std::optional<plist::Dictionary> stored = platform.preferences.peekAppValues(kDockBundleIdentifier);
  return stored && stored->findArray(kPersistentAppsSection) != nullptr &&
         stored->findArray(kPersistentOthersSection) != nullptr;
}

// What a plan tells the user: its notes, then the failure's line if it
// failed, in one write.
std::string toldOf(std::string notes, const Status& plan) {
  if (!plan.ok()) notes += plan.message() + "\n";
  return notes;
}

}  // namespace

void dropUnchanged(const plist::Dictionary& stored, DockChange& change) {
  std::erase_if(change.sections, [&](const auto& section) {
    const plist::Array* old = stored.findArray(section.first);
    return old != nullptr && *old == section.second;
  });
  std::erase_if(change.settings, [&](const auto& setting) {
    const plist::Value* old = stored.find(setting.first);
    return old != nullptr && *old == setting.second;
  });
}

bool waitForDockSections(const Platform& platform, const char* verb, double seconds) {
  const double deadline = platform.signals.monotonicSeconds() + seconds;
  for (;;) {
    if (sectionsReady(platform)) return true;
    const double left = deadline - platform.signals.monotonicSeconds();
    if (left <= 0) break;
    const double step = std::min(left, static_cast<double>(kWaitStepNanoseconds) / 1e9);
    platform.signals.pause(0, static_cast<long>(step * 1e9));
  }
  platform.terminal.writeError(verbMessage(verb, "the Dock's preferences are not ready"));
  return false;
}

bool editUnderLock(const Platform& platform, const ChangeSettings& settings, const DockPlanner& planner) {
  // The Dock may have written its own values as it quit: the change is
  // worked out again on what is stored now, under the lock.
  std::optional<plist::Dictionary> locked = platform.preferences.copyAppValues(kDockBundleIdentifier);
  if (!locked && settings.unreadableAsEmpty) locked.emplace();
  if (!locked) {
    platform.terminal.writeError(verbMessage(settings.verb, "unable to read the Dock preferences"));
    platform.preferences.appSynchronize(kDockBundleIdentifier);
    return false;
  }
  std::string notes;
  Result<DockChange> change = planner(*locked, notes);
  platform.terminal.writeError(toldOf(notes, change.status()));
  // The first release synchronizes only what it sets, holding the lock to
  // the end of the run otherwise; a later verb lets it go at once.
  if (!change) {
    if (!settings.bracketFirst) platform.preferences.appSynchronize(kDockBundleIdentifier);
    return false;
  }
  if (!settings.writeUnchanged) dropUnchanged(*locked, *change);
  if (settings.bracketFirst && !settings.writeUnchanged && change->empty()) return true;
  // What the plan was made from is not needed by the write: it goes before
  // the writer's own tables are made.
  locked.reset();
  for (auto& [key, tiles] : change->sections) {
    platform.preferences.setAppValue(key, plist::Value(std::move(tiles)), kDockBundleIdentifier);
  }
  for (auto& [key, value] : change->settings) {
    platform.preferences.setAppValue(key, std::move(value), kDockBundleIdentifier);
  }
  *change = DockChange();
  // From the moment the file may be replaced, a run cut short must not
  // leave the frozen Dock to go on with the old tiles.
  dockEditWriting(platform);
  if (platform.preferences.appSynchronize(kDockBundleIdentifier)) return true;
  platform.terminal.writeError("ravlin: unable to write the Dock preferences\n");
  return false;
}

namespace {

// The look at what is stored now, without the lock: the status to end with
// when it settles the run (a plan that fails or changes nothing, a dry run,
// a check), else nullopt. Its read and plan end with it, so that the run
// never holds two reads of a large file at once.
std::optional<int> lookFirst(const Platform& platform, const ChangeSettings& settings,
                             const DockPlanner& planner) {
  const bool lookOnly = settings.dryRun || settings.check;
  std::optional<plist::Dictionary> stored = platform.preferences.peekAppValues(kDockBundleIdentifier);
  if (!stored) {
    platform.terminal.writeError(verbMessage(settings.verb, "unable to read the Dock preferences"));
    return 1;
  }
  std::string notes;
  Result<DockChange> change = planner(*stored, notes);
  if (change) dropUnchanged(*stored, *change);
  if (!change || change->empty() || lookOnly) {
    platform.terminal.writeError(toldOf(notes, change.status()));
    if (!change) return 1;
    if (settings.dryRun && !platform.terminal.writeOutput(describeChange(*stored, *change))) {
      platform.terminal.writeError(verbMessage(settings.verb, "unable to write to standard output"));
      return 1;
    }
    if (lookOnly) return settings.check && !change->empty() ? 2 : 0;
    // Without a write to make, nothing else would clear what killed runs left.
    platform.preferences.removeLeftovers(kDockBundleIdentifier);
    return 0;
  }
  return std::nullopt;
}

}  // namespace

int runDockChange(const Platform& platform, const ChangeSettings& settings, const DockPlanner& planner) {
  if (settings.waitSeconds && !waitForDockSections(platform, settings.verb, *settings.waitSeconds)) return 1;
  const bool lookOnly = settings.dryRun || settings.check;
  if (settings.bracketFirst && !lookOnly) {
    return runInDockBracket(platform, settings.noKill, [&] {
      if (settings.admit && !settings.admit()) return false;
      return editUnderLock(platform, settings, planner);
    });
  }

  if (std::optional<int> status = lookFirst(platform, settings, planner)) return *status;

  if (settings.noKill) return editUnderLock(platform, settings, planner) ? 0 : 1;
  if (Status stopped = quitAndStopDock(platform, DockRestart::kPrompt); !stopped) {
    reportFailure(platform.terminal, stopped);
    return 1;
  }
  const bool ok = editUnderLock(platform, settings, planner);
  // No Dock left to restart is no failure: the write stands, and the next
  // Dock to start reads it.
  if (Result<bool> restarted = resumeAndKillDock(platform); !restarted) {
    reportFailure(platform.terminal, restarted.status());
    return 1;
  }
  return ok ? 0 : 1;
}

std::optional<double> parseWaitSeconds(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (whole.empty() || !allDigits(whole) || !allDigits(fraction)) return std::nullopt;
  const double seconds = std::strtod(std::string(text).c_str(), nullptr);
  if (!(seconds <= 3600)) return std::nullopt;
  return seconds;
}

}  // namespace ravlin
