#include "dock/constants.h"
#include "cli/rv_utility.h"
#include "cli/usage.h"
#include "platform/paths.h"
#include "dock/store.h"
#include "dock/new_tiles.h"
#include "edit/planners.h"
#include "edit/positions.h"
#include "dock/tile.h"

#include <set>

namespace ravlin {

namespace {

bool isApplication(std::string_view path) {
  return paths::caseInsensitiveEqual(paths::pathExtension(path), "app");
}

const char* sectionForItem(std::string_view path) {
  return isApplication(path) ? RV_PERSISTENT_APPS_SECTION : RV_PERSISTENT_OTHERS_SECTION;
}

struct AddPlan {
  enum class Outcome { kUnchanged, kChanged, kFailed };
  Outcome outcome;
  plist::Array tiles;  // kChanged: the whole section as it is to be stored
};

// add's decision on a section's stored tiles (nullopt: the section is
// missing). The walk, the bundle look-ups and the messages come in the order
// the first release made them.
AddPlan planAddition(const Platform& platform, std::optional<plist::Array> tiles,
                     const std::string& sectionKey, const std::string& path, unsigned options,
                     const AddChoices& choices, std::string& messages) {
  if (!tiles) {
    messages += missingSectionMessage(sectionKey);
    return {AddPlan::Outcome::kFailed, {}};
  }
  const bool apps = sectionKey == RV_PERSISTENT_APPS_SECTION;
  std::optional<std::string> identifier;
  if (apps) identifier = bundleIdentifierAt(platform, path);

  std::set<std::size_t> replaced;
  for (std::size_t position = 0; position < tiles->size(); ++position) {
    const plist::Dictionary* tileData = itemTileData((*tiles)[position]);
    if (tileData == nullptr) continue;
    std::optional<std::string> tilePath = tileItemPath(*tileData);
    if (!tilePath) continue;
    RVPathComparison comparison = compareItemPaths(*tilePath, path);
    // Already there: the Dock's preferences stay exactly as stored.
    if (comparison == RV_PATH_EQUAL) return {AddPlan::Outcome::kUnchanged, {}};
    if (comparison == RV_PATH_SLASH_EQUAL) replaced.insert(position);
    if ((options & RV_OPTION_NO_DUPLICATE) != 0 && identifier &&
        bundleIdentifierAt(platform, *tilePath) == identifier) {
      replaced.insert(position);
    }
  }
  plist::Array rest;
  rest.reserve(tiles->size());
  for (std::size_t position = 0; position < tiles->size(); ++position) {
    if (replaced.count(position) == 0) rest.push_back(std::move((*tiles)[position]));
  }

  std::optional<plist::Value> tile = newItemTile(platform, path, sectionKey, choices.tile, messages);
  if (!tile) return {AddPlan::Outcome::kFailed, {}};
  plist::Array placed;
  placed.push_back(std::move(*tile));
  std::optional<plist::Array> section =
      placeTiles(std::move(rest), std::move(placed), choices.position, "add", sectionKey, messages);
  if (!section) return {AddPlan::Outcome::kFailed, {}};
  return {AddPlan::Outcome::kChanged, std::move(*section)};
}

const plist::Array* storedArray(const plist::Dictionary& stored, const std::string& key) {
  const plist::Value* value = stored.find(key);
  return value == nullptr ? nullptr : value->asArray();
}

}  // namespace

std::string missingSectionMessage(std::string_view sectionKey) {
  return "ravlin: missing section \"" + std::string(sectionKey) + "\"\n";
}

bool addRefuses(const Platform& platform, const ItemString& path, unsigned options) {
  if ((options & RV_OPTION_BUNDLE_IDENTIFIER) != 0) {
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

bool folderOptionsApply(const Platform& platform, const ItemString& path) {
  return path && !isApplication(*path) && platform.files.directoryAt(*path).value_or(false);
}

bool addItemAtPath(const Platform& platform, const ItemString& path, unsigned options,
                   const AddChoices& choices) {
  if (addRefuses(platform, path, options)) return false;
  return addItemToSection(platform, std::string(sectionForItem(*path)), path, options, choices);
}

bool addItemToSection(const Platform& platform, const ItemString& section, const ItemString& path,
                      unsigned options, const AddChoices& choices) {
  if (!section || !path) return false;
  std::optional<DockSection> dock = DockSection::read(platform, *section);
  std::optional<plist::Array> tiles;
  if (dock) tiles = dock->releaseTiles();
  std::string messages;
  AddPlan plan = planAddition(platform, std::move(tiles), *section, *path, options, choices, messages);
  platform.terminal.writeError(messages);
  if (plan.outcome != AddPlan::Outcome::kChanged) return plan.outcome == AddPlan::Outcome::kUnchanged;
  dock->assignTiles(std::move(plan.tiles));
  std::move(*dock).writeBack(platform);
  return synchronizeDock(platform);
}

DockPlanner addPlanner(const Platform& platform, std::string path, unsigned options, AddChoices choices) {
  return [&platform, path = std::move(path), options, choices = std::move(choices)](
             const plist::Dictionary& stored, std::string& messages) -> std::optional<DockChange> {
    const std::string key = sectionForItem(path);
    std::optional<plist::Array> tiles;
    if (const plist::Array* section = storedArray(stored, key)) tiles = *section;
    AddPlan plan = planAddition(platform, std::move(tiles), key, path, options, choices, messages);
    if (plan.outcome == AddPlan::Outcome::kFailed) return std::nullopt;
    DockChange change;
    if (plan.outcome == AddPlan::Outcome::kChanged) change.sections.emplace_back(key, std::move(plan.tiles));
    return change;
  };
}

bool RVUtility::addTileWithItemAtPath(const Platform& platform, const ItemString& path, unsigned options) {
  return addItemAtPath(platform, path, options, AddChoices{});
}

bool RVUtility::addTileToSection(const Platform& platform, const ItemString& section, const ItemString& path,
                                 unsigned options) {
  return addItemToSection(platform, section, path, options, AddChoices{});
}

}  // namespace ravlin
