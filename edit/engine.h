// The one way every changing verb edits the Dock: work the change out from
// what is stored, do nothing when it changes nothing, else make it inside
// the Dock bracket, working it out again on what the lock then lets it read.
#pragma once

#include "base/status.h"
#include "dock/change.h"
#include "platform/platform.h"
#include "plist/value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

// Works a change out from the Dock's stored top-level values; fails, with
// nothing printed, when the change cannot be made. What it gives may repeat
// stored values, which then change nothing. Lines the user is told however
// the plan ends (a tile made without its alias record: only add and apply
// have any) go to notes, each "ravlin: ...\n", not to the terminal, since a
// plan is made twice and must be told once.
using DockPlanner = std::function<Result<DockChange>(const plist::Dictionary& stored, std::string& notes)>;

struct ChangeSettings {
  const char* verb = "";  // for messages: "ravlin: VERB: ..."
  bool dryRun = false;
  // Works the change out and writes nothing: the status says whether it
  // would change anything.
  bool check = false;
  bool noKill = false;
  std::optional<double> waitSeconds;

  // add and remove as the first release makes them. The Dock is quit and
  // frozen before anything is read and restarted even when nothing
  // changes; no Dock to bring back fails the run. admit, when set, runs
  // first inside the bracket; a failure ends the edit, nothing read, and its
  // message is told as it stands (the first verbs' refusals carry their own
  // newlines, or nothing at all).
  bool bracketFirst = false;
  std::function<Status()> admit;
  // Values that cannot be read under the lock read as a store without
  // sections, rather than stopping the edit with their own message.
  bool unreadableAsEmpty = false;
  // Every section the plan gives is set, equal to the stored one or not,
  // and the store synchronized even when the plan gives none. Without it,
  // bracketFirst synchronizes only when the plan sets something.
  bool writeUnchanged = false;
};

// Runs a planned change and gives back its exit status and what it tells:
// - with waitSeconds, first waits for the Dock's sections (waitForDockSections);
// - with bracketFirst (and neither dryRun nor check), runs editUnderLock
//   inside the Dock bracket (runInDockBracket) and nothing else;
// - reads the stored values without the lock; unreadable values fail with
//   "ravlin: VERB: unable to read the Dock preferences", the Dock untouched;
// - plans; a plan that fails (status 1), or changes nothing (0), ends the
//   run there (one that changes nothing, outside a dry run or a check,
//   first has the store remove what killed runs left: removeLeftovers);
// - a dry run gives back the change (describeChange) as its output and
//   writes nothing; check writes nothing either and gives 2 when the plan
//   changes something, 0 when not;
// - else, unless noKill, stops the Dock (quitAndStopDock, the lock first and
//   a look every 10 ms), runs editUnderLock and restarts the Dock
//   (resumeAndKillDock). A Dock that cannot be found to restart (none ran,
//   or it went) leaves the change standing: a Dock that starts later reads
//   it.
// Prints nothing: every line it has to tell (each failure's one message, the
// plan's notes) is given back in the order its steps gave them, for the
// caller to print.
struct DockChangeOutcome {
  int status = 0;                     // the run's exit status
  std::string told;                   // for standard error, each line with its newline
  std::optional<std::string> output;  // a dry run's lines, for standard output
};
DockChangeOutcome runDockChange(const Platform& platform, const ChangeSettings& settings,
                                const DockPlanner& planner);

// The edit itself, for a caller that holds the Dock bracket: reads the
// values again under the lock, plans again on them, sets what changed and
// synchronizes. Prints nothing: the plan's notes go to notes, and a failure
// carries its line ("ravlin: VERB: unable to read the Dock preferences",
// the plan's own, "ravlin: unable to write the Dock preferences"). Success
// when the plan held and the write reached the disk. As the write begins,
// the bracket is told (dockEditWriting).
Status editUnderLock(const Platform& platform, const ChangeSettings& settings, const DockPlanner& planner,
                     std::string& notes);

// Drops from change what would set a value equal to the stored one.
void dropUnchanged(const plist::Dictionary& stored, DockChange& change);

// Waits up to seconds, looking at least twice a second without the lock,
// until the Dock's values hold both sections as arrays (an unreadable file
// is not ready). Prints nothing; fails with "ravlin: VERB: the Dock's
// preferences are not ready" when they never do.
Status waitForDockSections(const Platform& platform, const char* verb, double seconds);

// -wait: digits with an optional fraction ("2", "0.5", "10."), at most 3600.
std::optional<double> parseWaitSeconds(std::string_view text);

}  // namespace ravlin
