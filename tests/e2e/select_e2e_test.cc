// Every tile within reach, end to end: -kind, -section and -at on the
// selecting verbs, set, and export read back by apply.
#include "tests/support/dock_files.h"
#include "tests/support/e2e.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace ravlin::testing {
namespace {

const char* const kDockFile = "Library/Preferences/com.apple.dock.plist";

// base_dock() without its recents tile, which no layout names, and with a
// link and every kind of spacer among the others.
const char* const kDescribableDock =
    "(lambda d: (d['persistent-others'].pop(6),"
    " d['persistent-others'].extend([{'tile-data': {'label': 'Intranet', 'url': {'_CFURLString':"
    " 'https://intranet.example/', '_CFURLStringType': 15}}, 'tile-type': 'url-tile'}, spacer(True),"
    " {'tile-data': {'file-label': ''}, 'tile-type': 'flex-spacer-tile'}]), d)[-1])(base_dock())";

// Runs a shell pipeline in which "$R" is the built tool, as the test user.
RunResult runPipeline(const Sandbox& sandbox, const std::string& script) {
  // sh -c assigns the first argument after the script to $0, so the tool's path reaches the script
  // as data and needs no quoting inside its text.
  return sandbox.runAsUser({"/bin/sh", "-c", "R=\"$0\"; " + script, ravlinBinary()});
}

TEST(ExportEndToEnd, ApplyingTheExportWritesNothingAndLeavesTheDockAlone) {
  Sandbox sandbox;
  writeDockFile(sandbox, kDescribableDock);
  const std::string before = sandbox.readFile(kDockFile);
  // Run on its own first, because a pipeline's status is that of its last command and would not
  // show that export had failed.
  RunResult exported = sandbox.run({"export"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err, "");
  // With exceptions turned off, parse() returns a discarded value for malformed text, so the
  // assertion can print the output instead of the test ending in a throw.
  const nlohmann::json layout = nlohmann::json::parse(exported.out, nullptr, false);
  ASSERT_FALSE(layout.is_discarded()) << exported.out;
  EXPECT_EQ(layout["others"][0]["path"], "~/Downloads");
  EXPECT_EQ(layout["others"][0]["view"], "fan");
  // nlohmann compares numbers by value, so both 48 and 48.0 in the layout would pass.
  EXPECT_EQ(layout["settings"]["tilesize"], 48.0);

  // No -no-kill: a change would need the Dock, and there is none to find.
  RunResult applied = runPipeline(sandbox, "\"$R\" export | \"$R\" apply -");
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(applied.err, "");
  EXPECT_EQ(sandbox.readFile(kDockFile), before);
  // -check exits with 0 when there is nothing to change and 2 when there is, so 0 here confirms
  // that the layout and the Dock agree.
  RunResult check = runPipeline(sandbox, "\"$R\" export | \"$R\" apply -check -");
  EXPECT_EQ(check.status, 0) << check.err;
}

TEST(ExportEndToEnd, LeavesOutWhatItCannotDescribeAndStillPrintsJson) {
  Sandbox sandbox;
  writeDockFile(
      sandbox,
      "{'persistent-apps': [app('Mail', HOME + '/Applications/Mail.app'),"
      " {'tile-data': {'file-data': file_data('/Applications/X.app', True)}, 'tile-type': 'file-tile'},"
      " {'tile-data': {'file-label': 3, 'file-data': file_data('/Applications/Y.app', True)},"
      "  'tile-type': 'file-tile'},"
      " {'tile-data': 'text', 'tile-type': 'file-tile'}],"
      " 'persistent-others': [recents(), {'tile-data': {'label': 'L', 'url': {'_CFURLString': 7}},"
      "  'tile-type': 'url-tile'}, 'not a tile'], 'tilesize': 'big'}");
  RunResult r = sandbox.run({"export"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "ravlin: export: apps 3: cannot be described in a layout\n"
            "ravlin: export: apps 4: cannot be described in a layout\n"
            "ravlin: export: others 1: cannot be described in a layout\n"
            "ravlin: export: others 2: cannot be described in a layout\n"
            "ravlin: export: others 3: cannot be described in a layout\n"
            "ravlin: export: settings \"tilesize\": cannot be described in a layout\n");
  const nlohmann::json layout = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(layout.is_discarded()) << r.out;
  EXPECT_EQ(
      layout["apps"],
      nlohmann::json::parse(
          R"([{"path": "~/Applications/Mail.app", "label": "Mail"}, {"path": "/Applications/X.app"}])"));
  EXPECT_EQ(layout["others"], nlohmann::json::array());
  EXPECT_EQ(layout["settings"], nlohmann::json::object());

  sandbox.writeFile(kDockFile, "not a property list");
  RunResult unreadable = sandbox.run({"export"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "ravlin: export: unable to read the Dock preferences\n");
  EXPECT_EQ(unreadable.out, "");
}

// The filed case: a link and spacers that no verb could reach.
TEST(SelectEndToEnd, LinksAndSpacersCanBeFoundMovedAndRemoved) {
  Sandbox sandbox;
  writeDockFile(sandbox,
                "{'persistent-apps': [spacer(), app('Mail', HOME + '/Applications/Mail.app'), spacer()],"
                " 'persistent-others': []}");
  // Neither this nor the move below passes -no-kill, yet both must succeed with no Dock to
  // restart. The link lands in others, the section used when none is named.
  ASSERT_EQ(sandbox.run({"link", "https://intranet.example/", "-label", "Intranet"}).status, 0);
  // Without -kind, as before: nothing found, nothing removed.
  EXPECT_EQ(sandbox.run({"find", "Intranet"}).status, 1);
  // A row is section, position, kind, label and target, separated by tabs. A spacer without a
  // label leaves the last two empty, which is why its rows below end in two tabs.
  RunResult found = sandbox.run({"find", "-kind", "url", "Intranet"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, "others\t1\turl\tIntranet\thttps://intranet.example/\n");
  // Covers two things at once: the --kind=url spelling, and an argument that matches the link's
  // URL instead of its label.
  EXPECT_EQ(sandbox.run({"find", "--kind=url", "https://intranet.example/"}).out, found.out);
  // -kind alone selects every tile of that kind; the rows keep the positions in the Dock, 1 and 3,
  // with Mail between them.
  RunResult spacers = sandbox.run({"find", "-kind", "spacer"});
  EXPECT_EQ(spacers.out, "apps\t1\tspacer\t\t\napps\t3\tspacer\t\t\n");
  RunResult at = sandbox.run({"find", "-section", "apps", "-at", "2", "-json"});
  EXPECT_EQ(at.status, 0);
  EXPECT_NE(at.out.find("\"label\":\"Mail\""), std::string::npos) << at.out;
  // The number is too large for 64 bits but is still a valid position, just one past the end. So
  // find answers 1, nothing found, and not the 2 it gives for a malformed value such as 0.
  EXPECT_EQ(sandbox.run({"find", "-section", "apps", "-at", "99999999999999999999999"}).status, 1);

  // Moves both spacers in one run, which should leave Mail, spacer, spacer. Only the status is
  // checked here.
  RunResult moved = sandbox.run({"move", "-kind", "spacer", "-position", "end"});
  EXPECT_EQ(moved.status, 0) << moved.err;
  RunResult removed = sandbox.run({"remove", "-no-kill", "-kind", "url", "Intranet"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  RunResult gone = sandbox.run({"remove", "-no-kill", "-kind", "spacer"});
  EXPECT_EQ(gone.status, 0) << gone.err;
  // Removing what is no longer there succeeds, whereas find and set report a selection without a
  // match as status 1.
  RunResult nothing = sandbox.run({"remove", "-no-kill", "-kind", "spacer"});
  EXPECT_EQ(nothing.status, 0) << nothing.err;
  EXPECT_EQ(sandbox.run({"list"}).out, "apps\t1\tfile\tMail\t" + sandbox.home() + "/Applications/Mail.app\n");
}

TEST(SetEndToEnd, AnyLabelIsStoredAsGivenListedEscapedAndExportedBack) {
  Sandbox sandbox;
  writeDockFile(
      sandbox, "{'persistent-apps': [], 'persistent-others': [folder('Downloads', HOME + '/Downloads', 5)]}");
  // The first label holds the two characters that separate rows and columns in a listing; the
  // second is there for its length.
  const std::string labels[] = {"two\nlines\tand a tab", std::string(100000, 'L')};
  for (const std::string& label : labels) {
    SCOPED_TRACE(label.substr(0, 20));
    // The folder is addressed by its path, so the second round finds it although the first has
    // changed its label.
    const std::string downloads = sandbox.home() + "/Downloads";
    RunResult set = sandbox.run({"set", "-label", label, "-view", "grid", "-sort", "kind", downloads});
    ASSERT_EQ(set.status, 0) << set.err;
    // The JSON form of the label doubles as a Python string literal, since \n and \t are written
    // alike in both. repr() is cut to 60 characters so that a failure does not print all 100000.
    // Grid is stored as showas 2 and sorting by kind as arrangement 5.
    EXPECT_EQ(
        runDockCheck(sandbox,
                     "d = load()['persistent-others'][0]['tile-data']\n"
                     "expect(d['file-label'] == " +
                         nlohmann::json(label).dump() +
                         ", repr(d['file-label'])[:60])\n"
                         "expect((d['showas'], d['displayas'], d['arrangement']) == (2, 0, 5), repr(d))\n"),
        "");
    RunResult listed = sandbox.run({"list"});
    // One tile must give one row: a newline in the label that was not escaped would make the count
    // 2.
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1);
    RunResult exported = sandbox.run({"export"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    sandbox.writeFile("layout.json", exported.out);
    // Moves the label away from the exported one, so that the apply below has something to
    // restore. The folder is the only directory tile, so -kind is enough to select it.
    ASSERT_EQ(sandbox.run({"set", "-label", "Other", "-kind", "directory"}).status, 0);
    RunResult applied = sandbox.run({"apply", "-no-kill", sandbox.path("layout.json")});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(sandbox.run({"list"}).out, listed.out);
    // The same again: nothing to do, nothing written.
    const std::string before = sandbox.readFile(kDockFile);
    RunResult again = sandbox.run({"set", "-label", label, downloads});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(sandbox.readFile(kDockFile), before);
  }
}

// set makes its change as every later verb does: looked at first, shown by
// -dry-run, told by -check, and without a Dock to restart still made.
TEST(SetEndToEnd, LooksFirstAndTakesDryRunAndCheck) {
  Sandbox sandbox;
  writeDockFile(sandbox,
                "{'persistent-apps': [app('Mail', '/Applications/Mail.app'), spacer()],"
                " 'persistent-others': []}");
  const std::string before = sandbox.readFile(kDockFile);
  // Two blanks mark a row that stays, + the row as it would become and - the row as it is. The new
  // row comes before the one it replaces.
  RunResult dryRun = sandbox.run({"set", "-dry-run", "-section", "apps", "-at", "2", "-label", "gap"});
  EXPECT_EQ(dryRun.status, 0) << dryRun.err;
  EXPECT_EQ(dryRun.out,
            "  apps\t1\tfile\tMail\t/Applications/Mail.app\n"
            "+ apps\t2\tspacer\tgap\t\n"
            "- apps\t2\tspacer\t\t\n");
  // Status 2 says that a change is pending. The next call asks for the label Mail already has and
  // gets 0.
  EXPECT_EQ(sandbox.run({"set", "-check", "-kind", "spacer", "-label", "gap"}).status, 2);
  EXPECT_EQ(sandbox.run({"set", "-check", "-label", "Mail", "Mail"}).status, 0);
  EXPECT_EQ(sandbox.readFile(kDockFile), before);
  RunResult set = sandbox.run({"set", "-kind", "spacer", "-label", "gap"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(sandbox.run({"find", "-kind", "spacer", "gap"}).out, "apps\t2\tspacer\tgap\t\n");
}

TEST(SelectEndToEnd, BadSelectionsAreRefusedBeforeTheDockIsRead) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    // find uses 2 for a bad request because its 1 means that nothing was found; the other verbs in
    // the table use 1 for both.
    int status;
    const char* err;
  } cases[] = {
      {"-at 0", {"find", "-section", "apps", "-at", "0"}, 2, "ravlin: find: invalid value \"0\" for -at\n"},
      {"-at -1",
       {"move", "-position", "1", "-section", "apps", "-at", "-1"},
       1,
       "ravlin: move: invalid value \"-1\" for -at\n"},
      {"-at 1.5",
       {"set", "-label", "x", "-section", "apps", "-at", "1.5"},
       1,
       "ravlin: set: invalid value \"1.5\" for -at\n"},
      {"-at x, escaped",
       {"remove", "-section", "apps", "-at", "x\ny", "Mail"},
       1,
       "ravlin: remove: invalid value \"x\\ny\" for -at\n"},
      {"-at without -section", {"find", "-at", "1"}, 2, "ravlin: find: -at needs -section\n"},
      {"-at without -section, remove", {"remove", "-at", "1"}, 1, "ravlin: remove: -at needs -section\n"},
      {"an empty kind", {"find", "-kind", "", "x"}, 2, "ravlin: find: invalid value \"\" for -kind\n"},
      {"another section",
       {"set", "-label", "x", "-section", "trash", "x"},
       1,
       "ravlin: set: invalid value \"trash\" for -section\n"},
      {"set with nothing to set", {"set", "-kind", "url"}, 1, "ravlin: set: nothing to set\n"},
      {"set with an empty label",
       {"set", "-label", "", "x"},
       1,
       "ravlin: set: invalid value \"\" for -label\n"},
      {"find without argument or selection", {"find"}, 2, "ravlin: find: missing <path|name>\n"},
      {"set of a file's view",
       {"set", "-view", "grid", "Mail"},
       1,
       "ravlin: set: -view, -display and -sort apply to folders only\n"},
      {"set of nothing there", {"set", "-label", "x", "Nothing"}, 1, "ravlin: set: no matching tile\n"},
  };
  // The last two cases depend on the Dock written here: Mail is an application, so folder options
  // do not apply to it, and no tile answers to "Nothing".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    writeDockFile(sandbox,
                  "{'persistent-apps': [app('Mail', '/Applications/Mail.app')], 'persistent-others': []}");
    const std::string before = sandbox.readFile(kDockFile);
    RunResult r = sandbox.run(c.args);
    EXPECT_EQ(r.status, c.status);
    // The whole of standard error is compared, so no help text may follow the message. A newline
    // in a rejected value has to appear as \n, which keeps the message on one line.
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sandbox.readFile(kDockFile), before);
  }
}

}  // namespace
}  // namespace ravlin::testing
