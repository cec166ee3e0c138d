// The selection that remove, find, move and set share: which sections are
// searched, which kinds of tile and which position, and whether a tile
// matches the argument by path, label, URL or bundle identifier, exactly or
// as a regular expression.
#pragma once

#include "dock/constants.h"
#include "platform/platform.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravlin {

enum class Match { kYes, kNo, kFailed };

// CompareMode::kBundleIdentifier with kBundleIdentifierOption, else
// CompareMode::kPath for an argument that begins with "/", else CompareMode::kName.
CompareMode selectionMode(const std::string& item, ItemOptions options);

// The sections searched in a mode, in order: "persistent-apps" only for a
// bundle identifier, else both.
std::vector<const char*> selectedSections(CompareMode mode);

// -kind, -section and -at: which tiles a selection may take at all, beside
// what its argument asks. Left empty, a selection takes the file and folder
// tiles of the mode's sections, as remove always has.
struct SelectionScope {
  std::optional<std::string> kind;        // list's KIND word ("url", "spacer", ...) or "any"; never empty
  std::optional<std::string> sectionKey;  // the stored key of the one section searched
  std::optional<std::size_t> at;          // from 1: only the tile there; given with sectionKey

  // With -kind or -at the argument may be left out.
  bool argumentOptional() const { return kind.has_value() || at.has_value(); }
};

// -at: a whole number from 1 ("01" too); a number too large for a position
// still names one, past any end. nullopt for anything else.
std::optional<std::size_t> parseTileNumber(std::string_view text);

class TileMatcher {
 public:
  // With kRegexOption, item is an ICU pattern compiled once; item and the
  // services platform names must outlive the matcher.
  TileMatcher(const Platform& platform, const std::string& item, CompareMode mode, ItemOptions options);
  ~TileMatcher();
  TileMatcher(const TileMatcher&) = delete;
  TileMatcher& operator=(const TileMatcher&) = delete;

  // False when a pattern was asked for and did not compile; such a matcher
  // matches nothing.
  bool patternCompiled() const;

  // Whether the file or folder tile whose "tile-data" this is matches;
  // kFailed when a pattern search failed inside ICU (out of time or stack).
  // Looks up the bundle at the tile's path when the tile stores no
  // identifier.
  Match matches(const plist::Dictionary& tileData);

  // Whether a tile of any kind matches: a file or folder tile as matches()
  // has it; a url tile by its "label" or its URL string; any other by a
  // non-empty "file-label". In the bundle identifier mode, a tile other
  // than a file or folder matches only by the identifier it stores.
  Match matchesTile(const plist::Value& tile);

 private:
  class Pattern;
  Match compare(std::string_view subject);
  Match compareEither(const plist::String* first, const plist::String* second);

  // A copy: the services it names outlive the run, a Platform handed over
  // need not.
  Platform platform_;
  const std::string& item_;
  CompareMode mode_;
  bool wantsPattern_;
  std::unique_ptr<Pattern> pattern_;
};

// The one selection of tiles: an argument (or none), its mode, the scope,
// and the matcher built on the argument, kept together because the matcher
// refers to it; a planner that runs twice compiles its pattern once.
class TileSelection {
 public:
  // item nullopt: no argument, every tile the scope takes. The mode is
  // selectionMode's unless given.
  TileSelection(const Platform& platform, std::optional<std::string> item, ItemOptions options,
                SelectionScope scope = {});
  TileSelection(const Platform& platform, std::optional<std::string> item, CompareMode mode,
                ItemOptions options, SelectionScope scope);
  TileSelection(const TileSelection&) = delete;
  TileSelection& operator=(const TileSelection&) = delete;

  const std::optional<std::string>& item() const { return item_; }

  // An empty pattern would be found in every subject, and an empty
  // identifier equal a stored empty one: an argument given empty names
  // nothing to find, move and set (remove takes it as the first release did).
  bool namesNothing() const { return item_ && item_->empty(); }

  // False when a non-empty argument was given as a pattern that does not
  // compile; ICU's refusal of an empty pattern is no error, since such an
  // argument names nothing.
  bool patternCompiled() const {
    return matcher_ == nullptr || namesNothing() || matcher_->patternCompiled();
  }

  // The sections searched, in order: the scope's one, else the mode's.
  std::vector<const char*> sections() const;

  // The positions (from 0, in order) of the tiles of one section that the
  // selection takes; nullopt when a pattern search failed. Every section
  // goes through here, for every verb that selects.
  std::optional<std::vector<std::size_t>> select(const plist::Array& tiles);

 private:
  bool kindTaken(const plist::Value& tile) const;

  std::optional<std::string> item_;
  CompareMode mode_;
  SelectionScope scope_;
  std::unique_ptr<TileMatcher> matcher_;  // null without an argument
};

}  // namespace ravlin
