// The changing verbs through the driver: what they check before anything
// is read, when they touch the Dock, and the dry runs of add and remove.
#include "cli/driver.h"
#include "tests/support/fake_platform.h"
#include "tests/support/run_driver.h"
#include "tests/support/tile_records.h"
#include "tests/support/usage_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ravlin {
namespace {

using testing::FakePlatform;
using Labels = std::vector<std::string>;
using Sent = std::vector<std::pair<std::int32_t, Signal>>;

using testing::runDriver;

// Two applications and, among the others, a folder and a web link; the
// items on "disk" that the cases add; a Dock at pid 100 that relaunches as 200.
void setUpDock(FakePlatform& fake) {
  plist::Dictionary& dock = fake.preferences.stored["com.apple.dock"];
  dock.set("persistent-apps", plist::Array{testing::fileTile("Editor", "/Applications/Editor.app"),
                                           testing::fileTile("Other", "/Applications/Other.app")});
  dock.set(
      "persistent-others",
      plist::Array{
          testing::fileTile("Documents", "/Users/u/Documents", true),
          testing::tile(
              "url-tile",
              testing::dict({{"label", "Intranet"},
                             {"url", testing::dict({{"_CFURLString", "https://intranet.example/"},
                                                    {"_CFURLStringType", plist::Value::integer(15)}})}}))});
  fake.files.items["/"] = {true, 0, true};
  fake.files.items["/Applications"] = {true, 0, true};
  fake.files.items["/Applications/New.app"] = {true, 0, true};
  fake.files.items["/Users/u"] = {true, 0, true};
  fake.files.items["/Users/u/notes.txt"] = {false, 0, true};
  fake.files.items["/Users/u/Projects"] = {true, 0, true};
  fake.processes.snapshots = {{{100, "com.apple.dock"}}, {{200, "com.apple.dock"}}};
}

bool wrote(const FakePlatform& fake) {
  for (const std::string& call : fake.preferences.calls) {
    if (call.rfind("set ", 0) == 0) return true;
  }
  return false;
}

Labels storedLabels(FakePlatform& fake, const char* key) {
  return testing::labelsOf(*fake.preferences.stored["com.apple.dock"].find(key)->asArray());
}

TEST(ChangingVerbs, RefuseTheirArgumentsBeforeAnythingIsRead) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {"move without a position", {"move", "Editor"}, "ravlin: move: missing -position\n"},
      {"move without its argument", {"move", "-position", "1"}, "ravlin: move: missing <path|name>\n"},
      {"move to position 0",
       {"move", "-position", "0", "Editor"},
       "ravlin: move: invalid value \"0\" for -position\n"},
      {"move with an empty anchor",
       {"move", "-position=after:", "Editor"},
       "ravlin: move: invalid value \"after:\" for -position\n"},
      {"move with a pattern that does not compile",
       {"move", "-regex", "-position", "1", "("},
       "ravlin: move: invalid regular expression\n"},
      {"spacer of an unknown kind", {"spacer", "tiny"}, "ravlin: spacer: invalid kind \"tiny\"\n"},
      {"spacer in an unknown section",
       {"spacer", "-section", "middle"},
       "ravlin: spacer: invalid value \"middle\" for -section\n"},
      {"link without its argument", {"link", "-label", "Wiki"}, "ravlin: link: missing <url>\n"},
      {"link to a relative reference",
       {"link", "intranet.example/wiki"},
       "ravlin: link: not an absolute URL\n"},
      {"link with an empty label",
       {"link", "-label", "", "https://wiki.example/"},
       "ravlin: link: invalid value \"\" for -label\n"},
      {"add -view for a document",
       {"add", "-view", "grid", "/Users/u/notes.txt"},
       "ravlin: add: -view, -display and -sort apply to folders only\n"},
      {"add -sort for an application",
       {"add", "--sort=kind", "/Applications/New.app"},
       "ravlin: add: -view, -display and -sort apply to folders only\n"},
      {"add -display for nothing there",
       {"add", "-display", "folder", "/Users/u/Gone"},
       "ravlin: add: -view, -display and -sort apply to folders only\n"},
      {"add -position with a bad value",
       {"add", "-position", "middle", "/Users/u/notes.txt"},
       "ravlin: add: invalid value \"middle\" for -position\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    setUpDock(fake);
    EXPECT_EQ(runDriver(fake, c.args), 1);
    EXPECT_EQ(fake.terminal.err, c.err);
    EXPECT_EQ(fake.terminal.out, "");
    EXPECT_TRUE(fake.preferences.calls.empty());
    EXPECT_EQ(fake.processes.walks, 0) << "the Dock was touched";
  }
}

// The new verbs look first: a run that changes nothing, or cannot be made,
// leaves the Dock running; a change restarts it around the edit.
TEST(ChangingVerbs, TouchTheDockOnlyForAChange) {
  const Sent restart = {{200, Signal::kStop}, {200, Signal::kContinue}, {200, Signal::kHangup}};
  static const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;
    bool written;
    Labels apps;
    bool restarted;
  } cases[] = {
      {"move to where the tile is",
       {"move", "-position", "beginning", "Editor"},
       0,
       "",
       false,
       {"Editor", "Other"},
       false},
      {"link of a URL already there",
       {"link", "-label", "Other name", "https://intranet.example/"},
       0,
       "",
       false,
       {"Editor", "Other"},
       false},
      {"move that changes the order",
       {"move", "-position", "1", "/Applications/Other.app"},
       0,
       "",
       true,
       {"Other", "Editor"},
       true},
      {"spacer",
       {"spacer", "small", "-position", "after:Editor"},
       0,
       "",
       true,
       {"Editor", "_", "Other"},
       true},
      {"move without -no-kill's restart",
       {"move", "-no-kill", "-position", "1", "Other"},
       0,
       "",
       true,
       {"Other", "Editor"},
       false},
      {"move of nothing",
       {"move", "-position", "1", "Calendar"},
       1,
       "ravlin: move: no matching tile\n",
       false,
       {"Editor", "Other"},
       false},
      {"spacer next to a missing anchor",
       {"spacer", "-position", "before:Calendar"},
       1,
       "ravlin: spacer: no tile labelled \"Calendar\" in apps\n",
       false,
       {"Editor", "Other"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    setUpDock(fake);
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    EXPECT_EQ(fake.terminal.err, c.err);
    EXPECT_EQ(fake.terminal.out, "");
    EXPECT_EQ(wrote(fake), c.written);
    EXPECT_EQ(storedLabels(fake, "persistent-apps"), c.apps);
    EXPECT_EQ(fake.signals.sent, c.restarted ? restart : Sent{});
    EXPECT_EQ(fake.processes.walks != 0, c.restarted);
  }
}

TEST(DryRun, AddAndRemoveShowTheChangeAndMakeNone) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"add an application",
       {"add", "-dry-run", "/Applications/New.app"},
       0,
       "  apps\t1\tfile\tEditor\t/Applications/Editor.app\n"
       "  apps\t2\tfile\tOther\t/Applications/Other.app\n"
       "+ apps\t3\tfile\tNew\t/Applications/New.app\n",
       ""},
      {"add a labelled folder first",
       {"add", "-dry-run", "-position", "1", "-label", "Work", "-view", "list", "/Users/u/Projects"},
       0,
       "+ others\t1\tdirectory\tWork\t/Users/u/Projects\n"
       "  others\t2\tdirectory\tDocuments\t/Users/u/Documents\n"
       "  others\t3\turl\tIntranet\thttps://intranet.example/\n",
       ""},
      {"add of an item already there", {"add", "-dry-run", "/APPLICATIONS/editor.app"}, 0, "", ""},
      {"add of nothing there",
       {"add", "-dry-run", "/Users/u/gone.txt"},
       1,
       "",
       "/Users/u/gone.txt: No such file or directory\n"},
      {"add next to a missing anchor",
       {"add", "-dry-run", "-position", "after:Mail", "/Users/u/notes.txt"},
       1,
       "",
       "ravlin: add: no tile labelled \"Mail\" in others\n"},
      {"add with -bundle-identifier",
       {"add", "-dry-run", "-bundle", "/Applications/New.app"},
       1,
       "",
       testing::kUsageAddText},
      {"add of a relative path",
       {"add", "-dry-run", "New.app"},
       1,
       "",
       "ravlin: add: absolute file or folder path\n"},
      {"remove by label",
       {"remove", "-dry-run", "Editor"},
       0,
       "  apps\t1\tfile\tOther\t/Applications/Other.app\n"
       "- apps\t1\tfile\tEditor\t/Applications/Editor.app\n",
       ""},
      {"remove of nothing", {"remove", "-dry-run", "Calendar"}, 0, "", ""},
      {"remove with -no-duplicate",
       {"remove", "-dry-run", "-no-dup", "Editor"},
       1,
       "",
       testing::kUsageRemoveText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    setUpDock(fake);
    const plist::Dictionary before = fake.preferences.stored["com.apple.dock"];
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    EXPECT_EQ(fake.terminal.out, c.out);
    EXPECT_EQ(fake.terminal.err, c.err);
    EXPECT_FALSE(wrote(fake));
    EXPECT_EQ(fake.preferences.synchronizations, 0);
    EXPECT_EQ(fake.preferences.stored["com.apple.dock"], before);
    EXPECT_EQ(fake.processes.walks, 0) << "the Dock was touched";
  }
}

TEST(DryRun, ReportsOutputThatCannotBeWritten) {
  FakePlatform fake;
  setUpDock(fake);
  fake.terminal.failOutput = true;
  EXPECT_EQ(runDriver(fake, {"remove", "-dry-run", "Other"}), 1);
  EXPECT_EQ(fake.terminal.err, "ravlin: remove: unable to write to standard output\n");
  EXPECT_FALSE(wrote(fake));
}

// The first verbs wait for the Dock's sections before anything else they
// do, dry runs included; a Dock that never writes them ends the run.
TEST(Wait, AddAndRemoveWaitForTheDocksSections) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    bool sectionsStored;
    int status;
    const char* err;
    bool written;
  } cases[] = {
      {"add, never ready",
       {"add", "-wait", "2", "-no-kill", "/Users/u/notes.txt"},
       false,
       1,
       "ravlin: add: the Dock's preferences are not ready\n",
       false},
      {"remove dry run, never ready",
       {"remove", "-dry-run", "-wait=1.5", "Editor"},
       false,
       1,
       "ravlin: remove: the Dock's preferences are not ready\n",
       false},
      {"add, ready", {"add", "-wait", "2", "-no-kill", "/Users/u/notes.txt"}, true, 0, "", true},
      {"remove, ready", {"remove", "-no-kill", "-wait", "0.5", "Editor"}, true, 0, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    setUpDock(fake);
    if (!c.sectionsStored) fake.preferences.stored["com.apple.dock"].erase("persistent-others");
    const double start = fake.signals.clock;
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    EXPECT_EQ(fake.terminal.err, c.err);
    EXPECT_EQ(wrote(fake), c.written);
    if (!c.sectionsStored) {
      EXPECT_GE(fake.signals.clock - start, 1.5) << "gave up before the time was out";
      EXPECT_LE(fake.signals.clock - start, 2.0);
    } else {
      EXPECT_EQ(fake.signals.clock, start) << "waited for sections already there";
    }
  }
}

}  // namespace
}  // namespace ravlin
