#include "show/reading.h"

#include "dock/constants.h"
#include "dock/messages.h"
#include "dock/tile.h"
#include "show/listing.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace ravlin {

namespace {

using Json = nlohmann::ordered_json;

// A binary file's string may hold a lone UTF-16 surrogate, kept as its
// three generalized UTF-8 bytes. The JSON writer would see three bad bytes
// and write three replacement characters for what was one bad unit.
std::string withoutLoneSurrogates(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead == 0xED && i + 2 < text.size()) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      const auto third = static_cast<unsigned char>(text[i + 2]);
      if (second >= 0xA0 && second <= 0xBF && third >= 0x80 && third <= 0xBF) {
        clean += "\xEF\xBF\xBD";
        i += 2;
        continue;
      }
    }
    clean += text[i];
  }
  return clean;
}

Json jsonString(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  if (text->find('\xED') == std::string::npos) return *text;
  return withoutLoneSurrogates(*text);
}

Json tileObject(const PlacedTile& placed) {
  const TileSummary summary = summarizeTile(*placed.tile);
  Json object = Json::object();
  object["section"] = std::string(sectionDisplayName(placed.sectionKey));
  object["position"] = placed.position;
  object["type"] = jsonString(summary.type);
  object["label"] = jsonString(summary.label);
  object["path"] = jsonString(summary.path);
  object["url"] = jsonString(summary.url);
  object["bundle_identifier"] = jsonString(summary.bundleIdentifier);
  return object;
}

}  // namespace

std::vector<PlacedTile> dockTiles(const plist::Dictionary& dock) {
  std::vector<PlacedTile> tiles;
  for (const char* key : {kPersistentAppsSection, kPersistentOthersSection}) {
    const plist::Array* elements = dock.findArray(key);
    if (elements == nullptr) continue;
    for (std::size_t i = 0; i < elements->size(); ++i) tiles.push_back({key, i + 1, &(*elements)[i]});
  }
  return tiles;
}

std::optional<std::vector<PlacedTile>> selectTiles(const plist::Dictionary& dock, TileSelection& selection) {
  std::vector<PlacedTile> selected;
  // An empty pattern would be found in every subject, and an empty
  // identifier equal a stored empty one: neither names anything.
  if (selection.item() && selection.item()->empty()) return selected;
  for (const char* key : selection.sections()) {
    const plist::Array* elements = dock.findArray(key);
    if (elements == nullptr) continue;
    std::optional<std::vector<std::size_t>> positions = selection.select(*elements);
    if (!positions) return std::nullopt;
    for (std::size_t i : *positions) selected.push_back({key, i + 1, &(*elements)[i]});
  }
  return selected;
}

std::string listingLines(std::span<const PlacedTile> tiles) {
  std::string text;
  for (const PlacedTile& placed : tiles) text += listLine(placed.sectionKey, placed.position, *placed.tile);
  return text;
}

std::string listingJson(std::span<const PlacedTile> tiles) {
  if (tiles.empty()) return "[]\n";
  // An object a line: easy to read, and to pick apart with line tools.
  std::string text = "[\n";
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    text += tileObject(tiles[i]).dump(-1, ' ', false, Json::error_handler_t::replace);
    text += i + 1 < tiles.size() ? ",\n" : "\n";
  }
  text += "]\n";
  return text;
}

}  // namespace ravlin
