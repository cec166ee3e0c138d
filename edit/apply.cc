#include "edit/apply.h"

#include "dock/constants.h"
#include "dock/messages.h"
#include "dock/new_tiles.h"
#include "dock/tile.h"
#include "dock/words.h"
#include "layout/known_settings.h"

#include <cmath>
#include <unordered_map>

namespace ravlin {

namespace {

// The stored tiles of a section, found by what names their item, each
// taken by one entry at most.
class StoredTiles {
 public:
  explicit StoredTiles(const plist::Array& tiles) : tiles_(tiles), taken_(tiles.size(), false) {
    tilePaths_.resize(tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      if (const plist::Dictionary* data = itemTileData(tiles[i])) {
        tilePaths_[i] = tileItemPath(*data);
        if (tilePaths_[i]) paths_[itemPathKey(*tilePaths_[i])].tiles.push_back(i);
        continue;
      }
      const plist::Dictionary* record = tiles[i].asDictionary();
      const plist::String* type = record == nullptr ? nullptr : record->findString(kTileTypeKey);
      if (type == nullptr) continue;
      if (*type == kTileTypeUrl) {
        if (const plist::String* url = tileUrl(tiles[i])) urls_[url->str()].tiles.push_back(i);
      } else if (spacerKindOfType(*type)) {
        spacers_[type->str()].tiles.push_back(i);
      }
    }
  }

  // Takes the first stored tile, not taken yet, for the entry's item.
  std::optional<plist::Value> take(const LayoutEntry& entry) {
    Candidates* candidates = nullptr;
    switch (entry.kind) {
      case LayoutEntry::Kind::kPath:
        candidates = find(paths_, itemPathKey(entry.target));
        break;
      case LayoutEntry::Kind::kUrl:
        candidates = find(urls_, entry.target);
        break;
      case LayoutEntry::Kind::kSpacer:
        candidates = find(spacers_, spacerTileType(entry.spacer));
        break;
    }
    if (candidates == nullptr) return std::nullopt;
    // The tiles taken first are passed once: a layout of many tiles of one
    // item (spacers) stays linear.
    std::size_t& start = candidates->firstFree;
    while (start < candidates->tiles.size() && taken_[candidates->tiles[start]]) ++start;
    for (std::size_t k = start; k < candidates->tiles.size(); ++k) {
      const std::size_t i = candidates->tiles[k];
      if (taken_[i]) continue;
      if (entry.kind == LayoutEntry::Kind::kPath &&
          comparePaths(*tilePaths_[i], entry.target) == PathComparison::kNotEqual) {
        continue;
      }
      taken_[i] = true;
      return tiles_[i];
    }
    return std::nullopt;
  }

 private:
  struct Candidates {
    std::vector<std::size_t> tiles;
    std::size_t firstFree = 0;  // none before it is free
  };
  using Index = std::unordered_map<std::string, Candidates>;

  static Candidates* find(Index& index, const std::string& key) {
    auto it = index.find(key);
    return it == index.end() ? nullptr : &it->second;
  }

  const plist::Array& tiles_;
  std::vector<bool> taken_;
  std::vector<std::optional<std::string>> tilePaths_;
  Index paths_;
  Index urls_;
  Index spacers_;
};

// A kept tile, changed only by what the entry gives.
void giveEntryOptions(const LayoutEntry& entry, plist::Value& tile) {
  // Making the "tile-data" of a tile that lacks one would change a tile the
  // entry asks nothing of, and a second apply would find it changed.
  if (!entry.label && !entry.folder.any()) return;
  editTileData(tile, [&entry](plist::Dictionary& data) {
    if (entry.label) {
      data.set(entry.kind == LayoutEntry::Kind::kUrl ? kUrlLabelKey : kFileLabelKey, *entry.label);
    }
    entry.folder.storeGiven(data);
  });
}

Status foldersOnly(const std::string& path) {
  return verbFailure("apply",
                     escapeField(path) + ": \"view\", \"display\" and \"sort\" apply to folders only");
}

// The entry's new tile; none for a missing optional item.
Result<std::optional<plist::Value>> newTile(const Platform& platform, const char* sectionKey,
                                            const LayoutEntry& entry, std::string& notes) {
  switch (entry.kind) {
    case LayoutEntry::Kind::kUrl:
      return std::optional<plist::Value>(newUrlTile(entry.target, entry.label.value_or(entry.target)));
    case LayoutEntry::Kind::kSpacer: {
      plist::Value tile = newSpacerTile(entry.spacer);
      if (entry.label) giveEntryOptions(entry, tile);
      return std::optional<plist::Value>(std::move(tile));
    }
    case LayoutEntry::Kind::kPath:
      break;
  }
  // Told only of a tile that is kept.
  std::string made;
  Result<plist::Value> tile =
      newItemTile(platform, entry.target, sectionKey, NewItemOptions{entry.label, entry.folder}, made);
  if (!tile) {
    if (entry.optional) return std::optional<plist::Value>();
    return verbFailure("apply", escapeField(entry.target) + ": No such file or directory");
  }
  if (entry.folder.any() && !isFolderTile(*tile)) return foldersOnly(entry.target);
  notes += made;
  return std::optional<plist::Value>(*std::move(tile));
}

Result<plist::Array> planSection(const Platform& platform, const LayoutSection& section,
                                 const plist::Dictionary& stored, std::string& notes) {
  static const plist::Array kNone;
  const plist::Array* old = stored.findArray(section.key);
  StoredTiles tiles(old == nullptr ? kNone : *old);
  plist::Array result;
  result.reserve(section.entries.size());
  for (const LayoutEntry& entry : section.entries) {
    std::optional<plist::Value> tile = tiles.take(entry);
    if (tile) {
      if (entry.folder.any() && !isFolderTile(*tile)) return foldersOnly(entry.target);
      giveEntryOptions(entry, *tile);
    } else {
      Result<std::optional<plist::Value>> made = newTile(platform, section.key, entry, notes);
      if (!made) return made.status();
      tile = *std::move(made);
    }
    if (tile) result.push_back(std::move(*tile));
  }
  return result;
}

// A whole number that 64 bits hold (signed, else unsigned), as that integer.
std::optional<plist::Integer> wholeNumber(const plist::Value& number) {
  if (const plist::Integer* integer = number.asInteger()) return *integer;
  const double real = number.asReal()->value;
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (std::floor(real) != real) return std::nullopt;
  if (real >= -kTwoTo63 && real < kTwoTo63)
    return plist::Integer::fromSigned(static_cast<std::int64_t>(real));
  if (real >= 0 && real < 2 * kTwoTo63) return plist::Integer::fromUnsigned(static_cast<std::uint64_t>(real));
  return std::nullopt;
}

double realValue(const plist::Value& number) {
  if (const plist::Real* real = number.asReal()) return real->value;
  const plist::Integer& integer = *number.asInteger();
  return integer.isUnsigned ? static_cast<double>(integer.unsignedValue())
                            : static_cast<double>(integer.value);
}

// Two numbers, integer or real, of the same value: 48 and 48.0 are.
bool sameNumber(const plist::Value& a, const plist::Value& b) {
  if (a.asReal() != nullptr && b.asReal() != nullptr) return a.asReal()->value == b.asReal()->value;
  std::optional<plist::Integer> x = wholeNumber(a);
  std::optional<plist::Integer> y = wholeNumber(b);
  return x && y && *x == *y;
}

bool isNumber(const plist::Value& value) {
  return value.asInteger() != nullptr || value.asReal() != nullptr;
}

plist::Value settingValue(const plist::Value& given, const plist::Value* old) {
  if (!isNumber(given)) return given;
  if (old != nullptr && isNumber(*old) && sameNumber(given, *old)) return *old;
  if (old != nullptr && old->asReal() != nullptr) return plist::Value(plist::Real{realValue(given), false});
  if (std::optional<plist::Integer> whole = wholeNumber(given)) return plist::Value(*whole);
  return plist::Value(plist::Real{realValue(given), false});
}

// "a boolean", "a number" or "a string" for what a layout can set; nullptr
// for any other kind.
const char* settingKindName(const plist::Value& value) {
  if (value.asBoolean() != nullptr) return "a boolean";
  if (isNumber(value)) return "a number";
  if (value.asString() != nullptr) return "a string";
  return nullptr;
}

// Why the layout may not set key as given; empty when it may. A key the
// table does not know keeps the kind stored under it, so that a layout's
// typo cannot turn a number into a string; one a letter or two from a
// known key, and not stored already, is taken for a typo, since no verb
// would show it again.
std::string settingRefusal(const std::string& key, const std::optional<plist::Value>& given,
                           const plist::Value* old) {
  if (knownSetting(key) != nullptr) return {};
  if (old == nullptr) {
    const KnownSetting* near = nearKnownSetting(key);
    if (near == nullptr) return {};
    return "not a known setting; did you mean \"" + std::string(near->key) + "\"?";
  }
  if (!given) return {};
  const char* stored = settingKindName(*old);
  if (stored != nullptr && std::string_view(stored) == settingKindName(*given)) return {};
  return stored == nullptr ? "the stored value is no boolean, number or string"
                           : std::string("must be ") + stored + ", as the stored value is";
}

}  // namespace

Result<DockChange> planLayout(const Platform& platform, const Layout& layout, std::string_view file,
                              const plist::Dictionary& stored, std::string& notes) {
  DockChange change;
  // A setting's fault is the file's, as the faults found in reading it: it
  // is told before any path is looked for.
  for (const auto& [key, given] : layout.settings) {
    const plist::Value* old = stored.find(key);
    if (std::string refusal = settingRefusal(key, given, old); !refusal.empty()) {
      return verbFailure("apply", escapeField(file) + ": settings \"" + escapeField(key) + "\": " + refusal);
    }
    change.settings.emplace_back(key, given ? std::optional(settingValue(*given, old)) : std::nullopt);
  }
  for (const LayoutSection& section : layout.sections) {
    Result<plist::Array> tiles = planSection(platform, section, stored, notes);
    if (!tiles) return tiles.status();
    change.sections.emplace_back(section.key, *std::move(tiles));
  }
  return change;
}

}  // namespace ravlin
