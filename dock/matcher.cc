#include "dock/matcher.h"

#include "dock/constants.h"
#include "dock/tile.h"
#include "dock/words.h"

#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include <charconv>
#include <climits>

namespace ravlin {

namespace {

// The Dock stays frozen while a remove runs, so a pattern that backtracks
// without end must not hold it. A step is some thousands of engine
// operations, far more than any sane pattern needs on a label or a path.
constexpr int32_t kPatternStepLimit = 1000;

struct RegexCloser {
  void operator()(URegularExpression* regex) const { uregex_close(regex); }
};

// The tile's own identifier first; the bundle at its path only when the tile
// has none. An identifier of the wrong kind takes no part.
std::optional<std::string> tileBundleIdentifier(const Platform& platform, const plist::Dictionary& tileData,
                                                const std::string& tilePath) {
  if (const plist::Value* own = tileData.find(kBundleIdentifierKey)) {
    if (const plist::String* identifier = own->asString()) return identifier->str();
    return std::nullopt;
  }
  std::optional<plist::Value> looked = platform.bundles.infoValue(tilePath, kInfoBundleIdentifierKey);
  if (!looked || looked->asString() == nullptr) return std::nullopt;
  return looked->asString()->str();
}

}  // namespace

// A pattern compiled once per run and searched for in many subjects.
class TileMatcher::Pattern {
 public:
  // A pattern that does not compile is found in nothing.
  explicit Pattern(std::string_view pattern) {
    std::vector<UChar> units;
    if (!toUTF16(pattern, units, false)) return;
    UErrorCode status = U_ZERO_ERROR;
    Regex regex(uregex_open(units.data(), static_cast<int32_t>(units.size()), 0, nullptr, &status));
    if (U_FAILURE(status)) return;
    uregex_setTimeLimit(regex.get(), kPatternStepLimit, &status);
    if (U_FAILURE(status)) return;
    regex_ = std::move(regex);
  }

  bool compiled() const { return regex_ != nullptr; }

  // Whether the pattern matches any part of subject; kFailed when the search
  // itself fails inside ICU (out of time or stack).
  Match foundIn(std::string_view subject) {
    if (regex_ == nullptr) return Match::kNo;
    std::vector<UChar> units;
    if (!toUTF16(subject, units, true)) return Match::kNo;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(regex_.get(), units.data(), static_cast<int32_t>(units.size()), &status);
    UBool found = uregex_find(regex_.get(), 0, &status);
    // The text is ICU's only until the next setText; drop it with the buffer.
    UErrorCode ignored = U_ZERO_ERROR;
    uregex_setText(regex_.get(), u"", 0, &ignored);
    if (U_FAILURE(status)) return Match::kFailed;
    return found ? Match::kYes : Match::kNo;
  }

 private:
  using Regex = std::unique_ptr<URegularExpression, RegexCloser>;

  // Bytes that are not UTF-8 make a pattern fail to compile; in a subject
  // they become U+FFFD, so the rest of the subject is still searched.
  static bool toUTF16(std::string_view text, std::vector<UChar>& units, bool substitute) {
    if (text.size() >= INT32_MAX) return false;
    units.assign(text.size() + 1, 0);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), substitute ? 0xFFFD : U_SENTINEL, nullptr,
                         &status);
    if (U_FAILURE(status)) return false;
    units.resize(static_cast<std::size_t>(length));
    return true;
  }

  Regex regex_;
};

CompareMode selectionMode(const std::string& item, ItemOptions options) {
  if (hasAny(options, kBundleIdentifierOption)) return CompareMode::kBundleIdentifier;
  if (!item.empty() && item.front() == '/') return CompareMode::kPath;
  return CompareMode::kName;
}

std::vector<const char*> selectedSections(CompareMode mode) {
  if (mode == CompareMode::kBundleIdentifier) return {kPersistentAppsSection};
  return {kPersistentAppsSection, kPersistentOthersSection};
}

TileMatcher::TileMatcher(const Platform& platform, const std::string& item, CompareMode mode,
                         ItemOptions options)
    : platform_(platform), item_(item), mode_(mode), wantsPattern_(hasAny(options, kRegexOption)) {
  if (wantsPattern_) {
    pattern_ = std::make_unique<Pattern>(item);
    if (!pattern_->compiled()) pattern_.reset();
  }
}

TileMatcher::~TileMatcher() = default;

bool TileMatcher::patternCompiled() const {
  return !wantsPattern_ || pattern_ != nullptr;
}

Match TileMatcher::matches(const plist::Dictionary& tileData) {
  if (mode_ == CompareMode::kName) {
    const plist::String* label = tileData.findString(kFileLabelKey);
    if (label == nullptr || label->empty()) return Match::kNo;
    return compare(*label);
  }
  std::optional<std::string> tilePath = tileItemPath(tileData);
  if (!tilePath) return Match::kNo;
  if (mode_ == CompareMode::kPath) {
    if (wantsPattern_) return pattern_ ? pattern_->foundIn(*tilePath) : Match::kNo;
    return comparePaths(*tilePath, item_) != PathComparison::kNotEqual ? Match::kYes : Match::kNo;
  }
  std::optional<std::string> identifier = tileBundleIdentifier(platform_, tileData, *tilePath);
  if (!identifier) return Match::kNo;
  return compare(*identifier);
}

Match TileMatcher::compare(std::string_view subject) {
  if (wantsPattern_) return pattern_ ? pattern_->foundIn(subject) : Match::kNo;
  return subject == item_ ? Match::kYes : Match::kNo;
}

Match TileMatcher::compareEither(const plist::String* first, const plist::String* second) {
  for (const plist::String* subject : {first, second}) {
    if (subject == nullptr) continue;
    const Match match = compare(*subject);
    if (match != Match::kNo) return match;
  }
  return Match::kNo;
}

Match TileMatcher::matchesTile(const plist::Value& tile) {
  const std::string_view kind = tileKind(tile);
  if (kind == "file" || kind == "directory") {
    const plist::Dictionary* tileData = itemTileData(tile);
    return tileData == nullptr ? Match::kNo : matches(*tileData);
  }
  const plist::Dictionary* record = tile.asDictionary();
  const plist::Dictionary* tileData = record == nullptr ? nullptr : record->findDictionary(kTileDataKey);
  if (tileData == nullptr) return Match::kNo;
  if (mode_ == CompareMode::kBundleIdentifier)
    return compareEither(tileData->findString(kBundleIdentifierKey), nullptr);
  if (kind == "url") return compareEither(tileData->findString(kUrlLabelKey), tileUrl(tile));
  const plist::String* label = tileData->findString(kFileLabelKey);
  if (label == nullptr || label->empty()) return Match::kNo;
  return compare(*label);
}

std::optional<std::size_t> parseTileNumber(std::string_view text) {
  if (text.empty() || !allDigits(text)) return std::nullopt;
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc::result_out_of_range) number = SIZE_MAX;
  if (number == 0) return std::nullopt;
  return number;
}

TileSelection::TileSelection(const Platform& platform, std::optional<std::string> item, ItemOptions options,
                             SelectionScope scope)
    : TileSelection(platform, item, selectionMode(item.value_or(""), options), options, std::move(scope)) {}

TileSelection::TileSelection(const Platform& platform, std::optional<std::string> item, CompareMode mode,
                             ItemOptions options, SelectionScope scope)
    : item_(std::move(item)), mode_(mode), scope_(std::move(scope)) {
  if (item_) matcher_ = std::make_unique<TileMatcher>(platform, *item_, mode_, options);
}

std::vector<const char*> TileSelection::sections() const {
  if (!scope_.sectionKey) return selectedSections(mode_);
  for (const char* key : {kPersistentAppsSection, kPersistentOthersSection}) {
    if (*scope_.sectionKey == key) return {key};
  }
  return {};
}

bool TileSelection::kindTaken(const plist::Value& tile) const {
  if (scope_.kind) return *scope_.kind == "any" || tileKind(tile) == *scope_.kind;
  // A position names one tile, whatever it is.
  if (scope_.at) return true;
  return itemTileData(tile) != nullptr;
}

std::optional<std::vector<std::size_t>> TileSelection::select(const plist::Array& tiles) {
  std::size_t first = 0;
  std::size_t end = tiles.size();
  if (scope_.at) {
    if (*scope_.at > tiles.size()) return std::vector<std::size_t>();
    first = *scope_.at - 1;
    end = first + 1;
  }
  std::vector<std::size_t> positions;
  for (std::size_t i = first; i < end; ++i) {
    if (!kindTaken(tiles[i])) continue;
    if (matcher_) {
      const Match match = matcher_->matchesTile(tiles[i]);
      if (match == Match::kFailed) return std::nullopt;
      if (match == Match::kNo) continue;
    }
    positions.push_back(i);
  }
  return positions;
}

}  // namespace ravlin
