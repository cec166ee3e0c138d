/*
 * Builds the preference records for new Dock tiles: files and folders, spacers, and URLs. Each has
 * the same outer shape, a "tile-data" dictionary beside a "tile-type" string, with the inner
 * dictionary filled first and then moved into the outer one. Only newItemTile consults the
 * platform, for bundle information, dates, the alias and the file's existence, and only it can
 * fail. Nothing here writes preferences; the finished value is handed back to the caller.
 */
#include "dock/new_tiles.h"

#include "dock/constants.h"
#include "dock/dates.h"
#include "dock/words.h"
#include "platform/paths.h"

namespace ravlin {

namespace {

// The string value of key in the information list of the bundle at path.
std::optional<std::string> infoString(const Platform& platform, std::string_view path, const char* key) {
  std::optional<plist::Value> value = platform.bundles.infoValue(path, key);
  if (!value || value->asString() == nullptr) return std::nullopt;
  return value->asString()->str();
}

// The item's modification date and its holding folder's, each where it can be
// read; the first step that fails ends the search for both.
void setModificationDates(const Platform& platform, const FileRef& item, plist::Dictionary& tileData) {
  std::optional<CatalogInfo> info = platform.files.catalogInfo(item);
  if (!info) return;
  std::optional<std::int64_t> date = dockDateSeconds(info->contentModificationDate);
  if (!date) return;
  // Stored before the parent is looked at, so a tile may carry its own date without its parent's,
  // but never the reverse.
  tileData.set(kFileModDateKey, plist::Value::integer(*date));
  if (!info->parent) return;
  std::optional<CatalogInfo> parentInfo = platform.files.catalogInfo(*info->parent);
  if (!parentInfo) return;
  std::optional<std::int64_t> parentDate = dockDateSeconds(parentInfo->contentModificationDate);
  if (!parentDate) return;
  tileData.set(kParentModDateKey, plist::Value::integer(*parentDate));
}

// Docks before kLionDockVersion read a plain path; later ones, and a Dock
// whose version is unknown, read a file URL.
void setItemLocation(const Platform& platform, const std::string& path, plist::Dictionary& fileData) {
  // The string and its type number have to agree: 0 goes with a plain path, 15 with a URL. Both
  // branches therefore set the two keys together.
  std::optional<std::string> version = infoString(platform, kDockBundlePath, kInfoShortVersionKey);
  if (version && paths::compareNumerically(*version, kLionDockVersion) < 0) {
    fileData.set(kUrlStringKey, path);
    fileData.set(kUrlStringTypeKey, plist::Value::integer(kPosixPathUrlType));
  } else {
    fileData.set(kUrlStringKey, platform.files.fileURLString(path));
    fileData.set(kUrlStringTypeKey, plist::Value::integer(kAbsoluteUrlType));
  }
}

struct SpacerName {
  SpacerKind kind;
  const char* word;
  const char* tileType;
};

// One row for each kind, searched by kind, by word and by tile type. The first match wins, so no
// word or tile type may appear twice.
constexpr SpacerName kSpacerNames[] = {
    {SpacerKind::kNormal, "normal", kTileTypeSpacer},
    {SpacerKind::kSmall, "small", kTileTypeSmallSpacer},
    {SpacerKind::kFlexible, "flexible", kTileTypeFlexSpacer},
};

const SpacerName& spacerName(SpacerKind kind) {
  for (const SpacerName& name : kSpacerNames) {
    if (name.kind == kind) return name;
  }
  // Reached only by a value that has no row; it is then treated as a normal spacer, because a
  // reference must name some row.
  return kSpacerNames[0];
}

}  // namespace

// Sets only the keys whose options are present and leaves the others in tileData as they were, so
// it can also be applied to a tile that already has settings.
void FolderOptions::storeGiven(plist::Dictionary& tileData) const {
  if (view) tileData.set(kShowAsKey, plist::Value::integer(*view));
  if (display) tileData.set(kDisplayAsKey, plist::Value::integer(*display));
  if (sort) tileData.set(kArrangementKey, plist::Value::integer(*sort));
}

const char* spacerWord(SpacerKind kind) {
  return spacerName(kind).word;
}

const char* spacerTileType(SpacerKind kind) {
  return spacerName(kind).tileType;
}

std::optional<SpacerKind> spacerKindNamed(std::string_view word) {
  for (const SpacerName& name : kSpacerNames) {
    if (word == name.word) return name.kind;
  }
  return std::nullopt;
}

std::optional<SpacerKind> spacerKindOfType(std::string_view tileType) {
  for (const SpacerName& name : kSpacerNames) {
    if (tileType == name.tileType) return name.kind;
  }
  return std::nullopt;
}

std::optional<std::string> bundleIdentifierAt(const Platform& platform, std::string_view path) {
  return infoString(platform, path, kInfoBundleIdentifierKey);
}

// Any section key other than "persistent-apps" is handled as the others section. A failure returns
// no tile, while text added to notes accompanies a tile that was still built.
Result<plist::Value> newItemTile(const Platform& platform, const std::string& path,
                                 std::string_view sectionKey, const NewItemOptions& options,
                                 std::string& notes) {
  const bool apps = sectionKey == kPersistentAppsSection;
  plist::Dictionary tileData;
  tileData.set(kFileLabelKey,
               options.label ? *options.label : paths::deletingPathExtension(paths::lastPathComponent(path)));
  if (apps) {
    std::optional<std::string> plugIn = infoString(platform, path, kInfoDockTilePluginKey);
    // Only the presence of a non-empty plug-in name counts; the name itself is not stored.
    if (plugIn && !plugIn->empty()) tileData.set(kDockExtraKey, plist::Value::boolean(true));
    if (std::optional<std::string> identifier = bundleIdentifierAt(platform, path)) {
      tileData.set(kBundleIdentifierKey, *identifier);
    }
  }

  // Without a reference the tile is still built as long as the file exists, but it has no dates
  // and no alias. Only when both checks fail is the path reported as missing.
  std::optional<FileRef> item = platform.files.fileRef(path);
  if (item) {
    setModificationDates(platform, *item, tileData);
  } else if (!platform.files.fileExists(path)) {
    return Status::failure(platform.files.fileSystemRepresentation(path) + ": No such file or directory");
  }
  if (apps) tileData.set(kFileTypeKey, plist::Value::integer(kApplicationFileType));

  plist::Dictionary fileData;
  setItemLocation(platform, path, fileData);
  if (item) {
    std::optional<std::vector<std::uint8_t>> alias = platform.files.newAlias(*item);
    if (alias) {
      fileData.set(kUrlAliasDataKey, plist::Data{std::move(*alias)});
    } else {
      // Not a failure: the tile still locates its item by the URL string set above.
      notes += "ravlin: memory too low to run operation\n";
    }
  }
  tileData.set(kFileDataKey, std::move(fileData));
  if (options.folder.any()) {
    const FolderOptions& given = options.folder;
    // One given option writes all three keys, the missing ones with defaults: a view of 2 alone
    // stores showas 2, displayas 0 and arrangement 1. This does not depend on whether the path
    // turns out to be a folder.
    FolderOptions{given.view.value_or(0), given.display.value_or(0), given.sort.value_or(1)}.storeGiven(
        tileData);
  }

  plist::Dictionary tile;
  tile.set(kTileDataKey, std::move(tileData));
  // An application bundle is itself a directory, so the apps section is ruled out before the disk
  // is asked. A path whose kind cannot be determined becomes a file tile.
  const bool folder = !apps && platform.files.directoryAt(path).value_or(false);
  tile.set(kTileTypeKey, folder ? kTileTypeDirectory : kTileTypeFile);
  return plist::Value(std::move(tile));
}

plist::Value newSpacerTile(SpacerKind kind) {
  plist::Dictionary tileData;
  // TileMatcher takes an empty label as no match, so an argument compared by name does not select
  // a spacer.
  tileData.set(kFileLabelKey, "");
  plist::Dictionary tile;
  tile.set(kTileDataKey, std::move(tileData));
  tile.set(kTileTypeKey, spacerTileType(kind));
  return plist::Value(std::move(tile));
}

// The URL is stored as given and always typed 15, with no check of the Dock's version. The label
// and this string are the two values TileMatcher compares for a url tile.
plist::Value newUrlTile(std::string_view url, std::string_view label) {
  plist::Dictionary location;
  location.set(kUrlStringKey, std::string(url));
  location.set(kUrlStringTypeKey, plist::Value::integer(kAbsoluteUrlType));
  plist::Dictionary tileData;
  tileData.set(kUrlLabelKey, std::string(label));
  tileData.set(kUrlKey, std::move(location));
  plist::Dictionary tile;
  tile.set(kTileDataKey, std::move(tileData));
  tile.set(kTileTypeKey, kTileTypeUrl);
  return plist::Value(std::move(tile));
}

}  // namespace ravlin
