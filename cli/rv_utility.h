// The first release's names for every Dock operation the command line
// calls, each reporting success as a boolean, and its constants: a thin
// façade over edit/ and dockproc/, whose own names the rest of the code uses.
#pragma once

#include "dock/constants.h"
#include "dock/tile.h"
#include "edit/add.h"
#include "edit/remove.h"
#include "platform/platform.h"

#include <cstdint>

namespace ravlin {

inline constexpr const char* APPLE_DOCK_BUNDLE_IDENTIFIER = kDockBundleIdentifier;
inline constexpr const char* LION_DOCK_VERSION = kLionDockVersion;

inline constexpr unsigned RV_OPTION_NO_DUPLICATE = kNoDuplicateOption;
inline constexpr unsigned RV_OPTION_BUNDLE_IDENTIFIER = kBundleIdentifierOption;
inline constexpr unsigned RV_OPTION_REGEX = kRegexOption;

inline constexpr unsigned RV_COMPARE_PATH = kCompareByPath;
inline constexpr unsigned RV_COMPARE_NAME = kCompareByName;
inline constexpr unsigned RV_COMPARE_BUNDLE_IDENTIFIER = kCompareByBundleIdentifier;

inline constexpr const char* RV_PERSISTENT_APPS_SECTION = kPersistentAppsSection;
inline constexpr const char* RV_PERSISTENT_OTHERS_SECTION = kPersistentOthersSection;
inline constexpr const char* RV_TILE_TYPE_KEY = kTileTypeKey;
inline constexpr const char* RV_TILE_DATA_KEY = kTileDataKey;
inline constexpr const char* RV_TILE_TYPE_FILE = kTileTypeFile;
inline constexpr const char* RV_TILE_TYPE_DIRECTORY = kTileTypeDirectory;
inline constexpr const char* RV_FILE_LABEL_KEY = kFileLabelKey;
inline constexpr const char* RV_FILE_DATA_KEY = kFileDataKey;
inline constexpr const char* RV_BUNDLE_IDENTIFER_KEY = kBundleIdentifierKey;
inline constexpr const char* RV_CFURLSTRING_KEY = kUrlStringKey;
inline constexpr const char* RV_CFURLSTRINGTYPE_KEY = kUrlStringTypeKey;

enum RVPathComparison {
  RV_PATH_EQUAL,        // equal ignoring case
  RV_PATH_SLASH_EQUAL,  // equal ignoring case but for one trailing "/" on one side
  RV_PATH_NOT_EQUAL,
};

// comparePaths in the first release's terms.
RVPathComparison compareItemPaths(std::string_view tilePath, std::string_view itemPath);

class RVUtility {
 public:
  RVUtility() = delete;

  // Tile edits: read, change and write back the Dock's preference sections.
  static bool addTileWithItemAtPath(const Platform& platform, const ItemString& path, unsigned options);
  static bool addTileToSection(const Platform& platform, const ItemString& section, const ItemString& path,
                               unsigned options);
  static bool removeTileWithItemAtPath(const Platform& platform, const ItemString& item, unsigned options);
  static bool removeTiteWithItemAtPath(const Platform& platform, const ItemString& item, unsigned mode,
                                       unsigned options);

  // Dock process control. The fatal failures end the process through the
  // platform's terminal with status 1.
  static std::int32_t findDockPID(const Platform& platform);
  static bool sendQuitEventToDock(const Platform& platform);
  static bool quitAndStopDockProcess(const Platform& platform);
  static bool resumeAndKillDockProcess(const Platform& platform);
};

// What the driver's add and remove share with the façade.

// add's refusals of its argument, made before anything is read: with
// -bundle-identifier add's usage, nothing for an absent path, "ravlin: add:
// absolute file or folder path" for a relative one. Printed on the
// terminal; true when refused.
bool addRefuses(const Platform& platform, const ItemString& path, unsigned options);

// add as the first release makes it, with the choices: its refusals, then
// the section by the item's extension, edited as the engine edits under
// the lock (editUnderLock) inside a bracket the caller holds.
bool addItemAtPath(const Platform& platform, const ItemString& path, unsigned options,
                   const AddChoices& choices);

// remove's refusals made before anything is read: -no-duplicate gives
// remove's usage; an absent item fails silently. True when refused.
bool removeRefuses(const Platform& platform, const ItemString& item, unsigned options);

}  // namespace ravlin
