// What a dry run prints of a change, and stored values as JSON text.
#pragma once

#include "dock/change.h"
#include "plist/value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ravlin {

// The dry-run text of a change against the stored values: for each section
// that changes, every tile of the result as a list line behind "+ " (new) or
// two spaces (an equal record stood in the stored section; each stored
// record pairs with one result tile at most), then each stored tile not kept
// behind "- " at its old position; then "+ settings\tKEY\tVALUE" for each
// value set and "- settings\tKEY\tOLD" for each value replaced, values in
// JSON. Empty when nothing changes.
std::string describeChange(const plist::Dictionary& stored, const DockChange& change);

// The pairs the dry-run text shows: for each tile of after, the index of an
// equal tile of before, each taken once, or nullopt. A tile takes the first
// equal one not taken at or past the one the tile before it took, else the
// first before that, so that tiles that keep their order pair in order.
// Equal tiles are found by their hash: the time grows with the number of
// tiles, not with its square, whatever their order. comparisons, when given,
// counts the tiles compared whole.
std::vector<std::optional<std::size_t>> pairTiles(const plist::Array& before, const plist::Array& after,
                                                  std::size_t* comparisons = nullptr);
// The same, the tiles' hash keyed with seed (the bytes of the result do not
// depend on it). The form above takes the process's seed, which no file can
// know, so that no Dock can hold tiles whose hashes meet.
std::vector<std::optional<std::size_t>> pairTiles(const plist::Array& before, const plist::Array& after,
                                                  std::size_t* comparisons, std::uint64_t seed);

// A value as JSON text: strings in UTF-8 (bad parts replaced by U+FFFD),
// data as base64, dates as ISO 8601 text in UTC, UIDs as numbers.
std::string plistValueAsJson(const plist::Value& value);

}  // namespace ravlin
