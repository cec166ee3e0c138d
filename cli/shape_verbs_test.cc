// The changing verbs through the driver: what they check before anything
// is read, when they touch the Dock, and the dry runs of add and remove.
#include "cli/driver.h"
#include "tests/support/fake_platform.h"
#include "tests/support/run_driver.h"
#include "tests/support/tile_records.h"
#include "tests/support/usage_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  // A reference into the fake's store, so the two set calls below change the stored Dock directly,
  // without passing through the calls log that wrote() searches.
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
  // The first flag is true for folders and application bundles and false for notes.txt. Editor.app
  // and Other.app have tiles but no entry here, so a case that needs them on disk must add them
  // itself.
  fake.files.items["/"] = {true, 0, true};
  fake.files.items["/Applications"] = {true, 0, true};
  fake.files.items["/Applications/New.app"] = {true, 0, true};
  fake.files.items["/Users/u"] = {true, 0, true};
  fake.files.items["/Users/u/notes.txt"] = {false, 0, true};
  fake.files.items["/Users/u/Projects"] = {true, 0, true};
  // Each inner list is one view of the running processes: the Dock is first seen as pid 100 and
  // then as 200, which is why the restart signals expected below go to 200.
  fake.processes.snapshots = {{{100, "com.apple.dock"}}, {{200, "com.apple.dock"}}};
}

// Only logged calls that start with "set " count, so a run that merely reads the preferences gives
// false. Searching backwards from position 0 can match at the start alone, which makes rfind a
// prefix test.
bool wrote(const FakePlatform& fake) {
  for (const std::string& call : fake.preferences.calls) {
    if (call.rfind("set ", 0) == 0) return true;
  }
  return false;
}

// Both the find and the asArray results are dereferenced unchecked, so the key must be stored and
// hold an array. A spacer, which has no label, is expected as "_" in the cases below.
Labels storedLabels(FakePlatform& fake, const char* key) {
  return testing::labelsOf(*fake.preferences.stored["com.apple.dock"].find(key)->asArray());
}

// Each case must fail with status 1 and its exact message while the preferences and the process
// list stay unread. Looking at files is not forbidden, since the add cases depend on whether a
// path is a folder.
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
    // A new platform for each case starts the call log, the output and the walk count from
    // nothing, so one case cannot hide or cause a failure in the next.
    FakePlatform fake;
    setUpDock(fake);
    EXPECT_EQ(runDriver(fake, c.args), 1);
    EXPECT_EQ(fake.terminal.err, c.err);
    EXPECT_EQ(fake.terminal.out, "");
    // Stricter than wrote(): even a read of the preferences would leave an entry in the log and
    // fail the case.
    EXPECT_TRUE(fake.preferences.calls.empty());
    EXPECT_EQ(fake.processes.walks, 0) << "the Dock was touched";
  }
}

// The new verbs look first: a run that changes nothing, or cannot be made,
// leaves the Dock running; a change restarts it around the edit.
TEST(ChangingVerbs, TouchTheDockOnlyForAChange) {
  // The signals of one full restart in the order they must be sent: stop, continue, then hangup,
  // all to the relaunched Dock's pid. Sent is compared as a whole, so a missing, extra or
  // reordered signal fails.
  const Sent restart = {{200, Signal::kStop}, {200, Signal::kContinue}, {200, Signal::kHangup}};
  static const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;
    // Kept apart from restarted because the two can differ: with -no-kill the move is written,
    // giving true here, yet no signal is sent, giving false there.
    bool written;
    // The application labels in stored order after the run. For a spacer placed after Editor they
    // are Editor, "_", Other; for a run that fails or changes nothing they are Editor, Other as
    // set up.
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
    // These verbs say nothing on success; only a dry run prints the change.
    EXPECT_EQ(fake.terminal.out, "");
    EXPECT_EQ(wrote(fake), c.written);
    // Checked even when nothing may be written, so an edit that went wrong shows up in the order
    // of the tiles as well as in the log.
    EXPECT_EQ(storedLabels(fake, "persistent-apps"), c.apps);
    EXPECT_EQ(fake.signals.sent, c.restarted ? restart : Sent{});
    // A run that leaves the Dock alone must not even look for its process, so the walk count has
    // to stay at zero, not just the list of signals.
    EXPECT_EQ(fake.processes.walks != 0, c.restarted);
  }
}

// Compares the exact text of a dry run and then proves that nothing happened: no set call, no
// synchronization, the same stored Dock and no walk through the processes.
TEST(DryRun, AddAndRemoveShowTheChangeAndMakeNone) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    // A marker, then section, position, kind, label and location. Kept and added tiles carry their
    // new position and removed ones their old: after Editor is removed, Other is shown at 1 and
    // the "-" line for Editor also says 1. Only the section concerned is printed.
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
    // Must be a copy, not a reference; a reference would compare the stored Dock with itself below
    // and could not fail.
    const plist::Dictionary before = fake.preferences.stored["com.apple.dock"];
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    EXPECT_EQ(fake.terminal.out, c.out);
    EXPECT_EQ(fake.terminal.err, c.err);
    // Needed beside the comparison of the stored Dock, because a set call that stores an equal
    // value would leave the contents the same.
    EXPECT_FALSE(wrote(fake));
    EXPECT_EQ(fake.preferences.synchronizations, 0);
    EXPECT_EQ(fake.preferences.stored["com.apple.dock"], before);
    EXPECT_EQ(fake.processes.walks, 0) << "the Dock was touched";
  }
}

// The printed change is all that a dry run produces, so losing it must be an error with status 1,
// although the removal itself could have been planned.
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
    // False takes persistent-others out of the stored Dock before the run, which stands for a Dock
    // that has not written its sections yet.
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
    // Only one section is removed and persistent-apps stays, so these cases also show that having
    // one of the two is not enough to be ready.
    if (!c.sectionsStored) fake.preferences.stored["com.apple.dock"].erase("persistent-others");
    // The clock belongs to the fake platform, so the waits are measured without the test itself
    // having to sleep.
    const double start = fake.signals.clock;
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    EXPECT_EQ(fake.terminal.err, c.err);
    EXPECT_EQ(wrote(fake), c.written);
    if (!c.sectionsStored) {
      // The two cases that are never ready ask for 2 and 1.5 seconds. One pair of bounds serves
      // both: the shorter wait sets the lower limit and the longer one the upper.
      EXPECT_GE(fake.signals.clock - start, 1.5) << "gave up before the time was out";
      EXPECT_LE(fake.signals.clock - start, 2.0);
    } else {
      // Exact equality is meant: with both sections stored, the run must go on without waiting
      // even once, whatever -wait allows.
      EXPECT_EQ(fake.signals.clock, start) << "waited for sections already there";
    }
  }
}

// The lines of text that begin with prefix, prefix taken off.
std::vector<std::string> linesAfter(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    // On a last line without a newline, end is npos; the length end - at is then larger than the
    // rest of the text, and substr cuts it to what is there.
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    // With the prefix "+ ", a line "+ apps\t3\tfile" is kept as "apps\t3\tfile"; lines that start
    // otherwise are dropped.
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    // Steps past the newline, or to the end of the text when there was none, which ends the loop.
    // Adding 1 to npos would wrap to 0 and start over.
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// What save prints for the Dock that setUpDock makes, after change.
std::string savedDock(void (*change)(plist::Dictionary&)) {
  FakePlatform fake;
  setUpDock(fake);
  // The change is made to the store before save runs, so the text describes the altered Dock. A
  // caller's lambda must capture nothing, as it has to convert to a plain function pointer.
  change(fake.preferences.stored["com.apple.dock"]);
  EXPECT_EQ(runDriver(fake, {"save", "-"}), 0);
  return fake.terminal.out;
}

// -check, -check with -dry-run, -dry-run and the change itself make one
// decision on every changing verb: -check's status says what the dry run
// shows, and the Dock after the change lists what the dry run showed.
TEST(Check, AgreesWithTheDryRunAndTheChangeOnEveryVerb) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    int status;            // of -check: 0 unchanged, 2 changed, 1 an error
    bool runaway = false;  // a label that a backtracking pattern cannot search
  } cases[] = {
      {"add, already there", {"add", "/Applications/Editor.app"}, 0},
      {"add, new", {"add", "/Applications/New.app"}, 2},
      {"add, missing anchor", {"add", "-position", "after:Nothing", "/Applications/New.app"}, 1},
      {"remove, nothing matches", {"remove", "Nothing"}, 0},
      {"remove, a match", {"remove", "Editor"}, 2},
      {"remove, a search that fails", {"remove", "-regex", "(a|aa)+$"}, 1, true},
      {"move, already there", {"move", "-position", "1", "Editor"}, 0},
      {"move, to the end", {"move", "-position", "end", "Editor"}, 2},
      {"move, nothing matches", {"move", "-position", "1", "Nothing"}, 1},
      {"spacer", {"spacer", "-position", "1"}, 2},
      {"spacer, missing anchor", {"spacer", "-position", "after:Nothing"}, 1},
      {"link, already there", {"link", "https://intranet.example/"}, 0},
      {"link, new", {"link", "-section", "apps", "https://wiki.example/"}, 2},
      {"link, missing anchor", {"link", "-position", "before:Nothing", "https://wiki.example/"}, 1},
      {"restore, as stored", {"restore", "/same.plist"}, 0},
      {"restore, one application fewer", {"restore", "/fewer.plist"}, 2},
      {"restore, not a layout", {"restore", "/layout.json"}, 1},
      {"apply, as stored", {"apply", "/same.json"}, 0},
      {"apply, one application fewer", {"apply", "/layout.json"}, 2},
      {"apply, an item that is gone", {"apply", "/gone.json"}, 1},
  };
  // Both files come from save itself, so the restore cases also check that restore reads what save
  // writes, and that an unaltered save counts as no change.
  const std::string same = savedDock([](plist::Dictionary&) {});
  const std::string fewer = savedDock([](plist::Dictionary& dock) {
    dock.set("persistent-apps", plist::Array{testing::fileTile("Other", "/Applications/Other.app")});
  });
  // Builds the same Dock and files in the caller's platform, then runs the case with the extra
  // options. The caller keeps the platform, so it can examine the output, the log and the store
  // afterwards.
  auto run = [&](const auto& c, std::vector<std::string> extra, FakePlatform& fake) {
    setUpDock(fake);
    fake.files.contents["/same.plist"] = same;
    fake.files.contents["/fewer.plist"] = fewer;
    fake.files.contents["/same.json"] =
        R"({"apps": ["/Applications/Editor.app", "/Applications/Other.app"]})";
    fake.files.contents["/layout.json"] = R"({"apps": ["/Applications/Other.app"]})";
    fake.files.contents["/gone.json"] = R"({"apps": ["/Applications/Gone.app"]})";
    // setUpDock gives these two applications tiles but no files. Gone.app gets no entry here,
    // which is what makes the layout that names it fail.
    fake.files.items["/Applications/Editor.app"] = {true, 0, true};
    fake.files.items["/Applications/Other.app"] = {true, 0, true};
    if (c.runaway) {
      plist::Dictionary& dock = fake.preferences.stored["com.apple.dock"];
      // Works on a copy of the array and stores it back, so the tiles already among the others are
      // kept and the long label comes last.
      plist::Array others = *dock.find("persistent-others")->asArray();
      // Forty a's can be divided into ones and twos in 165,580,141 ways, and the final b keeps
      // each of them from reaching the end that the pattern (a|aa)+$ asks for. The search must end
      // in an error, not in "no match".
      others.push_back(testing::fileTile(std::string(40, 'a') + "b", "/Users/u/runaway"));
      dock.set("persistent-others", others);
    }
    std::vector<std::string> args = c.args;
    // The extra options go right after the verb and before the case's own arguments: remove Editor
    // becomes remove -check Editor. The case itself is constant, hence the copy.
    args.insert(args.begin() + 1, extra.begin(), extra.end());
    return runDriver(fake, args);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only -check tells a change from no change by its status. For the other runs 2 becomes 0, and
    // 1 stays an error.
    const int editStatus = c.status == 1 ? 1 : 0;
    FakePlatform checked;
    EXPECT_EQ(run(c, {"-check"}, checked), c.status);
    EXPECT_EQ(checked.terminal.out, "");
    // An error must leave a message, and a run without one must leave none; a status of 2 is not
    // an error.
    EXPECT_EQ(c.status == 1, !checked.terminal.err.empty()) << checked.terminal.err;
    FakePlatform both;
    // Given together, the two options take the status from -check and the printed change from the
    // dry run, which the comparison with dry's output below confirms.
    EXPECT_EQ(run(c, {"-dry-run", "-check"}, both), c.status);
    FakePlatform dry;
    EXPECT_EQ(run(c, {"-dry-run"}, dry), editStatus);
    EXPECT_EQ(dry.terminal.out, both.terminal.out);
    // Text is printed exactly when something would change: neither an unchanged Dock nor an error
    // prints any line.
    EXPECT_EQ(dry.terminal.out.empty(), c.status != 2);
    // The three runs that only look must give the same message, write nothing and send the Dock
    // neither a signal nor a quit event.
    for (FakePlatform* look : {&checked, &both, &dry}) {
      EXPECT_EQ(look->terminal.err, checked.terminal.err);
      EXPECT_FALSE(wrote(*look));
      EXPECT_TRUE(look->signals.sent.empty() && look->quitEvents.sent.empty()) << "the Dock was touched";
    }

    FakePlatform edited;
    EXPECT_EQ(run(c, {}, edited), editStatus);
    EXPECT_EQ(edited.terminal.err, checked.terminal.err);
    // Leaves only the output of list for the comparison. The list runs on the same platform, so it
    // reads the Dock as the edit left it.
    edited.terminal.out.clear();
    // Fatal, unlike the other checks, because comparing the tiles would mean nothing after a
    // failed list.
    ASSERT_EQ(runDriver(edited, {"list"}), 0);
    // Kept and added lines together describe the Dock after the change; the "-" lines are left
    // out, as those tiles must be gone.
    std::vector<std::string> shown = linesAfter(dry.terminal.out, "  ");
    for (const std::string& line : linesAfter(dry.terminal.out, "+ ")) shown.push_back(line);
    // The dry run's kept and added lines were collected separately, so both sides are sorted. The
    // order of tiles is still checked, because every line contains its position.
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> listed;
    for (const char* section : {"apps\t", "others\t"}) {
      // A section that the change does not concern is missing from the dry run, so it must be left
      // out of the listing too. When nothing was printed, both sides end up empty and agree.
      if (dry.terminal.out.find(std::string("  ") + section) == std::string::npos &&
          dry.terminal.out.find(std::string("+ ") + section) == std::string::npos) {
        continue;
      }
      for (const std::string& line : linesAfter(edited.terminal.out, section)) {
        // linesAfter took the section name off; it is put back so that the line has the form of a
        // dry-run line without its marker.
        listed.push_back(section + line);
      }
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, shown) << dry.terminal.out;
    // For remove this is not checked: a remove that matches nothing, or whose search fails, may
    // write the preferences without failing the test. The other verbs must not write unless there
    // is a change.
    if (c.status != 2 && c.args[0] != std::string("remove")) {
      EXPECT_FALSE(wrote(edited));
    }
  }
}

}  // namespace
}  // namespace ravlin
