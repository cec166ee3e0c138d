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

const plist::Array* storedSection(const plist::Dictionary& stored, const std::string& key) {
  const plist::Value* value = stored.find(key);
  return value == nullptr ? nullptr : value->asArray();
}

bool sectionsReady(const Platform& platform) {
  std::optional<plist::Dictionary> stored = platform.preferences.peekAppValues(kDockBundleIdentifier);
  return stored && storedSection(*stored, kPersistentAppsSection) != nullptr &&
         storedSection(*stored, kPersistentOthersSection) != nullptr;
}

}  // namespace

void dropUnchanged(const plist::Dictionary& stored, DockChange& change) {
  std::erase_if(change.sections, [&](const auto& section) {
    const plist::Array* old = storedSection(stored, section.first);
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

namespace {

// The decision made on what is stored now, without the lock: true when the
// run must go on to the locked write. Its read and plan end with it, so that
// the run never holds two reads of a large file at once.
bool worthALockedRun(const Platform& platform, const ChangeSettings& settings, const DockPlanner& planner,
                     int& status) {
  std::optional<plist::Dictionary> stored = platform.preferences.peekAppValues(kDockBundleIdentifier);
  if (!stored) {
    platform.terminal.writeError(verbMessage(settings.verb, "unable to read the Dock preferences"));
    status = 1;
    return false;
  }
  std::string messages;
  std::optional<DockChange> change = planner(*stored, messages);
  if (change) dropUnchanged(*stored, *change);
  if (change && !change->empty() && !settings.dryRun) return true;
  platform.terminal.writeError(messages);
  status = 0;
  if (!change) {
    status = 1;
  } else if (settings.dryRun && !platform.terminal.writeOutput(describeChange(*stored, *change))) {
    platform.terminal.writeError(verbMessage(settings.verb, "unable to write to standard output"));
    status = 1;
  } else if (!settings.dryRun) {
    // Without a write to make, nothing else would clear what killed runs left.
    platform.preferences.removeLeftovers(kDockBundleIdentifier);
  }
  return false;
}

// Plans on what the lock lets the store read and writes what changed; false
// after the message when the values cannot be read or written.
bool planAndWriteLocked(const Platform& platform, const ChangeSettings& settings,
                        const DockPlanner& planner) {
  std::optional<plist::Dictionary> locked = platform.preferences.copyAppValues(kDockBundleIdentifier);
  if (!locked) {
    platform.terminal.writeError(verbMessage(settings.verb, "unable to read the Dock preferences"));
    platform.preferences.appSynchronize(kDockBundleIdentifier);
    return false;
  }
  std::string messages;
  std::optional<DockChange> final = planner(*locked, messages);
  platform.terminal.writeError(messages);
  if (!final) {
    platform.preferences.appSynchronize(kDockBundleIdentifier);
    return false;
  }
  dropUnchanged(*locked, *final);
  // What the plan was made from is not needed by the write: it goes before
  // the writer's own tables are made.
  locked.reset();
  for (auto& [key, tiles] : final->sections) {
    platform.preferences.setAppValue(key, plist::Value(std::move(tiles)), kDockBundleIdentifier);
  }
  for (auto& [key, value] : final->settings) {
    platform.preferences.setAppValue(key, std::move(value), kDockBundleIdentifier);
  }
  final.reset();
  if (platform.preferences.appSynchronize(kDockBundleIdentifier)) return true;
  platform.terminal.writeError("ravlin: unable to write the Dock preferences\n");
  return false;
}

}  // namespace

int runDockChange(const Platform& platform, const ChangeSettings& settings, const DockPlanner& planner) {
  if (settings.waitSeconds && !waitForDockSections(platform, settings.verb, *settings.waitSeconds)) return 1;
  int status = 0;
  if (!worthALockedRun(platform, settings, planner, status)) return status;

  if (!settings.noKill && !quitAndStopDock(platform)) return 1;
  // The Dock may have written its own values as it quit: the change is
  // worked out again on what is stored now, under the lock.
  const bool ok = planAndWriteLocked(platform, settings, planner);
  if (!settings.noKill && !resumeAndKillDock(platform)) return 1;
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
