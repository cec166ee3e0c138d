// The reading verbs, list and find: they read the stored Dock without the
// lock, write nothing and never touch the Dock process.
#include "cli/usage.h"
#include "cli/verbs.h"
#include "dock/constants.h"
#include "dock/matcher.h"
#include "dock/messages.h"
#include "show/reading.h"

#include <optional>
#include <string>

namespace ravlin {

namespace {

Result<plist::Dictionary> readDock(const Platform& platform, std::string_view verb) {
  Result<plist::Dictionary> dock = platform.preferences.peekAppValues(kDockBundleIdentifier);
  if (!dock) reportFailure(platform.terminal, unreadableDockPreferences(verb, dock.status()));
  return dock;
}

// The listing is built whole and written at once, so that a closed or full
// output shows as one failed write, reported once.
bool writeListing(const Platform& platform, std::string_view verb, const std::string& text) {
  if (text.empty() || platform.terminal.writeOutput(text)) return true;
  platform.terminal.writeError(verbMessage(verb, "unable to write to standard output"));
  return false;
}

std::string listing(std::span<const PlacedTile> tiles, bool json) {
  return json ? listingJson(tiles) : listingLines(tiles);
}

}  // namespace

int runListVerb(const Platform& platform, const Invocation& invocation) {
  Result<plist::Dictionary> dock = readDock(platform, invocation.verb);
  if (!dock) return 1;
  return writeListing(platform, invocation.verb, listing(dockTiles(*dock), invocation.json)) ? 0 : 1;
}

int runFindVerb(const Platform& platform, const Invocation& invocation) {
  constexpr int kNoneFound = 1;
  constexpr int kError = 2;
  const std::optional<std::string> item = selectionItem(platform, invocation);
  TileSelection selection(platform, item, invocation.options, selectionScope(invocation));
  // Nothing is written, so a pattern that cannot work is an error to report
  // before the Dock is read, not an empty result.
  if (!selection.patternCompiled()) {
    platform.terminal.writeError(verbMessage(invocation.verb, "invalid regular expression"));
    return kError;
  }
  Result<plist::Dictionary> dock = readDock(platform, invocation.verb);
  if (!dock) return kError;
  std::optional<std::vector<PlacedTile>> found = selectTiles(*dock, selection);
  if (!found) {
    platform.terminal.writeError(verbMessage(invocation.verb, "regular expression search failed"));
    return kError;
  }
  if (!writeListing(platform, invocation.verb, listing(*found, invocation.json))) return kError;
  return found->empty() ? kNoneFound : 0;
}

}  // namespace ravlin
