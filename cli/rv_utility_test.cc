/*
 * Drives the two Dock control calls that may end the process, against scripted process lists. The
 * fake terminal throws FakeExit in place of exiting, so a case can tell an ended process from a
 * normal return and still check the message.
 */
#include "cli/rv_utility.h"

#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ravlin {
namespace {

using testing::FakeExit;
using testing::FakePlatform;
using testing::FakeProcess;

// The first release's Dock control ends the process at a Dock it cannot
// handle, after the one message; the rest returns as it did.
TEST(RVUtilityDockControl, EndsTheProcessAtADockItCannotHandle) {
  static const struct {
    const char* name;
    bool quit;  // quitAndStopDockProcess, else resumeAndKillDockProcess
    // The process lists the call sees, in turn. 100 followed by 200 is a Dock that quit and came
    // back under a new ID; 100 alone never changes, so the wait ends with "did not relaunch".
    std::vector<std::vector<FakeProcess>> snapshots;
    // The signal whose sending fails, if any.
    std::optional<Signal> failing;
    // Empty when the call should return normally.
    std::optional<int> exitStatus;
    bool result;
    std::string err;
  } cases[] = {
      {"quit: no Dock runs", true, {{}}, std::nullopt, std::nullopt, true, ""},
      {"quit: stopped",
       true,
       {{{100, "com.apple.dock"}}, {{200, "com.apple.dock"}}},
       std::nullopt,
       std::nullopt,
       true,
       ""},
      {"quit: no relaunch",
       true,
       {{{100, "com.apple.dock"}}},
       std::nullopt,
       1,
       false,
       "ravlin: Dock did not relaunch\n"},
      {"quit: stop fails",
       true,
       {{{100, "com.apple.dock"}}, {{200, "com.apple.dock"}}},
       Signal::kStop,
       1,
       false,
       "ravlin: unable to stop the Dock process\n"},
      {"resume: ended", false, {{{200, "com.apple.dock"}}}, std::nullopt, std::nullopt, true, ""},
      {"resume: no Dock", false, {{}}, std::nullopt, std::nullopt, false, ""},
      {"resume: hangup fails",
       false,
       {{{200, "com.apple.dock"}}},
       Signal::kHangup,
       1,
       false,
       "ravlin: unable to kill the Dock process\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.processes.snapshots = c.snapshots;
    if (c.failing) fake.signals.failing.insert(*c.failing);
    std::optional<int> status;
    // An exit skips the assignment below, so this stays false, which is why the cases that end the
    // process expect false.
    bool result = false;
    try {
      result = c.quit ? RVUtility::quitAndStopDockProcess(fake.platform())
                      : RVUtility::resumeAndKillDockProcess(fake.platform());
    } catch (const FakeExit& e) {
      status = e.status;
    }
    // Comparing the optionals catches both an exit that should not happen and one that is missing.
    EXPECT_EQ(status, c.exitStatus);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(fake.terminal.err, c.err);
  }
}

}  // namespace
}  // namespace ravlin
