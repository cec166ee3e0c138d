#include "tests/support/cli_cases.h"
#include "tests/support/dock_files.h"
#include "tests/support/e2e.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace ravlin::testing {
namespace {

TEST(CliEndToEnd, AnswersEveryCommandLineWithoutAnEdit) {
  Sandbox sandbox;
  writeDockFile(sandbox, "base_dock()");
  const std::string before = sandbox.readFile("Library/Preferences/com.apple.dock.plist");
  ASSERT_NE(before, "");
  for (const auto& c : cliCasesWithoutEdit()) {
    SCOPED_TRACE(c.name);
    RunResult r = sandbox.run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, expectedError(c, ravlinBinary()));
  }
  // None of these runs may have changed the Dock's file.
  EXPECT_EQ(sandbox.readFile("Library/Preferences/com.apple.dock.plist"), before);
}

// Help and a bad option get the same text as an edit, so the refusal has to come before the
// command line is acted on.
TEST(CliEndToEnd, RefusesTheSuperUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  Sandbox sandbox;
  static const std::vector<std::vector<std::string>> commandLines = {
      {}, {"help"}, {"-help", "help"}, {"add", "-no-kill", "/tmp"}, {"remove", "-bogus", "x"}};
  for (const auto& args : commandLines) {
    std::vector<std::string> argv = {ravlinBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = runProgram(argv, RunOptions{{{"HOME", sandbox.home()}}, true, 60});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kSuperUserText);
  }
}

// The same edit, whatever the place and the spelling of its options.
TEST(CliEndToEnd, FindsTheOptionsOfAnEditAnywhere) {
  // "--no-k" has to be taken as a short form of --no-kill, and a -help behind the verb must not
  // stop the edit. In the last row the repeated option and the second name may neither change the
  // result nor cause a message.
  static const std::vector<std::vector<std::string>> commandLines = {
      {"remove", "-no-kill", "Editor"},
      {"-no-kill", "remove", "Editor"},
      {"remove", "Editor", "--no-kill"},
      {"--no-k", "remove", "Editor", "-help"},
      {"remove", "-no-kill", "-no-kill", "Editor", "Mail"},
  };
  for (const auto& args : commandLines) {
    // Reads three arguments, so no row may be shorter.
    SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
    Sandbox sandbox;
    writeDockFile(sandbox, "base_dock()");
    RunResult r = sandbox.run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    // One name takes a tile from each section: index 0 of the applications and index 1 of the
    // others.
    EXPECT_EQ(runDockCheck(sandbox,
                           "expected = base_dock()\n"
                           "drop(expected['persistent-apps'], 0); drop(expected['persistent-others'], 1)\n"
                           "same(load(), expected)"),
              "");
  }
}

}  // namespace
}  // namespace ravlin::testing
