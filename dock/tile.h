// The tile record: what a tile stores (its kind, label, path, URL), the path
// it stores for its item, and when two paths name the same item.
#pragma once

#include "dock/constants.h"
#include "plist/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

enum class PathComparison {
  kEqual,       // equal ignoring case
  kSlashEqual,  // equal ignoring case but for one trailing "/" on one side
  kNotEqual,
};

// The item a tile names, as a path; nullopt where the caller has no valid
// string for it (the first release's item strings).
using ItemString = std::optional<std::string>;

// The "tile-data" record of a file or folder tile; nullptr for a tile of any
// other kind, or one whose "tile-type" or "tile-data" is missing or of the
// wrong kind. Points into tile.
const plist::Dictionary* itemTileData(const plist::Value& tile);

// The path a "tile-data" record stores for its item, exactly as stored (a
// file URL is turned into the path it names); nullopt when the record holds
// none, or a value of the wrong kind on the way to it.
std::optional<std::string> tileItemPath(const plist::Dictionary& tileData);

// Compares a tile path with an item path, ignoring case and bridging one
// trailing "/". The result is the same with the two exchanged.
PathComparison comparePaths(std::string_view tilePath, std::string_view itemPath);

struct TileSummary {
  std::string kind;                  // "tile-type" without "-tile"; "?" when there is no such string
  std::optional<std::string> type;   // the raw "tile-type"
  std::optional<std::string> label;  // "file-label", or a url tile's "label"
  std::optional<std::string> path;   // a file or folder tile's tile path
  std::optional<std::string> url;    // stored URL string (type 15) or a url tile's URL
  std::optional<std::string> bundleIdentifier;  // the stored "bundle-identifier"
  // The path of a file or folder tile, the URL of a url tile; else empty.
  std::string location() const;
};

// Reads what the tile stores; anything missing or of the wrong kind on the
// way is left out. Looks nothing up.
TileSummary summarizeTile(const plist::Value& tile);

// The URL string a url tile stores ("tile-data", "url", "_CFURLString");
// nullptr when a value on the way is missing or of the wrong kind. Reads
// the place alone: the caller knows the tile is a url tile. Points into tile.
const plist::String* tileUrl(const plist::Value& tile);

// Whether list's KIND of the tile is "directory": the tile that -view,
// -display and -sort apply to.
bool isFolderTile(const plist::Value& tile);

// The label that -position after:/before: and apply compare: "file-label",
// or a url tile's "label"; nullptr when the tile has none.
const plist::String* tileLabel(const plist::Value& tile);

// The key tileLabel reads: "label" for a url tile, else "file-label".
const char* tileLabelKey(const plist::Value& tile);

// list's KIND: "tile-type" without its "-tile" ending; "?" when the tile is
// no dictionary or has no string "tile-type". Points into tile.
std::string_view tileKind(const plist::Value& tile);

// Calls change with the tile's "tile-data", made when the tile has none or
// one of another kind (which holds nothing the Dock reads, and could not
// hold what the edit gives); false, without a call, when the tile is no
// dictionary.
template <class Change>
bool editTileData(plist::Value& tile, Change&& change) {
  plist::Dictionary* record = tile.asDictionary();
  if (record == nullptr) return false;
  if (record->findDictionary(kTileDataKey) == nullptr) record->set(kTileDataKey, plist::Dictionary());
  return record->modify(kTileDataKey, [&change](plist::Value& data) { change(*data.asDictionary()); });
}

}  // namespace ravlin
