#include "cli/rv_utility.h"

#include "cli/usage.h"
#include "dock/matcher.h"
#include "dockproc/dock_process.h"
#include "platform/terminal.h"

namespace ravlin {

static_assert(static_cast<int>(PathComparison::kEqual) == RV_PATH_EQUAL &&
              static_cast<int>(PathComparison::kSlashEqual) == RV_PATH_SLASH_EQUAL &&
              static_cast<int>(PathComparison::kNotEqual) == RV_PATH_NOT_EQUAL);

namespace {

// The façade's edits tell what the engine's step gives back, as the first
// release's operations printed it themselves.
bool editTold(const Platform& platform, const ChangeSettings& settings, const DockPlanner& planner) {
  std::string notes;
  const Status edited = editUnderLock(platform, settings, planner, notes);
  if (!edited.ok()) notes += edited.message() + "\n";
  if (!notes.empty()) platform.terminal.writeError(notes);
  return edited.ok();
}

}  // namespace

RVPathComparison compareItemPaths(std::string_view tilePath, std::string_view itemPath) {
  return static_cast<RVPathComparison>(comparePaths(tilePath, itemPath));
}

bool addRefuses(const Platform& platform, const ItemString& path, unsigned options) {
  if ((options & kBundleIdentifierOption) != 0) {
    usage_add(platform.terminal);
    return true;
  }
  if (!path) return true;
  if (path->empty() || path->front() != '/') {
    platform.terminal.writeError("ravlin: add: absolute file or folder path\n");
    return true;
  }
  return false;
}

bool addItemAtPath(const Platform& platform, const ItemString& path, unsigned options,
                   const AddChoices& choices) {
  if (addRefuses(platform, path, options)) return false;
  return editTold(platform, addEditSettings(false),
                  addPlanner(platform, sectionForItem(*path), *path, options, choices));
}

bool removeRefuses(const Platform& platform, const ItemString& item, unsigned options) {
  if ((options & kNoDuplicateOption) != 0) {
    usage_remove(platform.terminal);
    return true;
  }
  return !item;
}

bool RVUtility::addTileWithItemAtPath(const Platform& platform, const ItemString& path, unsigned options) {
  return addItemAtPath(platform, path, options, AddChoices{});
}

bool RVUtility::addTileToSection(const Platform& platform, const ItemString& section, const ItemString& path,
                                 unsigned options) {
  if (!section || !path) return false;
  return editTold(platform, addEditSettings(false),
                  addPlanner(platform, *section, *path, options, AddChoices{}));
}

bool RVUtility::removeTileWithItemAtPath(const Platform& platform, const ItemString& item, unsigned options) {
  if (removeRefuses(platform, item, options)) return false;
  return removeTiteWithItemAtPath(platform, item, selectionMode(*item, options), options);
}

bool RVUtility::removeTiteWithItemAtPath(const Platform& platform, const ItemString& item, unsigned mode,
                                         unsigned options) {
  if (!item) return false;
  return editTold(platform, removeEditSettings(false), removePlanner(platform, *item, mode, options));
}

std::int32_t RVUtility::findDockPID(const Platform& platform) {
  return findDockPid(platform);
}

bool RVUtility::sendQuitEventToDock(const Platform& platform) {
  return sendDockQuitEvent(platform);
}

// The first release ends the process at a Dock it cannot handle.
bool RVUtility::quitAndStopDockProcess(const Platform& platform) {
  if (Status stopped = quitAndStopDock(platform); !stopped) {
    reportFailure(platform.terminal, stopped);
    platform.terminal.exitProcess(1);
  }
  return true;
}

bool RVUtility::resumeAndKillDockProcess(const Platform& platform) {
  Result<bool> restarted = resumeAndKillDock(platform);
  if (!restarted) {
    reportFailure(platform.terminal, restarted.status());
    platform.terminal.exitProcess(1);
  }
  return *restarted;
}

}  // namespace ravlin
