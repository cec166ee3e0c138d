#include "dock/new_tiles.h"

#include "dock/constants.h"
#include "platform/paths.h"
#include "dock/store.h"
#include "dock/words.h"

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

std::optional<std::string> bundleIdentifierAt(const Platform& platform, std::string_view path) {
  return infoString(platform, path, RV_INFO_BUNDLE_IDENTIFIER_KEY);
}

std::optional<plist::Value> newItemTile(const Platform& platform, const std::string& path,
                                        std::string_view sectionKey, const NewItemOptions& options,
                                        std::string& messages) {
  const bool apps = sectionKey == RV_PERSISTENT_APPS_SECTION;
  plist::Dictionary tileData;
  tileData.set(RV_FILE_LABEL_KEY,
               options.label ? *options.label : paths::deletingPathExtension(paths::lastPathComponent(path)));
  if (apps) {
    std::optional<std::string> plugIn = infoString(platform, path, RV_INFO_DOCK_TILE_PLUGIN_KEY);
    if (plugIn && !plugIn->empty()) tileData.set(RV_DOCK_EXTRA_KEY, plist::Value::boolean(true));
    if (std::optional<std::string> identifier = bundleIdentifierAt(platform, path)) {
      tileData.set(RV_BUNDLE_IDENTIFER_KEY, *identifier);
    }
  }

  std::optional<FileRef> item = platform.files.fileRef(path);
  if (item) {
    setModificationDates(platform, *item, tileData);
  } else if (!platform.files.fileExists(path)) {
    messages += platform.files.fileSystemRepresentation(path) + ": No such file or directory\n";
    return std::nullopt;
  }
  if (apps) tileData.set(RV_FILE_TYPE_KEY, plist::Value::integer(RV_APPLICATION_FILE_TYPE));

  plist::Dictionary fileData;
  setItemLocation(platform, path, fileData);
  if (item) {
    std::optional<std::vector<std::uint8_t>> alias = platform.files.newAlias(*item);
    if (alias) {
      fileData.set(RV_CFURLALIASDATA_KEY, plist::Data{std::move(*alias)});
    } else {
      messages += "ravlin: memory too low to run operation\n";
    }
  }
  tileData.set(RV_FILE_DATA_KEY, std::move(fileData));
  if (options.hasFolderOptions()) {
    tileData.set(RV_SHOW_AS_KEY, plist::Value::integer(options.view.value_or(0)));
    tileData.set(RV_DISPLAY_AS_KEY, plist::Value::integer(options.display.value_or(0)));
    tileData.set(RV_ARRANGEMENT_KEY, plist::Value::integer(options.sort.value_or(1)));
  }

  plist::Dictionary tile;
  tile.set(RV_TILE_DATA_KEY, std::move(tileData));
  const bool folder = !apps && platform.files.directoryAt(path).value_or(false);
  tile.set(RV_TILE_TYPE_KEY, folder ? RV_TILE_TYPE_DIRECTORY : RV_TILE_TYPE_FILE);
  return plist::Value(std::move(tile));
}

plist::Value newSpacerTile(SpacerKind kind) {
  const char* type = kind == SpacerKind::kSmall      ? RV_TILE_TYPE_SMALL_SPACER
                     : kind == SpacerKind::kFlexible ? RV_TILE_TYPE_FLEX_SPACER
                                                     : RV_TILE_TYPE_SPACER;
  plist::Dictionary tileData;
  tileData.set(RV_FILE_LABEL_KEY, "");
  plist::Dictionary tile;
  tile.set(RV_TILE_DATA_KEY, std::move(tileData));
  tile.set(RV_TILE_TYPE_KEY, type);
  return plist::Value(std::move(tile));
}

plist::Value newUrlTile(std::string_view url, std::string_view label) {
  plist::Dictionary location;
  location.set(RV_CFURLSTRING_KEY, std::string(url));
  location.set(RV_CFURLSTRINGTYPE_KEY, plist::Value::integer(RV_CFURL_ABSOLUTE_URL_TYPE));
  plist::Dictionary tileData;
  tileData.set(RV_URL_LABEL_KEY, std::string(label));
  tileData.set(RV_URL_KEY, std::move(location));
  plist::Dictionary tile;
  tile.set(RV_TILE_DATA_KEY, std::move(tileData));
  tile.set(RV_TILE_TYPE_KEY, RV_TILE_TYPE_URL);
  return plist::Value(std::move(tile));
}

}  // namespace ravlin
