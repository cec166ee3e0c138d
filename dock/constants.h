// The Dock's preference sections, the keys and kinds of its tile record, and
// the option bits handed to the edit operations.
#pragma once

#include "base/flags.h"

namespace ravlin {

inline constexpr const char* kDockBundleIdentifier = "com.apple.dock";
inline constexpr const char* kLionDockVersion = "1.8";
inline constexpr const char* kDockBundlePath = "/System/Library/CoreServices/Dock.app";

// How add and remove take their argument: -no-duplicate, -bundle-identifier
// and -regex, as bits.
enum class ItemOptions : unsigned {};
template <>
inline constexpr bool kFlagSet<ItemOptions> = true;
inline constexpr ItemOptions kNoDuplicateOption{1};
inline constexpr ItemOptions kBundleIdentifierOption{2};
inline constexpr ItemOptions kRegexOption{4};

// What the remove verb compares its argument with.
enum class CompareMode { kPath, kName, kBundleIdentifier };

inline constexpr const char* kPersistentAppsSection = "persistent-apps";
inline constexpr const char* kPersistentOthersSection = "persistent-others";
// The sections as the command line names them.
inline constexpr const char* kAppsSectionName = "apps";
inline constexpr const char* kOthersSectionName = "others";

inline constexpr const char* kTileTypeKey = "tile-type";
inline constexpr const char* kTileDataKey = "tile-data";
inline constexpr const char* kTileTypeFile = "file-tile";
inline constexpr const char* kTileTypeDirectory = "directory-tile";
inline constexpr const char* kTileTypeUrl = "url-tile";
inline constexpr const char* kTileTypeSpacer = "spacer-tile";
inline constexpr const char* kTileTypeSmallSpacer = "small-spacer-tile";
inline constexpr const char* kTileTypeFlexSpacer = "flex-spacer-tile";

// A url tile's "tile-data" keys.
inline constexpr const char* kUrlLabelKey = "label";
inline constexpr const char* kUrlKey = "url";

inline constexpr const char* kFileLabelKey = "file-label";
inline constexpr const char* kFileDataKey = "file-data";
inline constexpr const char* kFileModDateKey = "file-mod-date";
inline constexpr const char* kParentModDateKey = "parent-mod-date";
inline constexpr const char* kFileTypeKey = "file-type";
inline constexpr const char* kBundleIdentifierKey = "bundle-identifier";
inline constexpr const char* kDockExtraKey = "dock-extra";

inline constexpr const char* kUrlStringKey = "_CFURLString";
inline constexpr const char* kUrlStringTypeKey = "_CFURLStringType";
inline constexpr const char* kUrlAliasDataKey = "_CFURLAliasData";

// Information-list keys looked up in bundles.
inline constexpr const char* kInfoBundleIdentifierKey = "CFBundleIdentifier";
inline constexpr const char* kInfoDockTilePluginKey = "NSDockTilePlugIn";
inline constexpr const char* kInfoShortVersionKey = "CFBundleShortVersionString";

inline constexpr int kPosixPathUrlType = 0;
inline constexpr int kAbsoluteUrlType = 15;
inline constexpr int kApplicationFileType = 41;

// A folder tile's options as the Dock stores them in "tile-data".
inline constexpr const char* kShowAsKey = "showas";
inline constexpr const char* kDisplayAsKey = "displayas";
inline constexpr const char* kArrangementKey = "arrangement";

}  // namespace ravlin
