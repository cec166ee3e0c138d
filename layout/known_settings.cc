#include "layout/known_settings.h"

#include "base/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace ravlin {

namespace {

using Rule = KnownSetting::Rule;

// The order matters: export writes the settings in it. The table is static, so the span and
// pointers handed out below stay valid.
constexpr KnownSetting kKnownSettings[] = {
    {"autohide", Rule::kBoolean},
    {"launchanim", Rule::kBoolean},
    {"magnification", Rule::kBoolean},
    {"minimize-to-application", Rule::kBoolean},
    {"mru-spaces", Rule::kBoolean},
    {"show-process-indicators", Rule::kBoolean},
    {"show-recents", Rule::kBoolean},
    {"showhidden", Rule::kBoolean},
    {"static-only", Rule::kBoolean},
    {"autohide-delay", Rule::kNotNegative},
    {"autohide-time-modifier", Rule::kNotNegative},
    {"tilesize", Rule::kTileSize},
    {"largesize", Rule::kTileSize},
    {"orientation", Rule::kOrientation},
    {"mineffect", Rule::kEffect},
    {"wvous-tl-corner", Rule::kCornerAction},
    {"wvous-tr-corner", Rule::kCornerAction},
    {"wvous-bl-corner", Rule::kCornerAction},
    {"wvous-br-corner", Rule::kCornerAction},
    {"wvous-tl-modifier", Rule::kCornerModifier},
    {"wvous-tr-modifier", Rule::kCornerModifier},
    {"wvous-bl-modifier", Rule::kCornerModifier},
    {"wvous-br-modifier", Rule::kCornerModifier},
};

// The value of a number, integer or finite real; nullopt for anything else.
std::optional<double> numberValue(const plist::Value& value) {
  if (const plist::Integer* integer = value.asInteger()) {
    // An unsigned integer is read through its own accessor, so that it is not taken for a negative
    // number.
    return integer->isUnsigned ? static_cast<double>(integer->unsignedValue())
                               : static_cast<double>(integer->value);
  }
  if (const plist::Real* real = value.asReal()) {
    // Infinity would otherwise pass as "at least 0", and JSON has no way to write it.
    if (std::isfinite(real->value)) return real->value;
  }
  return std::nullopt;
}

// A whole number small enough to be one of the table's; nullopt otherwise.
std::optional<long> smallWholeNumber(const plist::Value& value) {
  std::optional<double> number = numberValue(value);
  // Accepts 3 and 3.0 but not 3.5. The size limit comes before the cast, since converting a double
  // that long cannot hold is undefined.
  if (!number || std::floor(*number) != *number || std::fabs(*number) > 1e9) return std::nullopt;
  return static_cast<long>(*number);
}

bool isOneOf(const plist::Value& value, std::initializer_list<std::string_view> words) {
  const plist::String* text = value.asString();
  if (text == nullptr) return false;
  for (std::string_view word : words) {
    if (*text == word) return true;
  }
  return false;
}

// The characters of text, a byte that begins none taken as one of its own.
std::u32string characters(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::uint32_t codePoint = 0;
    std::size_t n = decodeWtf8(text, pos, codePoint);
    if (n == 0) {
      codePoint = 0xDC00u | static_cast<unsigned char>(text[pos]);
      n = 1;
    }
    out.push_back(static_cast<char32_t>(codePoint));
    pos += n;
  }
  return out;
}

// The edits that turn a into b, each character edited once at most (optimal
// string alignment); past limit it only says "more than limit".
std::size_t editDistance(std::u32string_view a, std::u32string_view b, std::size_t limit) {
  const std::size_t longer = std::max(a.size(), b.size());
  if (longer - std::min(a.size(), b.size()) > limit) return limit + 1;
  // Three rows: the one before the last is what a swap looks back to.
  std::vector<std::size_t> before(b.size() + 1);
  std::vector<std::size_t> last(b.size() + 1);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    std::size_t least = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitute = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + substitute});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
      least = std::min(least, row[j]);
    }
    if (least > limit) return limit + 1;
    std::swap(before, last);
    std::swap(last, row);
  }
  return std::min(last[b.size()], limit + 1);
}

}  // namespace

std::span<const KnownSetting> knownSettings() {
  return kKnownSettings;
}

const KnownSetting* knownSetting(std::string_view key) {
  // Keys must match exactly, letter case included; an unknown key gives nullptr.
  for (const KnownSetting& setting : kKnownSettings) {
    if (key == setting.key) return &setting;
  }
  return nullptr;
}

const KnownSetting* nearKnownSetting(std::string_view key) {
  constexpr std::size_t kNearEdits = 2;
  const KnownSetting* nearest = nullptr;
  std::size_t nearestEdits = kNearEdits + 1;
  // Letters, not bytes: "é" for "e" is one edit.
  const std::u32string given = characters(key);
  for (const KnownSetting& setting : kKnownSettings) {
    const std::string_view known = setting.key;
    const std::u32string knownCharacters(known.begin(), known.end());
    const std::size_t edits = editDistance(given, knownCharacters, kNearEdits);
    if (edits == 0) return nullptr;
    if (edits < nearestEdits) {
      nearest = &setting;
      nearestEdits = edits;
    }
  }
  return nearest;
}

std::string settingFault(const KnownSetting& setting, const plist::Value& value) {
  switch (setting.rule) {
    case Rule::kBoolean:
      return value.asBoolean() != nullptr ? "" : "must be true or false";
    case Rule::kNotNegative: {
      std::optional<double> number = numberValue(value);
      return number && *number >= 0 ? "" : "must be a number, at least 0";
    }
    case Rule::kTileSize: {
      std::optional<double> number = numberValue(value);
      // Both ends are allowed, and so are fractions such as 48.5.
      return number && *number >= 16 && *number <= 128 ? "" : "must be a number from 16 to 128";
    }
    case Rule::kOrientation:
      return isOneOf(value, {"bottom", "left", "right"}) ? "" : "must be \"bottom\", \"left\" or \"right\"";
    case Rule::kEffect:
      return isOneOf(value, {"genie", "scale", "suck"}) ? "" : "must be \"genie\", \"scale\" or \"suck\"";
    case Rule::kCornerAction: {
      std::optional<long> n = smallWholeNumber(value);
      // The gap is deliberate in the test: 7 and 10 pass, 8 and 9 do not.
      return n && ((*n >= 0 && *n <= 7) || (*n >= 10 && *n <= 14))
                 ? ""
                 : "must be a whole number: 0 to 7, or 10 to 14";
    }
    case Rule::kCornerModifier: {
      std::optional<long> n = smallWholeNumber(value);
      // Only these single values pass; a sum of two, such as 393216, is refused.
      const bool fits = n && (*n == 0 || *n == 131072 || *n == 262144 || *n == 524288 || *n == 1048576);
      return fits ? "" : "must be 0, 131072, 262144, 524288 or 1048576";
    }
  }
  return {};
}

}  // namespace ravlin
