// The planners of the verbs that shape the Dock without adding items: move,
// spacer and link.
#include "dock/constants.h"
#include "dock/matcher.h"
#include "dock/messages.h"
#include "dock/tile.h"
#include "edit/planners.h"
#include "edit/positions.h"
#include "show/reading.h"

#include <memory>
#include <vector>

namespace ravlin {

namespace {

// Checks that each section to be searched is stored before it selects anything, then rebuilds each
// section that holds a selected tile. Sections are handled apart, so a label found in both moves
// within each and no tile crosses over. A failure in a later section drops the ones already
// placed: the caller gets a whole change or none.
std::optional<DockChange> planMove(TileSelection& selection, const Position& position,
                                   const plist::Dictionary& stored, std::string& messages) {
  const std::vector<const char*> keys = selection.sections();
  for (const char* key : keys) {
    if (stored.findArray(key) == nullptr) {
      messages += missingSectionMessage(key);
      return std::nullopt;
    }
  }
  std::optional<std::vector<PlacedTile>> selected = selectedForChange(selection, stored, "move", messages);
  if (!selected) return std::nullopt;
  DockChange change;
  for (const char* key : keys) {
    const plist::Array& tiles = *stored.findArray(key);
    std::vector<bool> moves(tiles.size(), false);
    bool any = false;
    for (const PlacedTile& placed : *selected) {
      // The string_view makes this compare the text of the keys; two char pointers would compare
      // as addresses.
      if (std::string_view(placed.sectionKey) != key) continue;
      moves[placed.position - 1] = true;
      any = true;
    }
    // A section without a selected tile stays out of the change, and a position naming an anchor
    // it lacks cannot fail the move.
    if (!any) continue;
    plist::Array rest;
    plist::Array moving;
    // One pass in stored order keeps the order within both groups: from A, B, C, D with B and D
    // selected, rest is A, C and moving is B, D.
    for (std::size_t i = 0; i < tiles.size(); ++i) (moves[i] ? moving : rest).push_back(tiles[i]);
    // The position is applied to rest, which no longer holds the moving tiles, so a tile that
    // moves cannot serve as its own anchor.
    std::optional<plist::Array> section =
        placeTiles(std::move(rest), std::move(moving), position, "move", key, messages);
    if (!section) return std::nullopt;
    change.sections.emplace_back(key, std::move(*section));
  }
  return change;
}

// A new tile placed in a section that must be stored.
std::optional<DockChange> planNewTile(const plist::Dictionary& stored, const std::string& key,
                                      plist::Value tile, const Position& position, std::string_view verb,
                                      std::string& messages) {
  const plist::Array* tiles = stored.findArray(key);
  // Checked before the position is looked at, so a missing section is reported rather than a
  // missing anchor.
  if (tiles == nullptr) {
    messages += missingSectionMessage(key);
    return std::nullopt;
  }
  plist::Array placed;
  placed.push_back(std::move(tile));
  std::optional<plist::Array> section = placeTiles(*tiles, std::move(placed), position, verb, key, messages);
  if (!section) return std::nullopt;
  DockChange change;
  change.sections.emplace_back(key, std::move(*section));
  return change;
}

// Both the type and the exact URL must agree: a file tile with the same URL does not count, nor
// does one that differs by a final slash.
bool holdsUrl(const plist::Array& tiles, const std::string& url) {
  for (const plist::Value& tile : tiles) {
    const TileSummary summary = summarizeTile(tile);
    if (summary.type == kTileTypeUrl && summary.url == url) return true;
  }
  return false;
}

}  // namespace

// A null result comes with a message already appended. The selection is shared because the planner
// that uses it runs after this call has returned.
std::shared_ptr<TileSelection> compiledSelection(const Platform& platform, std::optional<std::string> item,
                                                 unsigned options, SelectionScope scope,
                                                 std::string_view verb, std::string& messages) {
  auto selection = std::make_shared<TileSelection>(platform, std::move(item), options, std::move(scope));
  // As for find, an empty argument names nothing, so ICU's refusal of an
  // empty pattern is no error: the run finds no matching tile.
  if (selection->item() && !selection->item()->empty() && !selection->patternCompiled()) {
    messages += verbMessage(verb, "invalid regular expression");
    return nullptr;
  }
  return selection;
}

// selectTiles returns no value when the search itself failed and an empty vector when it matched
// nothing. Each gets its own message here, so a caller that receives a vector can count on at
// least one tile.
std::optional<std::vector<PlacedTile>> selectedForChange(TileSelection& selection,
                                                         const plist::Dictionary& stored,
                                                         std::string_view verb, std::string& messages) {
  std::optional<std::vector<PlacedTile>> selected = selectTiles(stored, selection);
  if (!selected) {
    messages += verbMessage(verb, "regular expression search failed");
    return std::nullopt;
  }
  if (selected->empty()) {
    messages += verbMessage(verb, "no matching tile");
    return std::nullopt;
  }
  return selected;
}

// A bad pattern is reported here, into messages, before there is a planner. The closure does not
// capture that reference; it writes to the string given to each run, since the first may be gone
// by then.
std::optional<DockPlanner> movePlanner(const Platform& platform, std::optional<std::string> item,
                                       unsigned options, SelectionScope scope, Position position,
                                       std::string& messages) {
  std::shared_ptr<TileSelection> selection =
      compiledSelection(platform, std::move(item), options, std::move(scope), "move", messages);
  if (selection == nullptr) return std::nullopt;
  return DockPlanner([selection, position = std::move(position)](const plist::Dictionary& stored,
                                                                 std::string& planMessages) {
    return planMove(*selection, position, stored, planMessages);
  });
}

DockPlanner spacerPlanner(SpacerKind kind, std::string sectionKey, Position position) {
  return [kind, key = std::move(sectionKey), position = std::move(position)](const plist::Dictionary& stored,
                                                                             std::string& messages) {
    // Spacers are never deduplicated: each run adds one.
    return planNewTile(stored, key, newSpacerTile(kind), position, "spacer", messages);
  };
}

DockPlanner linkPlanner(std::string url, std::string label, std::string sectionKey, Position position) {
  // The return type is spelled out because the two returns differ, a DockChange and an optional,
  // and a lambda cannot deduce one type from both.
  return [url = std::move(url), label = std::move(label), key = std::move(sectionKey),
          position = std::move(position)](const plist::Dictionary& stored,
                                          std::string& messages) -> std::optional<DockChange> {
    const plist::Array* tiles = stored.findArray(key);
    // An empty change means success with nothing to do, and the position is not even looked at. A
    // missing section falls through to planNewTile, which reports it.
    if (tiles != nullptr && holdsUrl(*tiles, url)) return DockChange{};
    return planNewTile(stored, key, newUrlTile(url, label), position, "link", messages);
  };
}

}  // namespace ravlin
