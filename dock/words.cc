#include "dock/words.h"

#include "dock/constants.h"

#include <array>

namespace ravlin {

namespace {

template <std::size_t N>
std::optional<std::int64_t> indexOf(const std::array<std::string_view, N>& words, std::string_view word,
                                    std::int64_t first) {
  for (std::size_t i = 0; i < N; ++i) {
    if (words[i] == word) return first + static_cast<std::int64_t>(i);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> parseView(std::string_view word) {
  static constexpr std::array<std::string_view, 4> kWords = {"auto", "fan", "grid", "list"};
  return indexOf(kWords, word, 0);
}

std::optional<std::int64_t> parseDisplay(std::string_view word) {
  static constexpr std::array<std::string_view, 2> kWords = {"stack", "folder"};
  return indexOf(kWords, word, 0);
}

std::optional<std::int64_t> parseSort(std::string_view word) {
  static constexpr std::array<std::string_view, 5> kWords = {"name", "added", "modified", "created", "kind"};
  // Counts from 1, so "modified" at index 2 gives 3.
  return indexOf(kWords, word, 1);
}

std::optional<std::string> parseSection(std::string_view word) {
  if (word == "apps") return std::string(kPersistentAppsSection);
  if (word == "others") return std::string(kPersistentOthersSection);
  return std::nullopt;
}

}  // namespace ravlin
