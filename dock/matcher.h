// The selection that remove, find and move share: which sections are
// searched, and whether a tile matches the argument by path, label or bundle
// identifier, exactly or as a regular expression.
#pragma once

#include "platform/platform.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ravlin {

enum class Match { kYes, kNo, kFailed };

// kCompareByBundleIdentifier with kBundleIdentifierOption, else
// kCompareByPath for an argument that begins with "/", else kCompareByName.
unsigned selectionMode(const std::string& item, unsigned options);

// The sections searched in a mode, in order: "persistent-apps" only for a
// bundle identifier, else both.
std::vector<const char*> selectedSections(unsigned mode);

class TileMatcher {
 public:
  // With kRegexOption, item is an ICU pattern compiled once; item and
  // platform must outlive the matcher.
  TileMatcher(const Platform& platform, const std::string& item, unsigned mode, unsigned options);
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

 private:
  class Pattern;
  Match compare(const std::string& subject);

  const Platform& platform_;
  const std::string& item_;
  unsigned mode_;
  bool wantsPattern_;
  std::unique_ptr<Pattern> pattern_;
};

// An argument, its mode and the matcher built on it, kept together because
// the matcher refers to the item; a planner that runs twice compiles its
// pattern once.
struct TileSelection {
  TileSelection(const Platform& platform, std::string what, unsigned options)
      : item(std::move(what)), mode(selectionMode(item, options)), matcher(platform, item, mode, options) {}
  TileSelection(const Platform& platform, std::string what, unsigned searchMode, unsigned options)
      : item(std::move(what)), mode(searchMode), matcher(platform, item, mode, options) {}

  std::string item;
  unsigned mode;
  TileMatcher matcher;
};

}  // namespace ravlin
