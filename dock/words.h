// The values that the changing verbs' options take, parsed before anything
// is read: a value that does not parse is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

// Where placed tiles go in their section.
struct Position {
  enum class Kind { kBeginning, kEnd, kIndex, kAfter, kBefore };
  Kind kind = Kind::kEnd;
  std::size_t index = 0;  // kIndex: the position in the result, from 1
  std::string label;      // kAfter, kBefore: the anchor's label, never empty
};

// "beginning", "end", a whole number from 1, "after:LABEL" or "before:LABEL"
// with a non-empty LABEL; nullopt for anything else.
std::optional<Position> parsePosition(std::string_view text);

// A folder tile's options as the Dock stores them in "tile-data".
inline constexpr const char* RV_SHOW_AS_KEY = "showas";
inline constexpr const char* RV_DISPLAY_AS_KEY = "displayas";
inline constexpr const char* RV_ARRANGEMENT_KEY = "arrangement";

// -view auto|fan|grid|list: "showas" 0..3.
std::optional<std::int64_t> parseView(std::string_view word);
// -display stack|folder: "displayas" 0..1.
std::optional<std::int64_t> parseDisplay(std::string_view word);
// -sort name|added|modified|created|kind: "arrangement" 1..5.
std::optional<std::int64_t> parseSort(std::string_view word);

// -section apps|others: the stored section's key.
std::optional<std::string> parseSection(std::string_view word);

// -wait: digits with an optional fraction ("2", "0.5", "10."), at most 3600.
std::optional<double> parseWaitSeconds(std::string_view text);

}  // namespace ravlin
