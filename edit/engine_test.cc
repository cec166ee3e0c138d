#include "edit/engine.h"

#include "dock/constants.h"
#include "edit/add.h"
#include "show/dry_run.h"
#include "tests/support/failure_line.h"
#include "tests/support/fake_platform.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ravlin {
namespace {

using plist::Value;
using testing::failureLine;
using testing::FakePlatform;
using testing::fileTile;
using testing::spacerTile;

const Value kMail = fileTile("Mail", "/Applications/Mail.app");
const Value kEditor = fileTile("Editor", "/Applications/Editor.app");
const Value kNotes = fileTile("Notes", "/Applications/Notes.app");

// Both sections are set, the second as an empty array, because waitForDockSections counts a store
// as ready only when it finds the two of them as arrays.
plist::Dictionary dockOf(plist::Array apps) {
  plist::Dictionary dock;
  dock.set(kPersistentAppsSection, std::move(apps));
  dock.set(kPersistentOthersSection, plist::Array{});
  return dock;
}

// The same value with every dictionary's keys in the reverse order.
Value reordered(const Value& value) {
  // Array order is part of a value's meaning, so elements keep their places and only the
  // dictionaries inside them are turned round.
  if (const plist::Array* array = value.asArray()) {
    plist::Array out;
    for (const Value& element : *array) out.push_back(reordered(element));
    return Value(std::move(out));
  }
  // A value that is neither array nor dictionary has no keys to turn, and ends the recursion
  // unchanged.
  const plist::Dictionary* dictionary = value.asDictionary();
  if (dictionary == nullptr) return value;
  // The entries are held as pointers into the source dictionary, which stays untouched while they
  // are walked from last to first.
  std::vector<const plist::Dictionary::Entry*> entries;
  for (const auto& entry : *dictionary) entries.push_back(&entry);
  plist::Dictionary out;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    out.append((*it)->first, reordered((*it)->second));
  return Value(std::move(out));
}

// A section in a DockChange is the full list of tiles it is to hold, not a list of additions: to
// add Editor to a Dock of Mail, pass both.
DockChange appsBecome(plist::Array apps) {
  DockChange change;
  change.sections.emplace_back(kPersistentAppsSection, std::move(apps));
  return change;
}

// Stored values and change go in as they are, without dropUnchanged in between, so the cases also
// show that describeChange itself leaves out equal sections and equal settings.
TEST(DescribeChange, ShowsEachTileOfTheResultThenWhatWasDropped) {
  DockChange settings;
  settings.settings = {
      {"autohide", Value::boolean(true)}, {"tilesize", Value::integer(64)}, {"orientation", Value("left")}};
  DockChange pathSetting;
  // The stored text is C:\dir "x". As JSON its backslash is doubled and both quotes are escaped,
  // which the expected text then has to escape once more for C++.
  pathSetting.settings = {{"folder", Value("C:\\dir \"x\"")}};
  plist::Dictionary withSettings = dockOf({kMail});
  // Against these values the three settings take different paths: autohide is not stored and gives
  // a plus line alone, tilesize goes from 48 to 64 and gives a plus and a minus line, and
  // orientation is already "left" and gives none.
  withSettings.set("tilesize", Value::integer(48));
  withSettings.set("orientation", Value("left"));
  plist::Dictionary noSections;
  // The path is Mail's and only the label differs, which is enough to make the record a different
  // tile.
  Value renamed = fileTile("Post", "/Applications/Mail.app");

  static const struct {
    const char* name;
    plist::Dictionary stored;
    DockChange change;
    const char* text;
  } cases[] = {
      {"a new tile in a section not stored", noSections, appsBecome({kMail}),
       "+ apps\t1\tfile\tMail\t/Applications/Mail.app\n"},
      {"kept and new", dockOf({kMail}), appsBecome({kMail, kEditor}),
       "  apps\t1\tfile\tMail\t/Applications/Mail.app\n"
       "+ apps\t2\tfile\tEditor\t/Applications/Editor.app\n"},
      {"tiles that only move are kept at their new places", dockOf({kMail, kEditor, kNotes}),
       appsBecome({kNotes, kMail, kEditor}),
       "  apps\t1\tfile\tNotes\t/Applications/Notes.app\n"
       "  apps\t2\tfile\tMail\t/Applications/Mail.app\n"
       "  apps\t3\tfile\tEditor\t/Applications/Editor.app\n"},
      {"a removed tile at its old position", dockOf({kMail, kEditor, kNotes}), appsBecome({kMail, kNotes}),
       "  apps\t1\tfile\tMail\t/Applications/Mail.app\n"
       "  apps\t2\tfile\tNotes\t/Applications/Notes.app\n"
       "- apps\t2\tfile\tEditor\t/Applications/Editor.app\n"},
      {"a changed record is a new tile and a dropped one", dockOf({kMail}), appsBecome({renamed}),
       "+ apps\t1\tfile\tPost\t/Applications/Mail.app\n"
       "- apps\t1\tfile\tMail\t/Applications/Mail.app\n"},
      {"each stored record pairs with one result tile", dockOf({spacerTile(), kMail}),
       appsBecome({spacerTile(), spacerTile(), kMail}),
       "  apps\t1\tspacer\t\t\n"
       "+ apps\t2\tspacer\t\t\n"
       "  apps\t3\tfile\tMail\t/Applications/Mail.app\n"},
      {"an equal section shows nothing", dockOf({kMail, kEditor}), appsBecome({kMail, kEditor}), ""},
      {"tiles with their keys in another order are the same tiles", dockOf({kMail, kEditor}),
       appsBecome({reordered(kMail), reordered(kEditor)}), ""},
      {"moved tiles with their keys in another order are kept", dockOf({kMail, kEditor, kNotes}),
       appsBecome({reordered(kNotes), kMail}),
       "  apps\t1\tfile\tNotes\t/Applications/Notes.app\n"
       "  apps\t2\tfile\tMail\t/Applications/Mail.app\n"
       "- apps\t2\tfile\tEditor\t/Applications/Editor.app\n"},
      {"settings set in order, then the values replaced", withSettings, settings,
       "+ settings\tautohide\ttrue\n"
       "+ settings\ttilesize\t64\n"
       "- settings\ttilesize\t48\n"},
      {"a string setting as JSON, escapes and all", noSections, pathSetting,
       "+ settings\tfolder\t\"C:\\\\dir \\\"x\\\"\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole text is compared, so line order counts too: tiles of the result come first,
    // dropped ones after them with the position they had in the stored section.
    EXPECT_EQ(describeChange(c.stored, c.change), c.text);
  }
}

TEST(DropUnchanged, KeepsOnlyWhatDiffersFromTheStoredValues) {
  plist::Dictionary stored = dockOf({kMail});
  stored.set("tilesize", Value::integer(48));
  stored.set("autohide", Value::boolean(false));
  DockChange change = appsBecome({kMail});
  // The stored section is an empty array, so one holding Notes differs and has to survive.
  change.sections.emplace_back(kPersistentOthersSection, plist::Array{kNotes});
  // The same tiles with their keys in another order change nothing.
  change.sections[0].second = {reordered(kMail)};
  // Of these four only tilesize repeats its stored value and goes. autohide differs, and largesize
  // and orientation are not stored at all, which counts as a change.
  change.settings = {{"tilesize", Value::integer(48)},
                     {"autohide", Value::boolean(true)},
                     {"largesize", Value::integer(64)},
                     {"orientation", Value("left")}};
  // Equal means equal in kind as well: a real 48 is not the integer.
  change.settings.emplace_back("tilesize", Value(plist::Real{48.0, false}));
  dropUnchanged(stored, change);
  // Stops the test here if the count is wrong, since the next line reads the first element.
  ASSERT_EQ(change.sections.size(), 1u);
  EXPECT_EQ(change.sections[0].first, kPersistentOthersSection);
  // The keys are listed in order to show that dropping keeps the order of the rest. The tilesize
  // at the end is the real number, the integer one having been dropped from the front.
  std::vector<std::string> keys;
  for (const auto& setting : change.settings) keys.push_back(setting.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"autohide", "largesize", "orientation", "tilesize"}));
}

// Pairing finds each tile's equal by its hash: the tiles compared whole stay
// a few per tile whatever the order, where a search of the stored section
// for each tile would compare some n^2/2.
TEST(PairTiles, PairsEqualTilesInLinearlyManyComparisons) {
  constexpr std::size_t kTiles = 5000;
  plist::Array distinct;
  plist::Array spacers;
  for (std::size_t i = 0; i < kTiles; ++i) {
    distinct.push_back(
        fileTile("App " + std::to_string(i), "/Applications/App" + std::to_string(i) + ".app"));
    spacers.push_back(spacerTile());
  }
  plist::Array reversed(distinct.rbegin(), distinct.rend());
  plist::Array reorderedReversed;
  for (const Value& tile : reversed) reorderedReversed.push_back(reordered(tile));
  plist::Array moreSpacers = spacers;
  moreSpacers.push_back(spacerTile());

  // Not static: the rows refer to this test's own arrays.
  const struct {
    const char* name;
    const plist::Array& before;
    const plist::Array& after;
    std::function<std::optional<std::size_t>(std::size_t)> pair;  // of tile i of after
  } cases[] = {
      {"reversed", distinct, reversed, [](std::size_t i) { return kTiles - 1 - i; }},
      {"reversed, keys in another order", distinct, reorderedReversed,
       [](std::size_t i) { return kTiles - 1 - i; }},
      {"unchanged", distinct, distinct, [](std::size_t i) { return i; }},
      {"all equal, one more", spacers, moreSpacers,
       [](std::size_t i) { return i < kTiles ? std::optional<std::size_t>(i) : std::nullopt; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t comparisons = 0;
    const std::vector<std::optional<std::size_t>> pairs = pairTiles(c.before, c.after, &comparisons);
    ASSERT_EQ(pairs.size(), c.after.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) wrong += pairs[i] == c.pair(i) ? 0u : 1u;
    EXPECT_EQ(wrong, 0u);
    EXPECT_LE(comparisons, 2 * (c.before.size() + c.after.size()));
  }
}

// Signals that let the Dock write its sections after a number of pauses.
class DockWritesLater final : public Signals {
 public:
  DockWritesLater(FakePlatform& fake, int pausesBefore) : fake_(fake), left_(pausesBefore) {}
  int sendSignal(std::int32_t pid, Signal signal) override { return fake_.signals.sendSignal(pid, signal); }
  void pause(long seconds, long nanoseconds) override {
    fake_.signals.pause(seconds, nanoseconds);
    if (--left_ != 0) return;
    fake_.preferences.unreadable.clear();
    fake_.preferences.stored[kDockBundleIdentifier] = dockOf({kMail});
  }
  double monotonicSeconds() override { return fake_.signals.monotonicSeconds(); }
  void resumeOnInterrupt(std::int32_t pid) override { fake_.signals.resumeOnInterrupt(pid); }
  void endOnInterrupt() override { fake_.signals.endOnInterrupt(); }

 private:
  FakePlatform& fake_;
  int left_;
};

TEST(WaitForDockSections, LooksTwiceASecondUntilBothSectionsAreArrays) {
  plist::Dictionary appsOnly;
  appsOnly.set(kPersistentAppsSection, plist::Array{});
  plist::Dictionary othersNoArray = dockOf({});
  othersNoArray.set(kPersistentOthersSection, Value("none"));

  static const struct {
    const char* name;
    std::optional<plist::Dictionary> before;  // nullopt: unreadable
    int pausesBeforeWrite;                    // 0: the Dock never writes
    double seconds;
    bool ready;
  } cases[] = {
      {"ready at once", dockOf({}), 0, 5, true},
      {"written after a few looks", plist::Dictionary(), 3, 5, true},
      {"unreadable until written", std::nullopt, 4, 5, true},
      {"never written", plist::Dictionary(), 0, 3, false},
      {"one section only", appsOnly, 0, 2, false},
      {"a section that is no array", othersNoArray, 0, 2, false},
      {"unreadable throughout", std::nullopt, 0, 1.5, false},
      {"written too late", plist::Dictionary(), 40, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    if (c.before) {
      fake.preferences.stored[kDockBundleIdentifier] = *c.before;
    } else {
      fake.preferences.unreadable.insert(kDockBundleIdentifier);
    }
    DockWritesLater signals(fake, c.pausesBeforeWrite);
    Platform platform = fake.platform();
    Platform waiting{platform.preferences, platform.bundles, platform.files, platform.processes,
                     platform.quitEvents,  signals,          platform.users, platform.terminal};
    const double start = fake.signals.clock;

    const Status ready = waitForDockSections(waiting, "apply", c.seconds);
    EXPECT_EQ(ready.ok(), c.ready);
    EXPECT_EQ(failureLine(ready), c.ready ? "" : "ravlin: apply: the Dock's preferences are not ready\n");
    EXPECT_EQ(fake.terminal.err, "") << "the wait printed";
    const double waited = fake.signals.clock - start;
    for (const auto& [s, ns] : fake.signals.pauses)
      EXPECT_LE(static_cast<double>(s) + static_cast<double>(ns) / 1e9, 0.5);
    if (c.ready) {
      EXPECT_EQ(fake.signals.pauses.size(), static_cast<std::size_t>(c.pausesBeforeWrite));
    } else {
      EXPECT_GE(waited, c.seconds);
      EXPECT_LE(waited, c.seconds + 0.5);
      EXPECT_GE(std::count(fake.preferences.calls.begin(), fake.preferences.calls.end(), "peek"),
                static_cast<long>(2 * c.seconds));
    }
    EXPECT_EQ(std::count(fake.preferences.calls.begin(), fake.preferences.calls.end(), "copy *"), 0)
        << "the wait took the lock";
  }
}

// An engine run on a fake Dock that the system relaunches, recording the
// Dock's stop and restart and the planner in the same journal as the store's
// calls.
struct EngineRun {
  // The journal is a reference into fake and must be declared after it. A copied EngineRun would
  // go on referring to the first one's journal, so make a new one for each run.
  FakePlatform fake;
  std::vector<std::string>& journal = fake.preferences.calls;
  // Runs at the stop signal, which comes after the first look and before the read under the lock.
  // Values it stores are therefore seen by the second plan only.
  std::function<void()> whileStopped;  // what the Dock does as it quits
  bool stopFails = false;
  // The process table at each look: the Dock, then its relaunched successor.
  std::vector<std::vector<testing::FakeProcess>> docks = {{testing::FakeProcess{100, kDockBundleIdentifier}},
                                                          {testing::FakeProcess{200, kDockBundleIdentifier}}};

  int run(const DockPlanner& planner, ChangeSettings settings = {}) {
    if (settings.verb[0] == '\0') settings.verb = "apply";
    fake.processes.snapshots = docks;
    if (stopFails) fake.signals.failing.insert(Signal::kStop);
    fake.signals.endObserver = [this] {
      if (fake.signals.guarded != 0) journal.emplace_back("end on interrupt");
    };
    fake.signals.observer = [this](std::int32_t, Signal signal) {
      if (signal == Signal::kStop) {
        journal.emplace_back("stop");
        if (whileStopped) whileStopped();
      } else if (signal == Signal::kHangup) {
        journal.emplace_back("restart");
      }
    };
    DockPlanner journaled = [&](const plist::Dictionary& stored, std::string& notes) {
      journal.emplace_back("plan");
      return planner(stored, notes);
    };
    outcome = runDockChange(fake.platform(), settings, journaled);
    // The engine prints nothing itself; what it gives back is kept where
    // the assertions read what a run tells.
    told = outcome.told;
    printed = outcome.output.value_or("");
    return outcome.status;
  }

  DockChangeOutcome outcome;
  std::string told;     // the lines for standard error
  std::string printed;  // a dry run's lines for standard output

  // A reference into the fake store: assigning to it sets up a test beforehand, and inside
  // whileStopped it stands for the Dock's own write.
  plist::Dictionary& dock() { return fake.preferences.stored[kDockBundleIdentifier]; }
};

// Appends Notes to the stored applications.
Result<DockChange> appendNotes(const plist::Dictionary& stored, std::string& /*notes*/) {
  // Needs the section to be stored as an array, as neither lookup is checked. The tiles are
  // copied, so the stored values stay as they were for comparison.
  plist::Array apps = *stored.find(kPersistentAppsSection)->asArray();
  apps.push_back(kNotes);
  return appsBecome(std::move(apps));
}

TEST(RunDockChange, NothingToChangeLeavesTheDockAndTheFileAlone) {
  EngineRun e;
  e.dock() = dockOf({kMail});
  int status = e.run([](const plist::Dictionary& stored, std::string&) {
    DockChange same = appsBecome(*stored.find(kPersistentAppsSection)->asArray());
    same.settings.emplace_back(kPersistentOthersSection, plist::Array{});
    return Result<DockChange>(same);
  });
  EXPECT_EQ(status, 0);
  // Only what killed runs left is cleared, as a write would have.
  EXPECT_EQ(e.journal, (std::vector<std::string>{"peek", "plan", "tidy"}));
  EXPECT_EQ(e.fake.preferences.writes, 0);
  EXPECT_EQ(e.printed, "");
}

// The lock comes first, waited for with the Dock running; from the write on
// an interrupt ends the frozen Dock rather than only letting it run.
TEST(RunDockChange, LocksStopsReadsPlansAgainWritesAndRestartsInThatOrder) {
  EngineRun e;
  e.dock() = dockOf({kMail});
  EXPECT_EQ(e.run(appendNotes), 0);
  EXPECT_EQ(e.journal,
            (std::vector<std::string>{"peek", "plan", "lock inf", "stop", "copy *", "plan",
                                      "set persistent-apps", "end on interrupt", "sync", "restart"}));
  EXPECT_EQ(*e.dock().find(kPersistentAppsSection), Value(plist::Array{kMail, kNotes}));
  EXPECT_EQ(e.told, "");
}

TEST(RunDockChange, ThePlanUnderTheLockSeesWhatTheDockWroteAsItQuit) {
  EngineRun e;
  e.dock() = dockOf({kMail});
  // The first plan sees Mail alone and gives Mail and Notes. Writing that result would lose
  // Editor, so the expected three tiles prove that the second plan is the one written.
  e.whileStopped = [&] { e.dock() = dockOf({kMail, kEditor}); };
  EXPECT_EQ(e.run(appendNotes), 0);
  EXPECT_EQ(*e.dock().find(kPersistentAppsSection), Value(plist::Array{kMail, kEditor, kNotes}));
}

TEST(RunDockChange, FailuresEndTheRunWithOneMessage) {
  auto failing = [](const plist::Dictionary&, std::string&) -> Result<DockChange> {
    return Status::failure("ravlin: apply: /x: No such file or directory");
  };
  // Succeeds on the first look, fails on the Dock's own values.
  auto failsUnderLock = [](const plist::Dictionary& stored, std::string& notes) -> Result<DockChange> {
    if (stored.find(kPersistentAppsSection)->asArray()->size() == 2) {
      return Status::failure("ravlin: apply: second look");
    }
    return appendNotes(stored, notes);
  };

  static const struct {
    const char* name;
    bool unreadable = false;
    bool failPlan = false;
    bool failUnderLock = false;
    bool failWrite = false;
    bool stopFails = false;
    const char* err;
    std::vector<std::string> journal;
  } cases[] = {
      {.name = "unreadable preferences",
       .unreadable = true,
       .err = "ravlin: apply: unable to read the Dock preferences\n",
       .journal = {"peek"}},
      {.name = "a plan that fails",
       .failPlan = true,
       .err = "ravlin: apply: /x: No such file or directory\n",
       .journal = {"peek", "plan"}},
      {.name = "a plan that fails on what the Dock wrote",
       .failUnderLock = true,
       .err = "ravlin: apply: second look\n",
       .journal = {"peek", "plan", "lock inf", "stop", "copy *", "plan", "sync", "restart"}},
      {.name = "a failed write",
       .failWrite = true,
       .err = "ravlin: unable to write the Dock preferences\n",
       .journal = {"peek", "plan", "lock inf", "stop", "copy *", "plan", "set persistent-apps",
                   "end on interrupt", "sync", "restart"}},
      {.name = "a Dock that cannot be stopped",
       .stopFails = true,
       .err = "ravlin: unable to stop the Dock process\n",
       .journal = {"peek", "plan", "lock inf", "stop"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRun e;
    e.dock() = dockOf({kMail});
    if (c.unreadable) e.fake.preferences.unreadable.insert(kDockBundleIdentifier);
    e.fake.preferences.failSynchronize = c.failWrite;
    e.stopFails = c.stopFails;
    if (c.failUnderLock) e.whileStopped = [&] { e.dock() = dockOf({kMail, kEditor}); };
    const plist::Dictionary before = e.dock();
    DockPlanner planner = appendNotes;
    if (c.failPlan) planner = failing;
    if (c.failUnderLock) planner = failsUnderLock;

    EXPECT_EQ(e.run(planner), 1);
    EXPECT_EQ(e.told, c.err);
    EXPECT_EQ(e.journal, c.journal);
    EXPECT_EQ(e.fake.preferences.writes, 0);
    if (!c.failUnderLock) {
      EXPECT_EQ(e.dock(), before);
    }
  }
}

TEST(RunDockChange, ADryRunShowsTheChangeAndTouchesNothing) {
  EngineRun e;
  e.dock() = dockOf({kMail});
  ChangeSettings settings;
  settings.dryRun = true;
  EXPECT_EQ(e.run(appendNotes, settings), 0);
  EXPECT_EQ(e.printed,
            "  apps\t1\tfile\tMail\t/Applications/Mail.app\n"
            "+ apps\t2\tfile\tNotes\t/Applications/Notes.app\n");
  EXPECT_EQ(e.journal, (std::vector<std::string>{"peek", "plan"}));

  // What the run tells is for its caller to print (where an output that
  // cannot be written is reported): the engine writes to no terminal.
  EXPECT_EQ(e.fake.terminal.out, "");
  EXPECT_EQ(e.fake.terminal.err, "");
}

TEST(RunDockChange, NoKillWritesWithoutTheBracket) {
  EngineRun e;
  e.dock() = dockOf({kMail});
  ChangeSettings settings;
  settings.noKill = true;
  EXPECT_EQ(e.run(appendNotes, settings), 0);
  // Without the bracket there is no "stop", "lock 10" or "restart", yet the values are still read
  // again with "copy *" and planned a second time before the write.
  EXPECT_EQ(e.journal,
            (std::vector<std::string>{"peek", "plan", "copy *", "plan", "set persistent-apps", "sync"}));
}

TEST(RunDockChange, WaitsForTheSectionsFirst) {
  EngineRun e;
  ChangeSettings settings;
  settings.waitSeconds = 1;
  EXPECT_EQ(e.run(appendNotes, settings), 1);
  EXPECT_EQ(e.told, "ravlin: apply: the Dock's preferences are not ready\n");
  EXPECT_EQ(std::count(e.journal.begin(), e.journal.end(), "plan"), 0);
}

// A Dock that cannot be found to restart after the write, because none ran
// or because it went, leaves the change standing: a later verb succeeds,
// add and remove keep the failure they always gave. Neither says a word.
TEST(RunDockChange, NoDockToRestartLeavesTheChangeStanding) {
  using testing::FakeProcess;
  using Docks = std::vector<std::vector<FakeProcess>>;
  const FakeProcess first{100, kDockBundleIdentifier};
  const FakeProcess relaunched{200, kDockBundleIdentifier};
  static const struct {
    const char* name;
    bool firstRelease;
    bool noDockAtAll;
    int status;
    std::vector<std::string> journal;
  } cases[] = {
      {"none running, later verb",
       false,
       true,
       0,
       {"peek", "plan", "lock inf", "copy *", "plan", "set persistent-apps", "sync"}},
      {"gone before the restart, later verb",
       false,
       false,
       0,
       {"peek", "plan", "lock inf", "stop", "copy *", "plan", "set persistent-apps", "end on interrupt",
        "sync"}},
      {"none running, add", true, true, 1, {"copy *", "plan", "set persistent-apps", "sync"}},
      {"gone before the restart, add",
       true,
       false,
       1,
       {"stop", "lock 10", "copy *", "plan", "set persistent-apps", "end on interrupt", "sync"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRun e;
    e.dock() = dockOf({kMail});
    e.docks = c.noDockAtAll ? Docks{{}} : Docks{{first}, {relaunched}, {}};
    ChangeSettings settings;
    if (c.firstRelease) settings = addEditSettings(false);
    EXPECT_EQ(e.run(appendNotes, settings), c.status);
    EXPECT_EQ(e.journal, c.journal);
    EXPECT_EQ(*e.dock().find(kPersistentAppsSection), Value(plist::Array{kMail, kNotes}));
    EXPECT_EQ(e.told, "");
    EXPECT_EQ(e.fake.preferences.writes, 1);
  }
}

// -check works the change out as a dry run does and writes nothing; the
// status tells whether anything would change, and -dry-run with it still
// prints the change.
TEST(RunDockChange, ACheckTellsWhetherTheChangeWouldChangeAnything) {
  auto unchanged = [](const plist::Dictionary& stored, std::string&) {
    return Result<DockChange>(appsBecome(*stored.find(kPersistentAppsSection)->asArray()));
  };
  auto failing = [](const plist::Dictionary&, std::string&) -> Result<DockChange> {
    return Status::failure("ravlin: apply: no tile labelled \"X\" in apps");
  };
  static const struct {
    const char* name;
    int planner;  // 0 unchanged, 1 changed, 2 failing
    bool dryRun;
    int status;
    bool printed;
    const char* err;
  } cases[] = {
      {"unchanged", 0, false, 0, false, ""},
      {"changed", 1, false, 2, false, ""},
      {"failing", 2, false, 1, false, "ravlin: apply: no tile labelled \"X\" in apps\n"},
      {"changed, with a dry run", 1, true, 2, true, ""},
      {"unchanged, with a dry run", 0, true, 0, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRun e;
    e.dock() = dockOf({kMail});
    const plist::Dictionary before = e.dock();
    ChangeSettings settings;
    settings.check = true;
    settings.dryRun = c.dryRun;
    const DockPlanner planners[] = {unchanged, appendNotes, failing};
    EXPECT_EQ(e.run(planners[c.planner], settings), c.status);
    EXPECT_EQ(e.told, c.err);
    EXPECT_EQ(e.printed, c.printed ? "  apps\t1\tfile\tMail\t/Applications/Mail.app\n"
                                     "+ apps\t2\tfile\tNotes\t/Applications/Notes.app\n"
                                   : "");
    EXPECT_EQ(e.journal, (std::vector<std::string>{"peek", "plan"}));
    EXPECT_EQ(e.dock(), before);
    EXPECT_TRUE(e.fake.signals.sent.empty());
    EXPECT_EQ(e.fake.processes.walks, 0);
  }
}

// Notes are told once, from the plan that decides the run, and before the
// failure that ends it.
TEST(RunDockChange, TellsAPlansNotesOnceBeforeItsFailure) {
  auto noting = [](const plist::Dictionary& stored, std::string& notes) -> Result<DockChange> {
    notes += "ravlin: memory too low to run operation\n";
    if (stored.find(kPersistentAppsSection)->asArray()->size() == 2) {
      return Status::failure("ravlin: apply: second look");
    }
    return appendNotes(stored, notes);
  };
  static const struct {
    const char* name;
    bool dockWritesAsItQuits;
    int status;
    const char* err;
  } cases[] = {
      {"the change made", false, 0, "ravlin: memory too low to run operation\n"},
      {"the plan under the lock fails", true, 1,
       "ravlin: memory too low to run operation\nravlin: apply: second look\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRun e;
    e.dock() = dockOf({kMail});
    if (c.dockWritesAsItQuits) e.whileStopped = [&] { e.dock() = dockOf({kMail, kEditor}); };
    EXPECT_EQ(e.run(noting), c.status);
    EXPECT_EQ(e.told, c.err);
  }
}

}  // namespace
}  // namespace ravlin
