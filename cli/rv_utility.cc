#include "cli/rv_utility.h"

#include "cli/usage.h"
#include "cli/verbs.h"
#include "dock/constants.h"
#include "edit/engine.h"

namespace ravlin {

Status addRefusal(const ItemString& path, ItemOptions options) {
  if (hasAny(options, kBundleIdentifierOption)) return Status::failure(usageAddText());
  if (!path) return Status::failure("");
  if (path->empty() || path->front() != '/') {
    return Status::failure("ravlin: add: absolute file or folder path\n");
  }
  return Status::success();
}

Status removeRefusal(const ItemString& item, ItemOptions options) {
  if (hasAny(options, kNoDuplicateOption)) return Status::failure(usageRemoveText());
  if (!item) return Status::failure("");
  return Status::success();
}

bool RVUtility::addTileWithItemAtPath(const Platform& platform, const ItemString& path, ItemOptions options,
                                      const AddChoices& choices, bool noKill) {
  ChangeSettings settings = addEditSettings(noKill);
  // The first release stops and restarts the Dock around a refused add too.
  settings.admit = [&] { return addRefusal(path, options); };
  return runAndTellDockChange(platform, settings,
                              addPlanner(platform, path.value_or(""), options, choices)) == 0;
}

bool RVUtility::removeTileWithItemAtPath(const Platform& platform, const ItemString& item, bool everyTile,
                                         ItemOptions options, const SelectionScope& scope, bool noKill) {
  ChangeSettings settings = removeEditSettings(noKill);
  settings.admit = [&] { return removeRefusal(item, options); };
  return runAndTellDockChange(
             platform, settings,
             removePlanner(platform, everyTile ? std::nullopt : std::optional<std::string>(item.value_or("")),
                           options, scope)) == 0;
}

}  // namespace ravlin
