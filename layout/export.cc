#include "layout/export.h"

#include "base/text.h"
#include "dock/constants.h"
#include "dock/messages.h"
#include "dock/new_tiles.h"
#include "dock/tile.h"
#include "layout/known_settings.h"
#include "layout/layout.h"
#include "platform/paths.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ravlin {

namespace {

using Json = nlohmann::ordered_json;

// Text a layout can carry back unchanged.
bool describable(std::string_view text) {
  // UTF-8 as JSON carries it: a binary file's lone surrogate (kept in the
  // generalized form) is refused, since no JSON text could give it back.
  return text.find('\0') == std::string_view::npos && isUtf8(text);
}

std::string jsonText(std::string_view text) {
  // Gives the text quoted and escaped, with non-ASCII characters left as they are. The replace
  // handler keeps dump from throwing on bad UTF-8.
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The path as the layout writes it: "~/REST" inside the home folder.
std::string layoutPath(const std::string& path, std::string_view home) {
  while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
  // The character after the home folder must be a slash: with home "/Users/u", "/Users/u/x"
  // becomes "~/x" but "/Users/u2/x" stays whole. The size test comes first so that this index
  // exists. A home of "/" shortens nothing.
  if (home.size() > 1 && home.front() == '/' && path.size() > home.size() && path.starts_with(home) &&
      path[home.size()] == '/') {
    return "~" + path.substr(home.size());
  }
  return path;
}

// The label an entry gives: empty for none; nullopt when the tile's label
// cannot be carried (not a string, not UTF-8, a NUL, or absent where the
// tile's kind always stores one). A file tile without one is as one with
// an empty label: its entry gives none either way.
std::optional<std::string> entryLabel(const plist::Dictionary& tileData, const char* key) {
  const plist::Value* stored = tileData.find(key);
  if (stored == nullptr) {
    if (std::string_view(key) == kFileLabelKey) return std::string();
    return std::nullopt;
  }
  const plist::String* label = stored->asString();
  if (label == nullptr || !describable(*label)) return std::nullopt;
  return label->str();
}

// A folder option's word, when its stored integer has one.
template <std::size_t N>
const char* optionWord(const plist::Dictionary& tileData, const char* key,
                       const std::array<const char*, N>& words, std::int64_t first) {
  const plist::Integer* value = tileData.findInteger(key);
  // Values below first are refused before the subtraction, so the unsigned index cannot wrap. With
  // the five sort words and first 1, a stored 2 gives index 1, "added", while 9 gives index 8 and
  // no word.
  if (value == nullptr || value->isUnsigned || value->value < first) return nullptr;
  const auto index = static_cast<std::uint64_t>(value->value - first);
  return index < N ? words[index] : nullptr;
}

// Describes the tiles of one section, each once: a later tile for a path or
// URL already described would make apply refuse the layout.
class SectionWriter {
 public:
  // Keeps the key pointer and a view of the home folder, not copies, so both must outlive the
  // writer.
  SectionWriter(const char* key, std::string_view home) : key_(key), home_(home) {}

  // The entry's JSON text; nullopt when the tile cannot be described.
  std::optional<std::string> entry(const plist::Value& tile) {
    const std::string_view kind = tileKind(tile);
    if (kind == "file" || kind == "directory") return itemEntry(tile, isFolderTile(tile));
    if (kind == "url") return urlEntry(tile);
    const plist::Dictionary* record = tile.asDictionary();
    const plist::String* type = record == nullptr ? nullptr : record->findString(kTileTypeKey);
    std::optional<SpacerKind> spacer = type == nullptr ? std::nullopt : spacerKindOfType(*type);
    if (!spacer) return std::nullopt;
    std::string text = "{\"spacer\": \"" + std::string(spacerWord(*spacer)) + "\"";
    const plist::Dictionary* tileData = record->findDictionary(kTileDataKey);
    const plist::String* label = tileData == nullptr ? nullptr : tileData->findString(kFileLabelKey);
    if (label != nullptr && !label->empty()) {
      if (!describable(*label)) return std::nullopt;
      text += ", \"label\": " + jsonText(*label);
    }
    return text + "}";
  }

 private:
  std::optional<std::string> itemEntry(const plist::Value& tile, bool folder) {
    const plist::Dictionary* tileData = itemTileData(tile);
    if (tileData == nullptr) return std::nullopt;
    std::optional<std::string> path = tileItemPath(*tileData);
    std::optional<std::string> label = entryLabel(*tileData, kFileLabelKey);
    if (!path || !label || path->empty() || path->front() != '/' || !describable(*path)) return std::nullopt;
    // Must come after the checks above, because it records the path. A tile refused for its label
    // would otherwise block a later, describable tile for the same path.
    if (!firstForPath(*path)) return std::nullopt;
    std::string text = "{\"path\": " + jsonText(layoutPath(*path, home_));
    if (!label->empty()) text += ", \"label\": " + jsonText(*label);
    if (folder && std::string_view(key_) == kPersistentOthersSection) {
      static constexpr std::array<const char*, 4> kViews = {"auto", "fan", "grid", "list"};
      static constexpr std::array<const char*, 2> kDisplays = {"stack", "folder"};
      static constexpr std::array<const char*, 5> kSorts = {"name", "added", "modified", "created", "kind"};
      // An option without a word is dropped without a message, and the tile is still described.
      if (const char* word = optionWord(*tileData, kShowAsKey, kViews, 0))
        text += ", \"view\": \"" + std::string(word) + "\"";
      if (const char* word = optionWord(*tileData, kDisplayAsKey, kDisplays, 0)) {
        text += ", \"display\": \"" + std::string(word) + "\"";
      }
      if (const char* word = optionWord(*tileData, kArrangementKey, kSorts, 1))
        text += ", \"sort\": \"" + std::string(word) + "\"";
    }
    return text + "}";
  }

  std::optional<std::string> urlEntry(const plist::Value& tile) {
    const plist::Dictionary* tileData = tile.asDictionary()->findDictionary(kTileDataKey);
    if (tileData == nullptr) return std::nullopt;
    const plist::String* url = tileUrl(tile);
    std::optional<std::string> label = entryLabel(*tileData, kUrlLabelKey);
    if (url == nullptr || !label || !describable(*url) || !paths::isAbsoluteURI(*url)) return std::nullopt;
    if (!urls_.insert(url->str()).second) return std::nullopt;
    std::string text = "{\"url\": " + jsonText(*url);
    if (!label->empty()) text += ", \"label\": " + jsonText(*label);
    return text + "}";
  }

  // False when an earlier tile of the section names the same item, as
  // apply compares paths.
  bool firstForPath(const std::string& path) {
    // The key only gathers candidates; comparePaths decides between them. Different paths may
    // share a key, so each bucket is a list, and any answer but kNotEqual counts as a duplicate.
    std::vector<std::string>& same = paths_[itemPathKey(path)];
    for (const std::string& earlier : same) {
      if (comparePaths(earlier, path) != PathComparison::kNotEqual) return false;
    }
    same.push_back(path);
    return true;
  }

  const char* key_;
  std::string_view home_;
  std::unordered_map<std::string, std::vector<std::string>> paths_;
  std::unordered_set<std::string> urls_;
};

// Call only with a value that settingFault accepts. Such a value is a boolean, an integer, a
// finite real or one of the listed words, so the last line can dereference asString.
std::string settingJson(const plist::Value& value) {
  if (const plist::Boolean* boolean = value.asBoolean()) return boolean->value ? "true" : "false";
  if (const plist::Integer* integer = value.asInteger()) {
    return integer->isUnsigned ? std::to_string(integer->unsignedValue()) : std::to_string(integer->value);
  }
  if (const plist::Real* real = value.asReal()) return Json(real->value).dump();
  return jsonText(*value.asString());
}

}  // namespace

ExportedLayout exportLayout(const plist::Dictionary& stored, std::string_view homeFolder) {
  ExportedLayout exported;
  std::string& json = exported.json;
  json = "{";
  // Written before each member and changed to a comma after the first, so no comma trails.
  // "settings" is always written and uses it too.
  const char* separator = "\n";
  for (const char* key : {kPersistentAppsSection, kPersistentOthersSection}) {
    const plist::Array* tiles = stored.findArray(key);
    if (tiles == nullptr) continue;
    const std::string_view name = sectionDisplayName(key);
    json += separator;
    json += "  \"" + std::string(name) + "\": [";
    separator = ",\n";
    // One writer per section: the same path may stand once in each.
    SectionWriter writer(key, homeFolder);
    const char* entrySeparator = "\n";
    bool any = false;
    for (std::size_t i = 0; i < tiles->size(); ++i) {
      std::optional<std::string> entry = writer.entry((*tiles)[i]);
      if (!entry) {
        // The position counts from 1 over the stored tiles, including those left out, so it
        // matches the Dock and not the entries written.
        exported.messages += verbMessage(
            "export", std::string(name) + " " + std::to_string(i + 1) + ": cannot be described in a layout");
        continue;
      }
      json += entrySeparator;
      json += "    ";
      json += *entry;
      entrySeparator = ",\n";
      any = true;
    }
    json += any ? "\n  ]" : "]";
  }
  json += separator;
  json += "  \"settings\": {";
  const char* settingSeparator = "\n";
  bool any = false;
  // Walks the table, not the Dock, so stored keys outside the table are passed over without a
  // message.
  for (const KnownSetting& setting : knownSettings()) {
    const plist::Value* value = stored.find(setting.key);
    if (value == nullptr) continue;
    if (!settingFault(setting, *value).empty()) {
      exported.messages += verbMessage(
          "export", "settings \"" + std::string(setting.key) + "\": cannot be described in a layout");
      continue;
    }
    json += settingSeparator;
    json += "    \"" + std::string(setting.key) + "\": " + settingJson(*value);
    settingSeparator = ",\n";
    any = true;
  }
  json += any ? "\n  }\n}\n" : "}\n}\n";
  return exported;
}

}  // namespace ravlin
