#include "edit/add.h"

#include "dock/constants.h"
#include "dock/messages.h"
#include "platform/paths.h"

#include <set>

namespace ravlin {

namespace {

bool isApplication(std::string_view path) {
  return paths::caseInsensitiveEqual(paths::pathExtension(path), "app");
}

// add's decision on a section's stored tiles (nullopt: the section is
// missing): the whole section as it is to be stored, or nullopt when the
// item is already there. The walk, the bundle look-ups and the messages
// come in the order the first release made them.
Result<std::optional<plist::Array>> planAddition(const Platform& platform, std::optional<plist::Array> tiles,
                                                 const std::string& sectionKey, const std::string& path,
                                                 ItemOptions options, const AddChoices& choices,
                                                 std::string& notes) {
  if (!tiles) return missingSection(sectionKey);
  const bool apps = sectionKey == kPersistentAppsSection;
  std::optional<std::string> identifier;
  if (apps) identifier = bundleIdentifierAt(platform, path);

  std::set<std::size_t> replaced;
  for (std::size_t position = 0; position < tiles->size(); ++position) {
    const plist::Dictionary* tileData = itemTileData((*tiles)[position]);
    if (tileData == nullptr) continue;
    std::optional<std::string> tilePath = tileItemPath(*tileData);
    if (!tilePath) continue;
    PathComparison comparison = comparePaths(*tilePath, path);
    // Already there: the Dock's preferences stay exactly as stored.
    if (comparison == PathComparison::kEqual) return std::optional<plist::Array>();
    if (comparison == PathComparison::kSlashEqual) replaced.insert(position);
    if (hasAny(options, kNoDuplicateOption) && identifier &&
        bundleIdentifierAt(platform, *tilePath) == identifier) {
      replaced.insert(position);
    }
  }
  plist::Array rest;
  rest.reserve(tiles->size());
  for (std::size_t position = 0; position < tiles->size(); ++position) {
    if (replaced.count(position) == 0) rest.push_back(std::move((*tiles)[position]));
  }

  Result<plist::Value> tile = newItemTile(platform, path, sectionKey, choices.tile, notes);
  if (!tile) return tile.status();
  plist::Array placed;
  placed.push_back(*std::move(tile));
  Result<plist::Array> section =
      placeTiles(std::move(rest), std::move(placed), choices.position, "add", sectionKey);
  if (!section) return section.status();
  return std::optional<plist::Array>(*std::move(section));
}

}  // namespace

const char* sectionForItem(std::string_view path) {
  return isApplication(path) ? kPersistentAppsSection : kPersistentOthersSection;
}

bool folderOptionsApply(const Platform& platform, const ItemString& path) {
  return path && !isApplication(*path) && platform.files.directoryAt(*path).value_or(false);
}

ChangeSettings addEditSettings(bool noKill) {
  ChangeSettings settings;
  settings.verb = "add";
  settings.noKill = noKill;
  settings.bracketFirst = true;
  settings.unreadableAsEmpty = true;
  return settings;
}

DockPlanner addPlanner(const Platform& platform, std::string path, ItemOptions options, AddChoices choices) {
  std::string key = sectionForItem(path);
  return addPlanner(platform, std::move(key), std::move(path), options, std::move(choices));
}

DockPlanner addPlanner(const Platform& platform, std::string sectionKey, std::string path,
                       ItemOptions options, AddChoices choices) {
  return
      [&platform, key = std::move(sectionKey), path = std::move(path), options, choices = std::move(choices)](
          const plist::Dictionary& stored, std::string& notes) -> Result<DockChange> {
        std::optional<plist::Array> tiles;
        if (const plist::Array* section = stored.findArray(key)) tiles = *section;
        Result<std::optional<plist::Array>> plan =
            planAddition(platform, std::move(tiles), key, path, options, choices, notes);
        if (!plan) return plan.status();
        DockChange change;
        if (*plan) change.sections.emplace_back(key, std::move(**plan));
        return change;
      };
}

}  // namespace ravlin
