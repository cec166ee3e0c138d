/*
 * Runs the Dock's quit, freeze, edit and restart steps against a fake platform and checks what
 * they did and in what order. Each walk over the process table sees the next snapshot, and the
 * last snapshot serves all later walks, so a list of snapshots scripts how the Dock comes and
 * goes. Pauses, guard changes and signals go into one journal, so a single comparison covers their
 * order. The separate steps return their failures and runInDockBracket prints them, so the
 * terminal stays empty until that function is tested.
 */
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

TEST(SendQuitEventToDock, SendsToTheDockSignatureAndReportsTheResult) {
  // Only the result 0 counts as sent; -600 and -1 both give false.
  static const struct {
    const char* name;
    int result;
    bool sent;
  } cases[] = {{"delivered", 0, true}, {"no such process", -600, false}, {"other failure", -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.quitEvents.result = c.result;
    EXPECT_EQ(sendDockQuitEvent(fake.platform()), c.sent);
    // The event goes out once even when it fails; there is no second try.
    EXPECT_EQ(fake.quitEvents.sent, std::vector<std::uint32_t>{0x646F636B});
    EXPECT_EQ(fake.terminal.err, "");
  }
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

// The edit lock is taken with the Dock frozen, waiting a bounded time; a
// lock that stays held lets the Dock go again and ends the run.
TEST(QuitAndStopDockProcess, TakesTheEditLockWithinABoundOnceTheDockIsFrozen) {
  // The busy row has three entries more than the free one: the Dock is continued, the guard is
  // cleared, then the hangup ends the Dock. The guard goes only after the continue, so an
  // interrupt before that still frees the Dock.
  static const struct {
    const char* name;
    bool busy;
    std::vector<std::string> journal;
    std::optional<int> exitStatus;  // the caller's: 1 on a failure
    std::string err;                // the line the caller prints
  } cases[] = {
      {"lock free", false, frozen(200), std::nullopt, ""},
      {"lock held past the bound", true, concat({frozen(200), {"SIGCONT 200", "guard 0", "SIGHUP 200"}}), 1,
       "ravlin: the Dock preferences are busy\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    // Letting the Dock go in the busy row takes a third walk, which sees the last snapshot again
    // and so finds 200.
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
  // When the continue fails, the guard stays and no hangup is sent: the Dock may still be frozen,
  // so an interrupt must still be able to resume it. When the hangup fails, the Dock already runs
  // and the guard is gone. Finding no Dock is not a failure but a false result, and the guard is
  // cleared then as well.
  static const struct {
    const char* name;
    std::vector<FakeProcess> processes;
    std::set<Signal> failing;
    std::vector<std::string> journal;
    std::optional<int> exitStatus;  // the caller's: 1 on a failure
    bool result;
    std::string err;  // the line the caller prints
  } cases[] = {
      {"Dock running",
       {other(1), dock(200)},
       {},
       {"SIGCONT 200", "guard 0", "SIGHUP 200"},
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
      {"hangup fails",
       {dock(200)},
       {Signal::kHangup},
       {"SIGCONT 200", "guard 0", "SIGHUP 200"},
       1,
       false,
       "ravlin: unable to kill the Dock process\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.processes.snapshots = {c.processes};
    fake.signals.failing = c.failing;
    const Result<bool> restarted = resumeAndKillDock(fake.platform());
    EXPECT_EQ(restarted.ok(), !c.exitStatus);
    if (restarted.ok()) {
      EXPECT_EQ(*restarted, c.result);
    }
    EXPECT_EQ(failureLine(restarted.status()), c.err);
    EXPECT_EQ(fake.signals.journal, c.journal);
    // The pid is looked up once and used for both signals, so they go to the same process.
    EXPECT_EQ(fake.processes.walks, 1);
    EXPECT_TRUE(fake.quitEvents.sent.empty());
    // The caller prints the failure, once.
    EXPECT_EQ(fake.terminal.err, "");
  }
}

// The bracket prints a Dock's failure once and gives 1; the edit runs only
// inside a bracket that stopped the Dock, and a Dock gone by the restart
// fails the run without a word.
TEST(RunInDockBracket, PrintsTheDocksFailureOnceAndGivesOne) {
  // Walks 1 and 2 belong to the stop and walk 3 to the restart; with two snapshots the third walk
  // sees 200 again. The empty third snapshot takes the Dock away after the edit, which gives
  // status 1 although the edit succeeded. A failing stop returns before the edit, while a failing
  // resume comes after it, so edited is true there.
  static const struct {
    const char* name;
    Snapshots snapshots;
    std::optional<Signal> failing;
    bool editSucceeds;
    bool edited;
    int status;
    std::string err;
  } cases[] = {
      {"Dock stopped and restarted", {{dock(100)}, {dock(200)}}, std::nullopt, true, true, 0, ""},
      {"the edit fails", {{dock(100)}, {dock(200)}}, std::nullopt, false, true, 1, ""},
      {"stop fails: no edit",
       {{dock(100)}, {dock(200)}},
       Signal::kStop,
       true,
       false,
       1,
       "ravlin: unable to stop the Dock process\n"},
      {"resume fails after the edit",
       {{dock(100)}, {dock(200)}},
       Signal::kContinue,
       true,
       true,
       1,
       "ravlin: unable to resume the Dock process\n"},
      {"no Dock left to restart", {{dock(100)}, {dock(200)}, {}}, std::nullopt, true, true, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.processes.snapshots = c.snapshots;
    if (c.failing) fake.signals.failing.insert(*c.failing);
    bool edited = false;
    const int status = runInDockBracket(fake.platform(), false, [&] {
      // Set before the result is returned, so an edit that ran and failed is told from one that
      // never ran.
      edited = true;
      return c.editSucceeds;
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(edited, c.edited);
    // Compared whole, so a message printed twice would fail.
    EXPECT_EQ(fake.terminal.err, c.err);
  }
}

// The operations keep nothing between calls: the resume looks the Dock up
// again, and a second restart starts from the Dock that runs then.
TEST(DockRestart, KeepsNoStateBetweenCalls) {
  FakePlatform fake;
  // Each run takes three snapshots: the first sees 100, 200 and 300, the second 300, 400 and 500.
  // The pid changes between stop and resume, so SIGCONT 300 after SIGSTOP 200 shows a fresh lookup
  // and not a kept pid.
  fake.processes.snapshots = {{dock(100)}, {dock(200)}, {dock(300)}, {dock(300)}, {dock(400)}, {dock(500)}};
  Platform platform = fake.platform();
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(quitAndStopDock(platform).ok());
    Result<bool> restarted = resumeAndKillDock(platform);
    ASSERT_TRUE(restarted.ok() && *restarted);
  }
  EXPECT_EQ(fake.signals.journal,
            (std::vector<std::string>{"guard 200", "SIGSTOP 200", "SIGCONT 300", "guard 0", "SIGHUP 300",
                                      "guard 400", "SIGSTOP 400", "SIGCONT 500", "guard 0", "SIGHUP 500"}));
  EXPECT_EQ(fake.signals.guarded, 0);
}

}  // namespace
}  // namespace ravlin
