// The one way every changing verb edits the Dock: work the change out from
// what is stored, do nothing when it changes nothing, else make it inside
// the Dock bracket, working it out again on what the lock then lets it read.
#pragma once

#include "dock/change.h"
#include "platform/platform.h"
#include "plist/value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

// Works a change out from the Dock's stored top-level values. Lines to show
// the user (each "ravlin: ...\n") go to messages, not to the terminal, since
// a plan is made twice and its messages must show once. nullopt when the
// change cannot be made (the reason is in messages); what it gives may
// repeat stored values, which then change nothing.
using DockPlanner =
    std::function<std::optional<DockChange>(const plist::Dictionary& stored, std::string& messages)>;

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
// - plans; a plan that fails, or changes nothing, ends the run there (one
//   that changes nothing, not in a dry run, first has the store remove what
//   killed runs left: removeLeftovers);
// - a dry run prints the change (describeChange) on standard output and
//   writes nothing;
// - else, unless noKill, stops the Dock (quitAndStopDock), reads the values again under the
//   lock, plans again, sets what changed, synchronizes (a failed write is
//   "ravlin: unable to write the Dock preferences") and restarts the Dock
//   (resumeAndKillDock).
int runDockChange(const Platform& platform, const ChangeSettings& settings, const DockPlanner& planner);

// Drops from change what would set a value equal to the stored one.
void dropUnchanged(const plist::Dictionary& stored, DockChange& change);

// Waits up to seconds, looking at least twice a second without the lock,
// until the Dock's values hold both sections as arrays (an unreadable file
// is not ready). False after printing "ravlin: VERB: the Dock's preferences
// are not ready" when they never do.
bool waitForDockSections(const Platform& platform, const char* verb, double seconds);

// -wait: digits with an optional fraction ("2", "0.5", "10."), at most 3600.
std::optional<double> parseWaitSeconds(std::string_view text);

}  // namespace ravlin
