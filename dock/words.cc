#include "dock/words.h"

#include "dock/constants.h"

#include <array>
#include <charconv>
#include <cstdlib>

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

bool allDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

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
  if (error == std::errc::result_out_of_range) index = SIZE_MAX;
  if (index == 0) return std::nullopt;
  position.kind = Position::Kind::kIndex;
  position.index = index;
  return position;
}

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
  return indexOf(kWords, word, 1);
}

std::optional<std::string> parseSection(std::string_view word) {
  if (word == "apps") return std::string(RV_PERSISTENT_APPS_SECTION);
  if (word == "others") return std::string(RV_PERSISTENT_OTHERS_SECTION);
  return std::nullopt;
}

std::optional<double> parseWaitSeconds(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (whole.empty() || !allDigits(whole) || !allDigits(fraction)) return std::nullopt;
  const double seconds = std::strtod(std::string(text).c_str(), nullptr);
  if (!(seconds <= 3600)) return std::nullopt;
  return seconds;
}

}  // namespace ravlin
