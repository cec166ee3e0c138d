#include "show/reading.h"

#include "base/text.h"
#include "dock/messages.h"
#include "dock/tile.h"
#include "show/listing.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace ravlin {

namespace {

using Json = nlohmann::ordered_json;

// A binary file's string may hold what is not UTF-8 (a lone UTF-16
// surrogate, kept as its three generalized bytes): the JSON writer would
// replace its bytes one by one where list shows one character.
Json jsonString(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return utf8Repaired(*text);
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
