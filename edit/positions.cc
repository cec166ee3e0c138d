/*
 * Turns position text into a Position and puts tiles at that place in a section. Parsing happens
 * without a Dock at hand, so anchors and large numbers are resolved only on placement, against the
 * tiles already there. placeTiles does the insertion for both moved and new tiles; placeNewTile
 * wraps it with the section check and packs the result as a change.
 */
#include "edit/positions.h"

#include "dock/messages.h"
#include "dock/tile.h"
#include "dock/words.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace ravlin {

std::optional<Position> parsePosition(std::string_view text) {
  Position position;
  if (text == "beginning") {
    position.kind = Position::Kind::kBeginning;
    return position;
  }
  if (text == "end") {
    position.kind = Position::Kind::kEnd;
    return position;
  }
  // Everything after the prefix is the label, taken as it stands: "after:end" looks for a tile
  // labelled "end". A prefix with nothing behind it is refused.
  for (auto [prefix, kind] : {std::pair{std::string_view("after:"), Position::Kind::kAfter},
                              std::pair{std::string_view("before:"), Position::Kind::kBefore}}) {
    if (text.substr(0, prefix.size()) == prefix) {
      if (text.size() == prefix.size()) return std::nullopt;
      position.kind = kind;
      position.label = std::string(text.substr(prefix.size()));
      return position;
    }
  }
  if (text.empty() || !allDigits(text)) return std::nullopt;
  // A number too large for a position still means "past the end".
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  // On overflow from_chars leaves index at 0, which the next line would refuse as an invalid
  // position.
  if (error == std::errc::result_out_of_range) index = SIZE_MAX;
  if (index == 0) return std::nullopt;
  position.kind = Position::Kind::kIndex;
  position.index = index;
  return position;
}

namespace {

// Where in rest the placed tiles go; nullopt when the anchor is missing.
std::optional<std::size_t> insertionIndex(const plist::Array& rest, const Position& position) {
  switch (position.kind) {
    case Position::Kind::kBeginning:
      return 0;
    case Position::Kind::kEnd:
      return rest.size();
    case Position::Kind::kIndex:
      // Positions count from 1, and parsing refuses 0, so the subtraction cannot wrap for a parsed
      // index. With three tiles, "2" gives 1 and "40" gives min(39, 3) = 3, the end.
      return std::min(position.index - 1, rest.size());
    case Position::Kind::kAfter:
    case Position::Kind::kBefore:
      break;
  }
  // The first tile with the label wins when several share it; tiles without a label are passed
  // over.
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const plist::String* label = tileLabel(rest[i]);
    if (label != nullptr && *label == position.label)
      return position.kind == Position::Kind::kAfter ? i + 1 : i;
  }
  return std::nullopt;
}

}  // namespace

Result<plist::Array> placeTiles(plist::Array rest, plist::Array placed, const Position& position,
                                std::string_view verb, std::string_view sectionKey) {
  std::optional<std::size_t> index = insertionIndex(rest, position);
  if (!index) {
    return verbFailure(verb, "no tile labelled \"" + escapeField(position.label) + "\" in " +
                                 std::string(sectionDisplayName(sectionKey)));
  }
  // The index is at most rest.size(), so the iterator is valid, at worst end(). Inserting the
  // whole range at once keeps the placed tiles in their order.
  const auto at = rest.begin() + static_cast<std::ptrdiff_t>(*index);
  rest.insert(at, std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()));
  return rest;
}

Result<DockChange> placeNewTile(const plist::Dictionary& stored, const std::string& sectionKey,
                                plist::Value tile, const Position& position, std::string_view verb) {
  const plist::Array* tiles = stored.findArray(sectionKey);
  if (tiles == nullptr) return missingSection(sectionKey);
  plist::Array placed;
  placed.push_back(std::move(tile));
  // The stored array is passed by value and so copied; the stored dictionary stays as it was, and
  // a planner can run on it again.
  Result<plist::Array> section = placeTiles(*tiles, std::move(placed), position, verb, sectionKey);
  if (!section) return section.status();
  DockChange change;
  change.sections.emplace_back(sectionKey, *std::move(section));
  return change;
}

}  // namespace ravlin
