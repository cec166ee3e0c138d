#include "edit/positions.h"

#include "cli/usage.h"
#include "show/listing.h"

#include <algorithm>
#include <iterator>

namespace ravlin {

namespace {

// Where in rest the placed tiles go; nullopt when the anchor is missing.
std::optional<std::size_t> insertionIndex(const plist::Array& rest, const Position& position) {
  switch (position.kind) {
    case Position::Kind::kBeginning:
      return 0;
    case Position::Kind::kEnd:
      return rest.size();
    case Position::Kind::kIndex:
      return std::min(position.index - 1, rest.size());
    case Position::Kind::kAfter:
    case Position::Kind::kBefore:
      break;
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const plist::String* label = tileLabel(rest[i]);
    if (label != nullptr && *label == position.label)
      return position.kind == Position::Kind::kAfter ? i + 1 : i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<plist::Array> placeTiles(plist::Array rest, plist::Array placed, const Position& position,
                                       std::string_view verb, std::string_view sectionKey,
                                       std::string& messages) {
  std::optional<std::size_t> index = insertionIndex(rest, position);
  if (!index) {
    messages += verbMessage(verb, "no tile labelled \"" + escapeField(position.label) + "\" in " +
                                      std::string(sectionDisplayName(sectionKey)));
    return std::nullopt;
  }
  const auto at = rest.begin() + static_cast<std::ptrdiff_t>(*index);
  rest.insert(at, std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()));
  return rest;
}

}  // namespace ravlin
