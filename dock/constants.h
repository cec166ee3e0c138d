// The Dock's preference sections, the keys and kinds of its tile record, and
// the option bits handed to the edit operations.
#pragma once

namespace ravlin {

inline constexpr const char* APPLE_DOCK_BUNDLE_IDENTIFIER = "com.apple.dock";
inline constexpr const char* LION_DOCK_VERSION = "1.8";
inline constexpr const char* RV_DOCK_BUNDLE_PATH = "/System/Library/CoreServices/Dock.app";

inline constexpr unsigned RV_OPTION_NO_DUPLICATE = 1;
inline constexpr unsigned RV_OPTION_BUNDLE_IDENTIFIER = 2;
inline constexpr unsigned RV_OPTION_REGEX = 4;

// What the remove verb compares its argument with.
inline constexpr unsigned RV_COMPARE_PATH = 0;
inline constexpr unsigned RV_COMPARE_NAME = 1;
inline constexpr unsigned RV_COMPARE_BUNDLE_IDENTIFIER = 2;

inline constexpr const char* RV_PERSISTENT_APPS_SECTION = "persistent-apps";
inline constexpr const char* RV_PERSISTENT_OTHERS_SECTION = "persistent-others";
// The sections as the command line names them.
inline constexpr const char* RV_APPS_SECTION_NAME = "apps";
inline constexpr const char* RV_OTHERS_SECTION_NAME = "others";

inline constexpr const char* RV_TILE_TYPE_KEY = "tile-type";
inline constexpr const char* RV_TILE_DATA_KEY = "tile-data";
inline constexpr const char* RV_TILE_TYPE_FILE = "file-tile";
inline constexpr const char* RV_TILE_TYPE_DIRECTORY = "directory-tile";
inline constexpr const char* RV_TILE_TYPE_URL = "url-tile";
inline constexpr const char* RV_TILE_TYPE_SPACER = "spacer-tile";
inline constexpr const char* RV_TILE_TYPE_SMALL_SPACER = "small-spacer-tile";
inline constexpr const char* RV_TILE_TYPE_FLEX_SPACER = "flex-spacer-tile";

// A url tile's "tile-data" keys.
inline constexpr const char* RV_URL_LABEL_KEY = "label";
inline constexpr const char* RV_URL_KEY = "url";

inline constexpr const char* RV_FILE_LABEL_KEY = "file-label";
inline constexpr const char* RV_FILE_DATA_KEY = "file-data";
inline constexpr const char* RV_FILE_MOD_DATE_KEY = "file-mod-date";
inline constexpr const char* RV_PARENT_MOD_DATE_KEY = "parent-mod-date";
inline constexpr const char* RV_FILE_TYPE_KEY = "file-type";
inline constexpr const char* RV_BUNDLE_IDENTIFER_KEY = "bundle-identifier";
inline constexpr const char* RV_DOCK_EXTRA_KEY = "dock-extra";

inline constexpr const char* RV_CFURLSTRING_KEY = "_CFURLString";
inline constexpr const char* RV_CFURLSTRINGTYPE_KEY = "_CFURLStringType";
inline constexpr const char* RV_CFURLALIASDATA_KEY = "_CFURLAliasData";

// Information-list keys looked up in bundles.
inline constexpr const char* RV_INFO_BUNDLE_IDENTIFIER_KEY = "CFBundleIdentifier";
inline constexpr const char* RV_INFO_DOCK_TILE_PLUGIN_KEY = "NSDockTilePlugIn";
inline constexpr const char* RV_INFO_SHORT_VERSION_KEY = "CFBundleShortVersionString";

inline constexpr int RV_CFURL_POSIX_PATH_TYPE = 0;
inline constexpr int RV_CFURL_ABSOLUTE_URL_TYPE = 15;
inline constexpr int RV_APPLICATION_FILE_TYPE = 41;

}  // namespace ravlin
