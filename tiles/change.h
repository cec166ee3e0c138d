// The one way every changing verb edits the Dock: work the change out from
// what is stored, do nothing when it changes nothing, else make it inside
// the Dock bracket, working it out again on what the lock then lets it read.
#pragma once

#include "platform/platform.h"
#include "platform/plist/value.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ravlin {

// What a change sets: whole sections by key, in order (apps first), and
// top-level values, in the order they were given.
struct DockChange {
  std::vector<std::pair<std::string, plist::Array>> sections;
  std::vector<std::pair<std::string, plist::Value>> settings;

  bool empty() const { return sections.empty() && settings.empty(); }
};

// Works a change out from the Dock's stored top-level values. Lines to show
// the user (each "ravlin: ...\n") go to messages, not to the terminal, since
// a plan is made twice and its messages must show once. nullopt when the
// change cannot be made (the reason is in messages); what it gives may
// repeat stored values, which then change nothing.
using DockPlanner =
    std::function<std::optional<DockChange>(const plist::Dictionary& stored, std::string& messages)>;

// Stops the Dock before an edit and restarts it after; each gives false when
// the run must fail. Kept as callbacks so that tiles/ never sees dockproc/.
struct DockBracket {
  std::function<bool()> stop;
  std::function<bool()> restart;
};

struct ChangeSettings {
  const char* verb = "";  // for messages: "ravlin: VERB: ..."
  bool dryRun = false;
  bool noKill = false;
  std::optional<double> waitSeconds;
};

// Runs a planned change and gives the exit status, 0 or 1:
// - with waitSeconds, first waits for the Dock's sections (waitForDockSections);
// - reads the stored values without the lock; unreadable values fail with
//   "ravlin: VERB: unable to read the Dock preferences", the Dock untouched;
// - plans; a plan that fails, or changes nothing, ends the run there;
// - a dry run prints the change (describeChange) on standard output and
//   writes nothing;
// - else, unless noKill, stops the Dock, reads the values again under the
//   lock, plans again, sets what changed, synchronizes (a failed write is
//   "ravlin: unable to write the Dock preferences") and restarts the Dock.
int runDockChange(const Platform& platform, const ChangeSettings& settings, const DockPlanner& planner,
                  const DockBracket& bracket);

// Drops from change what would set a value equal to the stored one.
void dropUnchanged(const plist::Dictionary& stored, DockChange& change);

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
// Equal tiles are found by their hash: the time is linear in the number of
// tiles, whatever their order. comparisons, when given, counts the tiles
// compared whole.
std::vector<std::optional<std::size_t>> pairTiles(const plist::Array& before, const plist::Array& after,
                                                  std::size_t* comparisons = nullptr);

// Waits up to seconds, looking at least twice a second without the lock,
// until the Dock's values hold both sections as arrays (an unreadable file
// is not ready). False after printing "ravlin: VERB: the Dock's preferences
// are not ready" when they never do.
bool waitForDockSections(const Platform& platform, const char* verb, double seconds);

// A value as JSON text: strings in UTF-8 (bad parts replaced by U+FFFD),
// data as base64, dates as ISO 8601 text in UTC, UIDs as numbers.
std::string plistValueAsJson(const plist::Value& value);

}  // namespace ravlin
