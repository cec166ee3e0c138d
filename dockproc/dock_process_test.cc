#include "dockproc/dock_process.h"

#include "tests/support/failure_line.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ravlin {
namespace {

using testing::failureLine;
using testing::FakePlatform;
using testing::FakeProcess;
using Snapshots = std::vector<std::vector<FakeProcess>>;

FakeProcess dock(std::int32_t pid) {
  return {pid, "com.apple.dock"};
}

FakeProcess other(std::int32_t pid) {
  return {pid, "com.example.editor"};
}

// Has the Dock's identifier but gives no pid, so findDockPid must go on to the next process.
FakeProcess dockWithUnreadablePid(std::int32_t pid) {
  FakeProcess p = dock(pid);
  p.pidReadable = false;
  return p;
}

FakeProcess dockWithUnreadableInformation(std::int32_t pid) {
  FakeProcess p = dock(pid);
  p.informationReadable = false;
  return p;
}

// Snapshot `lookups` copies of what one walk sees.
Snapshots repeated(const std::vector<FakeProcess>& walk, int lookups) {
  // In the waiting tests the first copy is used up by the lookup of the old Dock, so n copies
  // leave n - 1 failed rounds of waiting.
  return Snapshots(static_cast<std::size_t>(lookups), walk);
}

Snapshots concat(std::initializer_list<Snapshots> parts) {
  Snapshots all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<std::string> pauses(int count) {
  return std::vector<std::string>(static_cast<std::size_t>(count), "pause 0 500000000");
}

// What freezing the Dock at pid leaves in the journal.
std::vector<std::string> frozen(std::int32_t pid) {
  // The guard is listed before the stop, so swapping the two in quitAndStopDock fails the journals
  // built from this.
  return {"guard " + std::to_string(pid), "SIGSTOP " + std::to_string(pid)};
}

constexpr const char* kDidNotRelaunch = "ravlin: Dock did not relaunch\n";

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(FindDockPID, TakesTheFirstReadableProcessWithTheExactIdentifier) {
  // The identifier must match whole and in letter case, so a helper, a cut name or a look-alike is
  // no Dock. With pids 90 and 80 the answer is 90: table order decides, not the lower number. A
  // Dock whose pid or information can't be read does not end the search; 0 is left when no later
  // process will do.
  static const struct {
    const char* name;
    std::vector<FakeProcess> processes;
    std::int32_t pid;
  } cases[] = {
      {"empty table", {}, 0},
      {"no Dock among others", {other(1), {2, std::nullopt}, other(3)}, 0},
      {"Dock after others", {other(1), {2, std::nullopt}, dock(57), other(99)}, 57},
      {"two Docks: the first in table order", {other(1), dock(90), dock(80)}, 90},
      {"identifier in another letter case", {{5, "com.apple.Dock"}}, 0},
      {"identifier with more after it", {{5, "com.apple.dock.helper"}}, 0},
      {"identifier cut short", {{5, "com.apple.doc"}}, 0},
      {"upper-case look-alike before the Dock", {{5, "COM.APPLE.DOCK"}, dock(6)}, 6},
      {"unreadable pid skipped", {dockWithUnreadablePid(30), dock(40)}, 40},
      {"only Dock has an unreadable pid", {other(1), dockWithUnreadablePid(30)}, 0},
      {"unreadable information skipped", {dockWithUnreadableInformation(31), dock(41)}, 41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.processes.snapshots = {c.processes};
    EXPECT_EQ(findDockPid(fake.platform()), c.pid);
  }
}

TEST(FindDockPID, TakesAFreshLookEachTime) {
  FakePlatform fake;
  // Three walks give three answers: 10, then 0 for the empty table, then 12. A remembered pid
  // would give 10 again.
  fake.processes.snapshots = {{dock(10)}, {}, {other(1), dock(12)}};
  Platform platform = fake.platform();
  EXPECT_EQ(findDockPid(platform), 10);
  EXPECT_EQ(findDockPid(platform), 0);
  EXPECT_EQ(findDockPid(platform), 12);
}

TEST(QuitAndStopDockProcess, WaitsForTheRelaunchedDockAndFreezesIt) {
  // The first walk finds the old Dock, then up to 15 lookups wait for a new pid, with a pause
  // after each that fails. A new Dock on the 15th lookup therefore means 14 pauses and 16 walks.
  // When none comes, the 15th lookup is followed by a pause too and then the failure: 15 pauses,
  // still 16 walks. After 16 copies of the old Dock, the new one would be seen on walk 17, which
  // is never made.
  static const struct {
    const char* name;
    Snapshots snapshots;
    int quitResult;
    bool stopFails;
    std::vector<std::string> journal;  // pauses, guard and signals in order
    int walks;
    std::optional<int> exitStatus;  // the caller's: 1 on a failure
    std::string err;                // the line the caller prints
  } cases[] = {
      {"new Dock there at once: no pause",
       {{dock(100)}, {other(7), dock(200)}},
       0,
       false,
       frozen(200),
       2,
       std::nullopt,
       ""},
      {"first Dock twice, then none, then the new one",
       {{dock(100)}, {dock(100)}, {dock(100)}, {other(7)}, {dock(200)}},
       0,
       false,
       concat({pauses(3), frozen(200)}),
       5,
       std::nullopt,
       ""},
      {"new Dock on the 15th lookup", concat({repeated({dock(100)}, 15), {{dock(200)}}}), 0, false,
       concat({pauses(14), frozen(200)}), 16, std::nullopt, ""},
      {"first Dock never quits", {{dock(100)}}, 0, false, pauses(15), 16, 1, kDidNotRelaunch},
      {"Dock never returns", {{dock(100)}, {}}, 0, false, pauses(15), 16, 1, kDidNotRelaunch},
      {"new Dock one lookup too late", concat({repeated({dock(100)}, 16), {{dock(200)}}}), 0, false,
       pauses(15), 16, 1, kDidNotRelaunch},
      {"quit event not delivered: the wait still runs",
       {{dock(100)}, {dock(100)}, {dock(200)}},
       -600,
       false,
       concat({pauses(1), frozen(200)}),
       3,
       std::nullopt,
       ""},
      {"stop fails",
       {{dock(100)}, {dock(200)}},
       0,
       true,
       frozen(200),
       2,
       1,
       "ravlin: unable to stop the Dock process\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.processes.snapshots = c.snapshots;
    fake.quitEvents.result = c.quitResult;
    // The fake journals a signal even when it fails, so the row for a failed stop expects the same
    // journal as a success.
    if (c.stopFails) fake.signals.failing.insert(Signal::kStop);
    const Status stopped = quitAndStopDock(fake.platform());
    EXPECT_EQ(stopped.ok(), !c.exitStatus);
    EXPECT_EQ(failureLine(stopped), c.err);
    EXPECT_EQ(fake.signals.journal, c.journal);
    EXPECT_EQ(fake.processes.walks, c.walks);
    EXPECT_EQ(fake.quitEvents.sent, std::vector<std::uint32_t>{0x646F636B});
    // The caller prints the failure, once.
    EXPECT_EQ(fake.terminal.err, "");
  }
}

// How often the relaunched Dock is looked for: the first release pauses
// half a second after each of fifteen looks, a later verb 10 ms after each
// look for 7.5 s in all; neither pauses when the new Dock is there at once.
TEST(QuitAndStopDockProcess, LooksForTheRelaunchedDockAtTheRestartsCadence) {
  const std::vector<FakeProcess> old = {dock(100)};
  static const struct {
    const char* name;
    DockRestart restart;
    int oldLooks;  // looks that still see the old Dock; -1: it never goes
    bool stopped;
    std::size_t pauses;
    long pauseNanoseconds;
    double waited;
  } cases[] = {
      {.name = "first release, there at once",
       .restart = DockRestart::kFirstRelease,
       .oldLooks = 0,
       .stopped = true,
       .pauses = 0,
       .pauseNanoseconds = 500000000,
       .waited = 0},
      {.name = "first release, seen on the 4th look",
       .restart = DockRestart::kFirstRelease,
       .oldLooks = 3,
       .stopped = true,
       .pauses = 3,
       .pauseNanoseconds = 500000000,
       .waited = 1.5},
      {.name = "first release, never",
       .restart = DockRestart::kFirstRelease,
       .oldLooks = -1,
       .stopped = false,
       .pauses = 15,
       .pauseNanoseconds = 500000000,
       .waited = 7.5},
      {.name = "later verb, there at once",
       .restart = DockRestart::kPrompt,
       .oldLooks = 0,
       .stopped = true,
       .pauses = 0,
       .pauseNanoseconds = 10000000,
       .waited = 0},
      {.name = "later verb, seen on the 9th look",
       .restart = DockRestart::kPrompt,
       .oldLooks = 8,
       .stopped = true,
       .pauses = 8,
       .pauseNanoseconds = 10000000,
       .waited = 0.08},
      {.name = "later verb, never",
       .restart = DockRestart::kPrompt,
       .oldLooks = -1,
       .stopped = false,
       .pauses = 750,
       .pauseNanoseconds = 10000000,
       .waited = 7.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    // The first walk finds the Dock to quit; each look after it is a walk.
    fake.processes.snapshots =
        c.oldLooks < 0 ? Snapshots{old} : concat({repeated(old, 1 + c.oldLooks), {{dock(200)}}});
    const double start = fake.signals.clock;
    const Status stopped = quitAndStopDock(fake.platform(), c.restart);
    EXPECT_EQ(stopped.ok(), c.stopped);
    EXPECT_EQ(failureLine(stopped), c.stopped ? "" : kDidNotRelaunch);
    EXPECT_EQ(fake.signals.pauses.size(), c.pauses);
    for (const auto& [seconds, nanoseconds] : fake.signals.pauses) {
      EXPECT_EQ(seconds, 0);
      EXPECT_EQ(nanoseconds, c.pauseNanoseconds);
    }
    EXPECT_NEAR(fake.signals.clock - start, c.waited, 1e-6);
    EXPECT_EQ(fake.signals.guarded, c.stopped ? 200 : 0);
  }
}

// A later verb takes the edit lock before it touches the Dock, waiting as
// long as it takes: a lock it cannot have leaves the Dock running, never
// asked to quit. The first release freezes first and waits 10 s at most.
TEST(QuitAndStopDockProcess, ALaterVerbTakesTheLockBeforeItQuitsTheDock) {
  static const struct {
    const char* name;
    DockRestart restart;
    bool busy;
    std::vector<std::string> lockCalls;
    bool quitSent;
    std::vector<std::string> journal;
  } cases[] = {
      {.name = "later verb",
       .restart = DockRestart::kPrompt,
       .busy = false,
       .lockCalls = {"lock inf"},
       .quitSent = true,
       .journal = frozen(200)},
      {.name = "later verb, lock never had",
       .restart = DockRestart::kPrompt,
       .busy = true,
       .lockCalls = {"lock inf"},
       .quitSent = false,
       .journal = {}},
      {.name = "first release",
       .restart = DockRestart::kFirstRelease,
       .busy = false,
       .lockCalls = {"lock 10"},
       .quitSent = true,
       .journal = frozen(200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.processes.snapshots = {{dock(100)}, {dock(200)}};
    if (c.busy) fake.preferences.busy.insert("com.apple.dock");
    const Status stopped = quitAndStopDock(fake.platform(), c.restart);
    EXPECT_EQ(stopped.ok(), !c.busy);
    EXPECT_EQ(fake.preferences.calls, c.lockCalls);
    EXPECT_EQ(fake.quitEvents.sent.empty(), !c.quitSent);
    EXPECT_EQ(fake.signals.journal, c.journal);
  }
}

// The edit lock is taken with the Dock frozen, waiting a bounded time; a
// lock that stays held lets the Dock go again and ends the run.
TEST(QuitAndStopDockProcess, TakesTheEditLockWithinABoundOnceTheDockIsFrozen) {
  static const struct {
    const char* name;
    bool busy;
    std::vector<std::string> journal;
    std::optional<int> exitStatus;  // the caller's: 1 on a failure
    std::string err;                // the line the caller prints
  } cases[] = {
      {"lock free", false, frozen(200), std::nullopt, ""},
      {"lock held past the bound", true, concat({frozen(200), {"SIGCONT 200", "SIGHUP 200", "guard 0"}}), 1,
       "ravlin: the Dock preferences are busy\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.processes.snapshots = {{dock(100)}, {dock(200)}};
    if (c.busy) fake.preferences.busy.insert("com.apple.dock");
    const Status stopped = quitAndStopDock(fake.platform());
    EXPECT_EQ(stopped.ok(), !c.exitStatus);
    EXPECT_EQ(failureLine(stopped), c.err);
    EXPECT_EQ(fake.signals.journal, c.journal);
    EXPECT_EQ(fake.preferences.calls, std::vector<std::string>{"lock 10"});
    EXPECT_EQ(fake.preferences.writes, 0);
    // The caller prints the failure, once.
    EXPECT_EQ(fake.terminal.err, "");
  }
}

TEST(QuitAndStopDockProcess, DoesNothingWhenNoDockRuns) {
  FakePlatform fake;
  // The second snapshot holds a Dock that would be found if the function waited or looked again;
  // the single walk shows that it returned at once.
  fake.processes.snapshots = {{other(1), other(2)}, {dock(200)}};
  EXPECT_TRUE(quitAndStopDock(fake.platform()));
  EXPECT_EQ(fake.processes.walks, 1);
  EXPECT_TRUE(fake.quitEvents.sent.empty());
  EXPECT_TRUE(fake.signals.journal.empty());
  EXPECT_EQ(fake.terminal.err, "");
}

TEST(ResumeAndKillDockProcess, ResumesThenEndsTheDock) {
  static const struct {
    const char* name;
    std::vector<FakeProcess> processes;
    std::set<Signal> failing;
    std::vector<std::string> journal;
    std::optional<int> exitStatus;  // the caller's: 1 on a failure
    bool result;
    std::string err;    // the line the caller prints
    bool gone = false;  // the Dock has ended by the time it is signalled
  } cases[] = {
      {"Dock running",
       {other(1), dock(200)},
       {},
       {"SIGCONT 200", "SIGHUP 200", "guard 0"},
       std::nullopt,
       true,
       ""},
      {"no Dock: nothing sent, nothing said", {other(1)}, {}, {"guard 0"}, std::nullopt, false, ""},
      {"continue fails: no hangup",
       {dock(200)},
       {Signal::kContinue},
       {"SIGCONT 200"},
       1,
       false,
       "ravlin: unable to resume the Dock process\n"},
      {"Dock gone before the continue: ended all the same",
       {dock(200)},
       {},
       {"SIGCONT 200", "guard 0"},
       std::nullopt,
       true,
       "",
       true},
      {"hangup fails",
       {dock(200)},
       {Signal::kHangup},
       {"SIGCONT 200", "SIGHUP 200", "guard 0"},
       1,
       false,
       "ravlin: unable to kill the Dock process\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.processes.snapshots = {c.processes};
    fake.signals.failing = c.failing;
    if (c.gone) fake.signals.gone.insert(200);
    const Result<bool> restarted = resumeAndKillDock(fake.platform());
    EXPECT_EQ(restarted.ok(), !c.exitStatus);
    if (restarted.ok()) {
      EXPECT_EQ(*restarted, c.result);
    }
    EXPECT_EQ(failureLine(restarted.status()), c.err);
    EXPECT_EQ(fake.signals.journal, c.journal);
    EXPECT_EQ(fake.processes.walks, 1);
    EXPECT_TRUE(fake.quitEvents.sent.empty());
    // The caller prints the failure, once.
    EXPECT_EQ(fake.terminal.err, "");
  }
}

// Another run may end the frozen Dock between the look and the hangup:
// the Dock is gone, as the restart wanted, and no failure is told.
TEST(ResumeAndKillDockProcess, ADockEndedByAnotherRunMeanwhileIsNoFailure) {
  FakePlatform fake;
  fake.processes.snapshots = {{dock(200)}};
  fake.signals.observer = [&](std::int32_t pid, Signal signal) {
    if (signal == Signal::kHangup) fake.signals.gone.insert(pid);  // it ends as the hangup comes
  };
  const Result<bool> restarted = resumeAndKillDock(fake.platform());
  ASSERT_TRUE(restarted.ok()) << restarted.message();
  EXPECT_TRUE(*restarted);
  EXPECT_EQ(fake.signals.journal, (std::vector<std::string>{"SIGCONT 200", "SIGHUP 200", "guard 0"}));
}

// The bracket prints nothing: it gives back what is to be told, the edit's
// failure and the restart's a line each; the edit runs only inside a
// bracket that stopped the Dock, and a Dock gone by the restart fails the
// run without a word.
TEST(RunInDockBracket, GivesBackTheFailuresToTell) {
  static const struct {
    const char* name;
    Snapshots snapshots;
    std::optional<Signal> failing;
    const char* editFailure;  // nullptr: the edit succeeds
    bool edited;
    bool ok;
    std::string told;
  } cases[] = {
      {.name = "Dock stopped and restarted",
       .snapshots = {{dock(100)}, {dock(200)}},
       .failing = std::nullopt,
       .editFailure = nullptr,
       .edited = true,
       .ok = true,
       .told = ""},
      {.name = "the edit fails",
       .snapshots = {{dock(100)}, {dock(200)}},
       .failing = std::nullopt,
       .editFailure = "ravlin: edit failed",
       .edited = true,
       .ok = false,
       .told = "ravlin: edit failed"},
      {.name = "stop fails: no edit",
       .snapshots = {{dock(100)}, {dock(200)}},
       .failing = Signal::kStop,
       .editFailure = nullptr,
       .edited = false,
       .ok = false,
       .told = "ravlin: unable to stop the Dock process"},
      {.name = "resume fails after the edit",
       .snapshots = {{dock(100)}, {dock(200)}},
       .failing = Signal::kContinue,
       .editFailure = nullptr,
       .edited = true,
       .ok = false,
       .told = "ravlin: unable to resume the Dock process"},
      {.name = "the edit and the resume fail",
       .snapshots = {{dock(100)}, {dock(200)}},
       .failing = Signal::kContinue,
       .editFailure = "ravlin: edit failed",
       .edited = true,
       .ok = false,
       .told = "ravlin: edit failed\nravlin: unable to resume the Dock process"},
      {.name = "no Dock left to restart",
       .snapshots = {{dock(100)}, {dock(200)}, {}},
       .failing = std::nullopt,
       .editFailure = nullptr,
       .edited = true,
       .ok = false,
       .told = ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.processes.snapshots = c.snapshots;
    if (c.failing) fake.signals.failing.insert(*c.failing);
    bool edited = false;
    const Status done = runInDockBracket(fake.platform(), false, [&] {
      edited = true;
      return c.editFailure == nullptr ? Status::success() : Status::failure(c.editFailure);
    });
    EXPECT_EQ(done.ok(), c.ok);
    EXPECT_EQ(done.message(), c.told);
    EXPECT_EQ(edited, c.edited);
    EXPECT_EQ(fake.terminal.err, "");
  }
}

// The operations keep nothing between calls: the resume looks the Dock up
// again, and a second restart starts from the Dock that runs then.
TEST(DockRestart, KeepsNoStateBetweenCalls) {
  FakePlatform fake;
  fake.processes.snapshots = {{dock(100)}, {dock(200)}, {dock(300)}, {dock(300)}, {dock(400)}, {dock(500)}};
  Platform platform = fake.platform();
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(quitAndStopDock(platform).ok());
    Result<bool> restarted = resumeAndKillDock(platform);
    ASSERT_TRUE(restarted.ok() && *restarted);
  }
  EXPECT_EQ(fake.signals.journal,
            (std::vector<std::string>{"guard 200", "SIGSTOP 200", "SIGCONT 300", "SIGHUP 300", "guard 0",
                                      "guard 400", "SIGSTOP 400", "SIGCONT 500", "SIGHUP 500", "guard 0"}));
  EXPECT_EQ(fake.signals.guarded, 0);
}

}  // namespace
}  // namespace ravlin
