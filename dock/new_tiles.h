// The tiles ravlin makes: for a file, folder or application (as add makes
// them), spacers and web links. add, spacer, link and apply all make theirs
// here, so that a tile made by one is the tile the others would make.
#pragma once

#include "base/status.h"
#include "platform/platform.h"
#include "plist/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

// A folder tile's "showas", "displayas" and "arrangement" as the stored
// integers (parseView, parseDisplay, parseSort), each when it was given.
struct FolderOptions {
  std::optional<std::int64_t> view;
  std::optional<std::int64_t> display;
  std::optional<std::int64_t> sort;

  bool any() const { return view || display || sort; }
  // Sets in tileData those that were given, as integers.
  void storeGiven(plist::Dictionary& tileData) const;
};

struct NewItemOptions {
  // The "file-label"; the file name without its extension when not given.
  std::optional<std::string> label;
  // When any is given, all three are stored, the others at their first
  // value.
  FolderOptions folder;
};

// The tile for the item at path (absolute) in the section stored under
// sectionKey: bundle information for applications, the item's location as
// the Dock reads it, dates and alias record from the file system; a
// "directory-tile" for a folder outside "persistent-apps". Fails with
// "PATH: No such file or directory" when nothing is at path; an alias that
// cannot be made adds the line "ravlin: memory too low to run operation" to
// notes, and the tile goes without it.
Result<plist::Value> newItemTile(const Platform& platform, const std::string& path,
                                 std::string_view sectionKey, const NewItemOptions& options,
                                 std::string& notes);

// The bundle identifier in the information list of the application at path.
std::optional<std::string> bundleIdentifierAt(const Platform& platform, std::string_view path);

enum class SpacerKind { kNormal, kSmall, kFlexible };

// The one naming of spacers: the word spacer and layouts take for a kind
// ("normal", "small", "flexible") and the "tile-type" of its tiles.
const char* spacerWord(SpacerKind kind);
const char* spacerTileType(SpacerKind kind);
// The kind a word names; nullopt for any other word.
std::optional<SpacerKind> spacerKindNamed(std::string_view word);
// The kind of a spacer's "tile-type"; nullopt for a tile of any other type.
std::optional<SpacerKind> spacerKindOfType(std::string_view tileType);

// {"tile-type": "spacer-tile" (or small-, flex-), "tile-data": {"file-label": ""}}, the form real Docks hold.
plist::Value newSpacerTile(SpacerKind kind);

// {"tile-type": "url-tile", "tile-data": {"label": label, "url": {"_CFURLString": url,
// "_CFURLStringType": 15}}}.
plist::Value newUrlTile(std::string_view url, std::string_view label);

}  // namespace ravlin
