#include "edit/engine.h"

#include "dock/constants.h"
#include "dock/messages.h"
#include "dock/words.h"
#include "dockproc/dock_process.h"
#include "show/dry_run.h"

#include <cmath>

namespace ravlin {

namespace {

constexpr long kWaitStepNanoseconds = 250000000;  // four looks a second

bool sectionsReady(const Platform& platform) {
  Result<plist::Dictionary> stored = platform.preferences.peekAppValues(kDockBundleIdentifier);
  return stored && stored->findArray(kPersistentAppsSection) != nullptr &&
         stored->findArray(kPersistentOthersSection) != nullptr;
}

// What a step said: its notes, then its failure's line if it has one.
void tell(std::string& told, const std::string& notes, const Status& status) {
  told += notes;
  if (!status.ok() && !status.message().empty()) told += status.message() + "\n";
}

}  // namespace

void dropUnchanged(const plist::Dictionary& stored, DockChange& change) {
  std::erase_if(change.sections,
                [&](const auto& section) { return keepsSection(stored, section.first, section.second); });
  std::erase_if(change.settings,
                [&](const auto& setting) { return keepsSetting(stored, setting.first, setting.second); });
}

Status waitForDockSections(const Platform& platform, const char* verb, double seconds) {
  const double deadline = platform.signals.monotonicSeconds() + seconds;
  for (;;) {
    if (sectionsReady(platform)) return Status::success();
    const double left = deadline - platform.signals.monotonicSeconds();
    if (left <= 0) break;
    const double step = std::min(left, static_cast<double>(kWaitStepNanoseconds) / 1e9);
    platform.signals.pause(0, static_cast<long>(step * 1e9));
  }
  return verbFailure(verb, "the Dock's preferences are not ready");
}

Status editUnderLock(const Platform& platform, const ChangeSettings& settings, const DockPlanner& planner,
                     std::string& notes) {
  // The Dock may have written its own values as it quit: the change is
  // worked out again on what is stored now, under the lock.
  Result<plist::Dictionary> read = platform.preferences.copyAppValues(kDockBundleIdentifier);
  if (!read && !settings.unreadableAsEmpty) {
    // Only to let the lock go: the read's failure is the one to tell.
    (void)platform.preferences.appSynchronize(kDockBundleIdentifier);
    return unreadableDockPreferences(settings.verb, read.status());
  }
  plist::Dictionary locked = read ? *std::move(read) : plist::Dictionary();
  Result<DockChange> change = planner(locked, notes);
  // The first release synchronizes only what it sets, holding the lock to
  // the end of the run otherwise; a later verb lets it go at once.
  if (!change) {
    if (!settings.bracketFirst) (void)platform.preferences.appSynchronize(kDockBundleIdentifier);
    return change.status();
  }
  if (!settings.writeUnchanged) dropUnchanged(locked, *change);
  if (settings.bracketFirst && !settings.writeUnchanged && change->empty()) return Status::success();
  // What the plan was made from is not needed by the write: it goes before
  // the writer's own tables are made.
  locked = plist::Dictionary();
  for (auto& [key, tiles] : change->sections) {
    platform.preferences.setAppValue(key, plist::Value(std::move(tiles)), kDockBundleIdentifier);
  }
  for (auto& [key, value] : change->settings) {
    if (value) {
      platform.preferences.setAppValue(key, std::move(*value), kDockBundleIdentifier);
    } else {
      platform.preferences.removeAppValue(key, kDockBundleIdentifier);
    }
  }
  *change = DockChange();
  // From the moment the file may be replaced, a run cut short must not
  // leave the frozen Dock to go on with the old tiles.
  dockEditWriting(platform);
  Status written = platform.preferences.appSynchronize(kDockBundleIdentifier);
  if (written) return written;
  return unwritableDockPreferences(written);
}

namespace {

// The look at what is stored now, without the lock: nullopt when the change
// is to be made, else how the run ends (a plan that fails or changes
// nothing, a dry run, a check). Its read and plan end with it, so that the
// run never holds two reads of a large file at once.
std::optional<DockChangeOutcome> lookFirst(const Platform& platform, const ChangeSettings& settings,
                                           const DockPlanner& planner) {
  const bool lookOnly = settings.dryRun || settings.check;
  Result<plist::Dictionary> stored = platform.preferences.peekAppValues(kDockBundleIdentifier);
  // A dry run or a check tells what the edit would: one that reads a
  // broken file as empty fails on that.
  if (!stored && settings.unreadableAsEmpty) stored = plist::Dictionary();
  DockChangeOutcome outcome;
  if (!stored) {
    outcome.status = 1;
    tell(outcome.told, "", unreadableDockPreferences(settings.verb, stored.status()));
    return outcome;
  }
  std::string notes;
  Result<DockChange> change = planner(*stored, notes);
  if (change) dropUnchanged(*stored, *change);
  if (change && !change->empty() && !lookOnly) return std::nullopt;
  tell(outcome.told, notes, change.status());
  if (!change) {
    outcome.status = 1;
    return outcome;
  }
  if (settings.dryRun) outcome.output = describeChange(*stored, *change);
  if (lookOnly) {
    outcome.status = settings.check && !change->empty() ? 2 : 0;
  } else {
    // Without a write to make, nothing else would clear what killed runs left.
    platform.preferences.removeLeftovers(kDockBundleIdentifier);
  }
  return outcome;
}

}  // namespace

DockChangeOutcome runDockChange(const Platform& platform, const ChangeSettings& settings,
                                const DockPlanner& planner) {
  DockChangeOutcome outcome;
  auto ending = [&outcome](bool ok) {
    outcome.status = ok ? 0 : 1;
    return outcome;
  };
  if (settings.waitSeconds) {
    if (Status ready = waitForDockSections(platform, settings.verb, *settings.waitSeconds); !ready) {
      tell(outcome.told, "", ready);
      return ending(false);
    }
  }
  const bool lookOnly = settings.dryRun || settings.check;
  std::string notes;
  if (settings.bracketFirst && !lookOnly) {
    Status done = runInDockBracket(platform, settings.noKill, [&]() -> Status {
      if (settings.admit) {
        if (Status admitted = settings.admit(); !admitted) {
          outcome.told += admitted.message();
          return Status::failure("");
        }
      }
      // The edit's failure is told after its notes, with the restart's.
      Status edited = editUnderLock(platform, settings, planner, notes);
      outcome.told += notes;
      return edited;
    });
    tell(outcome.told, "", done);
    return ending(done.ok());
  }

  if (std::optional<DockChangeOutcome> looked = lookFirst(platform, settings, planner))
    return *std::move(looked);

  if (settings.noKill) {
    Status edited = editUnderLock(platform, settings, planner, notes);
    tell(outcome.told, notes, edited);
    return ending(edited.ok());
  }
  if (Status stopped = quitAndStopDock(platform, DockRestart::kPrompt); !stopped) {
    tell(outcome.told, "", stopped);
    return ending(false);
  }
  Status edited = editUnderLock(platform, settings, planner, notes);
  tell(outcome.told, notes, edited);
  // No Dock left to restart is no failure: the write stands, and the next
  // Dock to start reads it.
  if (Result<bool> restarted = resumeAndKillDock(platform); !restarted) {
    tell(outcome.told, "", restarted.status());
    return ending(false);
  }
  return ending(edited.ok());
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
