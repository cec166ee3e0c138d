#include "platform/paths.h"
#include "tiles/dock_store.h"
#include "tiles/tile_helpers.h"

#include "common/constants.h"
#include "common/rv_utility.h"
#include "common/usage.h"

namespace ravlin {

namespace {

// The string value of key in the information list of the bundle at path.
std::optional<std::string> infoString(const Platform& platform, std::string_view path, const char* key) {
  std::optional<plist::Value> value = platform.bundles.infoValue(path, key);
  if (!value || value->asString() == nullptr) return std::nullopt;
  return *value->asString();
}

// The item's modification date and its holding folder's, each where it can be
// read; the first step that fails ends the search for both.
void setModificationDates(const Platform& platform, const FileRef& item, plist::Dictionary& tileData) {
  std::optional<CatalogInfo> info = platform.files.catalogInfo(item);
  if (!info) return;
  std::optional<std::int64_t> date = dockDateSeconds(info->contentModificationDate);
  if (!date) return;
  tileData.set(RV_FILE_MOD_DATE_KEY, plist::Value::integer(*date));
  if (!info->parent) return;
  std::optional<CatalogInfo> parentInfo = platform.files.catalogInfo(*info->parent);
  if (!parentInfo) return;
  std::optional<std::int64_t> parentDate = dockDateSeconds(parentInfo->contentModificationDate);
  if (!parentDate) return;
  tileData.set(RV_PARENT_MOD_DATE_KEY, plist::Value::integer(*parentDate));
}

// Docks before LION_DOCK_VERSION read a plain path; later ones, and a Dock
// whose version is unknown, read a file URL.
void setItemLocation(const Platform& platform, const std::string& path, plist::Dictionary& fileData) {
  std::optional<std::string> version = infoString(platform, RV_DOCK_BUNDLE_PATH, RV_INFO_SHORT_VERSION_KEY);
  if (version && paths::compareNumerically(*version, LION_DOCK_VERSION) < 0) {
    fileData.set(RV_CFURLSTRING_KEY, path);
    fileData.set(RV_CFURLSTRINGTYPE_KEY, plist::Value::integer(RV_CFURL_POSIX_PATH_TYPE));
  } else {
    fileData.set(RV_CFURLSTRING_KEY, platform.files.fileURLString(path));
    fileData.set(RV_CFURLSTRINGTYPE_KEY, plist::Value::integer(RV_CFURL_ABSOLUTE_URL_TYPE));
  }
}

}  // namespace

bool RVUtility::addTileWithItemAtPath(const Platform& platform, const ItemString& path, unsigned options) {
  if ((options & RV_OPTION_BUNDLE_IDENTIFIER) != 0) {
    usage_add(platform.terminal);
    return false;
  }
  if (!path) return false;
  if (path->empty() || path->front() != '/') {
    platform.terminal.writeError("ravlin: add: absolute file or folder path\n");
    return false;
  }
  const char* section = paths::caseInsensitiveEqual(paths::pathExtension(*path), "app")
                            ? RV_PERSISTENT_APPS_SECTION
                            : RV_PERSISTENT_OTHERS_SECTION;
  return addTileToSection(platform, std::string(section), path, options);
}

bool RVUtility::addTileToSection(const Platform& platform, const ItemString& section, const ItemString& path,
                                 unsigned options) {
  if (!section || !path) return false;
  std::optional<DockSection> dock = DockSection::read(platform, *section);
  if (!dock) {
    platform.terminal.writeError("ravlin: missing section \"" + *section + "\"\n");
    return false;
  }
  bool apps = *section == RV_PERSISTENT_APPS_SECTION;
  std::optional<std::string> identifier;
  if (apps) identifier = infoString(platform, *path, RV_INFO_BUNDLE_IDENTIFIER_KEY);

  const plist::Array& tiles = dock->tiles();
  for (std::size_t position = 0; position < tiles.size(); ++position) {
    const plist::Dictionary* tileData = itemTileData(tiles[position]);
    if (tileData == nullptr) continue;
    std::optional<std::string> tilePath = tileItemPath(*tileData);
    if (!tilePath) continue;
    RVPathComparison comparison = compareItemPaths(*tilePath, *path);
    // Already there: the Dock's preferences stay exactly as stored.
    if (comparison == RV_PATH_EQUAL) return true;
    if (comparison == RV_PATH_SLASH_EQUAL) dock->mark(position);
    if ((options & RV_OPTION_NO_DUPLICATE) != 0 && identifier &&
        infoString(platform, *tilePath, RV_INFO_BUNDLE_IDENTIFIER_KEY) == identifier) {
      dock->mark(position);
    }
  }
  dock->dropMarked();

  plist::Dictionary tileData;
  tileData.set(RV_FILE_LABEL_KEY, paths::deletingPathExtension(paths::lastPathComponent(*path)));
  if (apps) {
    std::optional<std::string> plugIn = infoString(platform, *path, RV_INFO_DOCK_TILE_PLUGIN_KEY);
    if (plugIn && !plugIn->empty()) tileData.set(RV_DOCK_EXTRA_KEY, plist::Value::boolean(true));
    if (identifier) tileData.set(RV_BUNDLE_IDENTIFER_KEY, *identifier);
  }

  std::optional<FileRef> item = platform.files.fileRef(*path);
  if (item) {
    setModificationDates(platform, *item, tileData);
  } else if (!platform.files.fileExists(*path)) {
    platform.terminal.writeError(platform.files.fileSystemRepresentation(*path) +
                                 ": No such file or directory\n");
    return false;
  }
  if (apps) tileData.set(RV_FILE_TYPE_KEY, plist::Value::integer(RV_APPLICATION_FILE_TYPE));

  plist::Dictionary fileData;
  setItemLocation(platform, *path, fileData);
  if (item) {
    std::optional<std::vector<std::uint8_t>> alias = platform.files.newAlias(*item);
    if (alias) {
      fileData.set(RV_CFURLALIASDATA_KEY, plist::Data{std::move(*alias)});
    } else {
      platform.terminal.writeError("ravlin: memory too low to run operation\n");
    }
  }
  tileData.set(RV_FILE_DATA_KEY, std::move(fileData));

  plist::Dictionary tile;
  tile.set(RV_TILE_DATA_KEY, std::move(tileData));
  bool folder = !apps && platform.files.directoryAt(*path).value_or(false);
  tile.set(RV_TILE_TYPE_KEY, folder ? RV_TILE_TYPE_DIRECTORY : RV_TILE_TYPE_FILE);

  dock->append(std::move(tile));
  std::move(*dock).writeBack(platform);
  return synchronizeDock(platform);
}

}  // namespace ravlin
