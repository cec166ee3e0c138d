#include "cli/driver.h"
#include "cli/usage.h"
#include "dock/constants.h"
#include "tests/support/fake_platform.h"
#include "tests/support/run_driver.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravlin {
namespace {

using testing::FakePlatform;

using testing::runDriver;

// Captures a usage printer's text from a throwaway terminal's error stream. The help cases
// therefore check that the right printer is reached and that help exits with 0, and they keep
// passing when the wording of the help changes.
std::string helpOf(void (*printer)(Terminal&)) {
  testing::FakeTerminal terminal;
  printer(terminal);
  return terminal.err;
}

const plist::Value kMail = testing::fileTile("Mail", "/Applications/Mail.app");

// The three verbs' command lines, through the driver, on a Dock of one tile.
TEST(LayoutVerbs, AnswerTheirCommandLines) {
  const std::string saved = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string out;  // a prefix of what is printed
  };
  const Case cases[] = {
      {"save without a file", {"save"}, 1, "ravlin: save: missing <file>\n", ""},
      {"restore without a file", {"restore", "-no-kill"}, 1, "ravlin: restore: missing <file>\n", ""},
      {"apply without a file", {"apply", "-dry-run"}, 1, "ravlin: apply: missing <file>\n", ""},
      {"help of save", {"save", "-help", "x"}, 0, helpOf(usage_save), ""},
      {"help of restore", {"-he", "restore"}, 0, helpOf(usage_restore), ""},
      {"help of apply", {"apply", "--help"}, 0, helpOf(usage_apply), ""},
      {"a wait that is no number",
       {"apply", "-wait", "soon", "layout.json"},
       1,
       "ravlin: apply: invalid value \"soon\" for -wait\n",
       ""},
      {"a wait too long",
       {"restore", "--wait=3601", "saved.plist"},
       1,
       "ravlin: restore: invalid value \"3601\" for -wait\n",
       ""},
      {"save ignores -wait", {"save", "-wait", "soon", "-"}, 0, "", saved},
      {"save to a file that fails",
       {"save", "/full"},
       1,
       "ravlin: save: /full: No space left on device\n",
       ""},
      {"a file name that holds a newline",
       {"save", "/saved\nfile"},
       1,
       "ravlin: save: /saved\\nfile: No space left on device\n",
       ""},
      {"apply from a file name that holds a newline",
       {"apply", "/locked\nfile"},
       1,
       "ravlin: apply: /locked\\nfile: Permission denied\n",
       ""},
      {"restore of a file that is no saved layout, its name holding a newline",
       {"restore", "/not\nsaved"},
       1,
       "ravlin: restore: /not\\nsaved: not a saved Dock layout\n",
       ""},
      {"restore from a file that cannot be read",
       {"restore", "/locked"},
       1,
       "ravlin: restore: /locked: Permission denied\n",
       ""},
      {"apply from a file that cannot be read",
       {"apply", "/locked"},
       1,
       "ravlin: apply: /locked: Permission denied\n",
       ""},
      {"apply from standard input",
       {"apply", "-dry-run", "-"},
       0,
       "",
       "- apps\t1\tfile\tMail\t/Applications/Mail.app\n"},
      {"restore from standard input",
       {"restore", "-dry-run", "-"},
       1,
       "ravlin: restore: -: not a saved Dock layout\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.preferences.stored[kDockBundleIdentifier].set(kPersistentAppsSection, plist::Array{kMail});
    fake.files.failFiles["/full"] = "No space left on device";
    fake.files.failFiles["/locked"] = "Permission denied";
    fake.files.failFiles["/saved\nfile"] = "No space left on device";
    fake.files.contents["/not\nsaved"] = "{}";
    fake.files.failFiles["/locked\nfile"] = "Permission denied";
    fake.terminal.input = "{\"apps\": []}";
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    EXPECT_EQ(fake.terminal.err, c.err);
    EXPECT_EQ(fake.terminal.out.substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
      EXPECT_EQ(fake.terminal.out, "");
    }
    EXPECT_EQ(fake.preferences.writes, 0);
    EXPECT_TRUE(fake.signals.sent.empty() && fake.quitEvents.sent.empty()) << "the Dock was touched";
  }
}

TEST(LayoutVerbs, SaveReportsAClosedOutputAndAnUnreadableDock) {
  FakePlatform closed;
  closed.preferences.stored[kDockBundleIdentifier].set(kPersistentAppsSection, plist::Array{kMail});
  closed.terminal.failOutput = true;
  EXPECT_EQ(runDriver(closed, {"save", "-"}), 1);
  EXPECT_EQ(closed.terminal.err, "ravlin: save: unable to write to standard output\n");

  FakePlatform unreadable;
  unreadable.preferences.unreadable.insert(kDockBundleIdentifier);
  EXPECT_EQ(runDriver(unreadable, {"save", "/saved.plist"}), 1);
  EXPECT_EQ(unreadable.terminal.err, "ravlin: save: unable to read the Dock preferences\n");
  EXPECT_TRUE(unreadable.files.contents.empty());
  // A lone "peek" means the preferences were read without the lock; any further call would make
  // the lists differ.
  EXPECT_EQ(unreadable.preferences.calls, (std::vector<std::string>{"peek"})) << "save took the lock";
}

// Given -dry-run or -check, save makes each of its checks, says what save
// would say, and opens nothing: neither FILE nor standard output.
TEST(LayoutVerbs, SaveWithADryRunOrACheckWritesNothing) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    bool tiles;
    bool unreadable;
    int status;
    const char* err;
  } cases[] = {
      {"dry run to a file", {"save", "-dry-run", "/saved.plist"}, true, false, 0, ""},
      {"check to standard output", {"save", "-check", "-"}, true, false, 0, ""},
      {"a file that would fail is never opened", {"save", "-check", "-dry-run", "/full"}, true, false, 0, ""},
      {"a folder that is not there, as save finds it",
       {"save", "-dry-run", "/nonexistent/dir/x.plist"},
       true,
       false,
       1,
       "ravlin: save: /nonexistent/dir/x.plist: No such file or directory\n"},
      {"a folder as the file, checked",
       {"save", "-check", "/tmp"},
       true,
       false,
       1,
       "ravlin: save: /tmp: Is a directory\n"},
      {"no tiles",
       {"save", "-check", "/saved.plist"},
       false,
       false,
       1,
       "ravlin: save: the Dock preferences hold no tiles\n"},
      {"unreadable",
       {"save", "-dry-run", "/saved.plist"},
       true,
       true,
       1,
       "ravlin: save: unable to read the Dock preferences\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    if (c.tiles)
      fake.preferences.stored[kDockBundleIdentifier].set(kPersistentAppsSection, plist::Array{kMail});
    if (c.unreadable) fake.preferences.unreadable.insert(kDockBundleIdentifier);
    fake.files.failFiles["/full"] = "No space left on device";
    fake.files.refusedPaths["/nonexistent/dir/x.plist"] = "No such file or directory";
    fake.files.refusedPaths["/tmp"] = "Is a directory";
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    EXPECT_EQ(fake.terminal.err, c.err);
    EXPECT_EQ(fake.terminal.out, "");
    EXPECT_TRUE(fake.files.contents.empty());
    EXPECT_EQ(fake.preferences.calls, (std::vector<std::string>{"peek"}));
  }
  FakePlatform saved;
  saved.preferences.stored[kDockBundleIdentifier].set(kPersistentAppsSection, plist::Array{kMail});
  EXPECT_EQ(runDriver(saved, {"save", "/saved.plist"}), 0);
  EXPECT_FALSE(saved.files.contents.empty()) << "the fake does not show a write";
}

}  // namespace
}  // namespace ravlin
