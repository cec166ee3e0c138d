#include "plist/codec.h"
#include "tests/support/e2e.h"
#include "tests/support/sample_dock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace ravlin::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kDockFile = "Library/Preferences/com.apple.dock.plist";

int temporaryFiles(const Sandbox& sandbox) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(sandbox.path("Library/Preferences"))) {
    if (entry.path().filename().string().rfind(".com.apple.dock.plist.", 0) == 0) ++count;
  }
  return count;
}

// Edits of a large Dock killed with SIGKILL at random moments, from before
// the lock is taken to after the rename: the file always parses and is the
// old Dock or the new one byte for byte, never a mix; what a killed run left
// beside it is gone once a later run has held the lock.
TEST(CrashEndToEnd, AKilledEditLeavesTheOldDockOrTheNewOne) {
  constexpr auto kBudget = std::chrono::seconds(4);
  constexpr int kMaxRuns = 150;
  Sandbox sandbox;
  sandbox.makeDirectories("Documents/Added");
  const std::string before = plist::writeBinary(sampleDock(3000)).value();

  struct Edit {
    const char* name;
    std::vector<std::string> args;
    std::string after;  // the file once the edit has run to its end
    Clock::duration took{};
  };
  std::vector<Edit> edits = {
      {"add", {"add", "-no-kill", sandbox.path("Documents/Added")}, {}, {}},
      {"remove", {"remove", "-no-kill", "Editor 1500"}, {}, {}},
  };
  // The writer is deterministic, so a whole run gives the new Dock exactly.
  for (Edit& edit : edits) {
    sandbox.writeFile(kDockFile, before);
    const Clock::time_point start = Clock::now();
    RunResult r = sandbox.run(edit.args);
    edit.took = Clock::now() - start;
    ASSERT_EQ(r.status, 0) << edit.name << ": " << r.err;
    edit.after = sandbox.readFile(kDockFile);
    ASSERT_NE(edit.after, before) << edit.name;
  }

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  int runs = 0;
  int killed = 0;
  int keptOld = 0;
  int gotNew = 0;
  int leftTemporary = 0;
  const Clock::time_point end = Clock::now() + kBudget;
  while (Clock::now() < end && runs < kMaxRuns) {
    const Edit& edit = edits[static_cast<std::size_t>(runs++) % edits.size()];
    SCOPED_TRACE(std::string(edit.name) + ", run " + std::to_string(runs));
    // A fresh old Dock; what earlier killed runs left beside it stays.
    sandbox.writeFile(kDockFile, before);
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(edit.took * 6 / 5);
    RunOptions options;
    options.killAfter =
        std::chrono::microseconds(std::uniform_int_distribution<long>(0, longest.count())(random));
    RunResult r = sandbox.run(edit.args, options);
    if (r.status == 128 + SIGKILL) ++killed;

    const std::string now = sandbox.readFile(kDockFile);
    Result<plist::Parsed> parsed = plist::parse(now);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    ASSERT_TRUE(now == before || now == edit.after) << "a Dock that is neither the old one nor the new one";
    (now == before ? keptOld : gotNew) += 1;
    if (temporaryFiles(sandbox) > 0) ++leftTemporary;
  }

  // One more run, to its end, holds the lock: no temporary file is left.
  sandbox.writeFile(kDockFile, before);
  RunResult last = sandbox.run(edits[1].args);
  EXPECT_EQ(last.status, 0) << last.err;
  const int leftAtTheEnd = temporaryFiles(sandbox);
  EXPECT_EQ(leftAtTheEnd, 0);
  EXPECT_EQ(sandbox.readFile(kDockFile), edits[1].after);
  RunResult python = runPython(
      "import plistlib, sys\nd = plistlib.load(open(sys.argv[1], 'rb'))\n"
      "print(len(d['persistent-apps']) + len(d['persistent-others']))",
      {sandbox.path(kDockFile)});
  EXPECT_EQ(python.out, "2999\n") << python.err;

  std::printf(
      "crash test: %d runs, %d killed mid-run; the old Dock %d times, the new one %d times; "
      "a temporary file left %d times, %d after the next whole run\n",
      runs, killed, keptOld, gotNew, leftTemporary, leftAtTheEnd);
  EXPECT_GT(killed, 0);
}

}  // namespace
}  // namespace ravlin::testing
