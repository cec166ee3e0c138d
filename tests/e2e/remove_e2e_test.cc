#include "tests/support/dock_files.h"
#include "tests/support/e2e.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace ravlin::testing {
namespace {

// Works on bytes: in UTF-8 the bytes of a non-ASCII letter lie outside a to z, so "/home/é"
// becomes "/HOME/é" whatever the locale.
std::string upperASCII(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Tiles are named by their positions in base_dock(); whatever a case does
// not drop must come back exactly as it was written.
TEST(RemoveEndToEnd, RemovesMatchingTilesFromARealLookingDock) {
  const struct {
    const char* name;
    std::vector<std::string> args;  // after "remove -no-kill"; a leading "~" is HOME in upper case
    const char* change;             // Python statements on `expected`, a base_dock()
  } cases[] = {
      {"path in another letter case, one trailing slash bridged",
       {"~/APPLICATIONS/editor.APP/"},
       "drop(expected['persistent-apps'], 0)"},
      {"path of a folder tile", {"~/Downloads"}, "drop(expected['persistent-others'], 0)"},
      {"path stored plain",
       {"~/Applications/Utilities/Terminal.app"},
       "drop(expected['persistent-apps'], 7)"},
      {"path with non-ASCII letters",
       {"~/Applications/テキストエディット.app"},
       "drop(expected['persistent-apps'], 2)"},
      {"path stored with a localhost URL",
       {"~/Applications/CAFÉ.app"},
       "drop(expected['persistent-apps'], 3)"},
      {"label, case-sensitive, in both sections",
       {"Editor"},
       "drop(expected['persistent-apps'], 0); drop(expected['persistent-others'], 1)"},
      {"label in Greek", {"Ελληνικά"}, "drop(expected['persistent-others'], 7)"},
      {"label with a soft hyphen", {"Pro\u00ADgram"}, "drop(expected['persistent-apps'], 6)"},
      {"the tile's own bundle identifier, applications only",
       {"-bundle-identifier", "com.example.editor"},
       "drop(expected['persistent-apps'], 0)"},
      {"bundle identifier of the bundle at the tile's path",
       {"-bundle-identifier", "com.example.mail"},
       "drop(expected['persistent-apps'], 4)"},
      {"regex on labels", {"-regex", "^Caf"}, "drop(expected['persistent-apps'], 3)"},
      {"regex on paths", {"-regex", "/Documents/"}, "drop(expected['persistent-others'], 1, 2, 5)"},
      {"regex on bundle identifiers",
       {"-bundle-identifier", "-regex", "^com\\.example\\.(editor|mail)$"},
       "drop(expected['persistent-apps'], 0, 4)"},
      {"regex matching every label",
       {"-regex", "."},
       "drop(expected['persistent-apps'], 0, 2, 3, 4, 6, 7); drop(expected['persistent-others'], 0, 1, 2, 3, "
       "5, 7)"},
      {"nothing matches", {"Nothing"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    writeDockFile(sandbox, "base_dock()");
    writeBundle(sandbox, sandbox.path("Applications/Mail.app"), "{'CFBundleIdentifier': 'com.example.mail'}");
    std::vector<std::string> args = {"remove", "-no-kill"};
    for (std::string arg : c.args) {
      if (arg.rfind("~/", 0) == 0) arg = upperASCII(sandbox.home()) + arg.substr(1);
      args.push_back(arg);
    }
    RunResult r = sandbox.run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(runDockCheck(sandbox,
                           std::string("expected = base_dock()\n") + c.change + "\nsame(load(), expected)"),
              "");
  }
}

TEST(RemoveEndToEnd, WritesNothingWhenNoSectionIsStored) {
  Sandbox sandbox;
  writeDockFile(sandbox, "{'tilesize': F32(36.0), 'orientation': 'left', 'mod-count': 2}");
  std::string before = sandbox.readFile("Library/Preferences/com.apple.dock.plist");
  RunResult r = sandbox.run({"remove", "-no-kill", "Editor"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(sandbox.readFile("Library/Preferences/com.apple.dock.plist"), before);
}

TEST(RemoveEndToEnd, ReportsAWriteThatFails) {
  Sandbox sandbox;
  writeDockFile(sandbox, "base_dock()");
  std::string before = sandbox.readFile("Library/Preferences/com.apple.dock.plist");
  // Mode 0555 still lets the plist be opened but stops entries being created or renamed in its
  // directory. "Editor" matches tiles of base_dock(), so a write is due and its failure must show.
  sandbox.handOver();
  ::chmod(sandbox.path("Library/Preferences").c_str(), 0555);
  RunResult r = sandbox.run({"remove", "-no-kill", "Editor"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ravlin: unable to write the Dock preferences\n");
  EXPECT_EQ(sandbox.readFile("Library/Preferences/com.apple.dock.plist"), before);
}

TEST(RemoveEndToEnd, RefusesNoDuplicateWithoutTouchingTheDock) {
  Sandbox sandbox;
  writeDockFile(sandbox, "base_dock()");
  std::string before = sandbox.readFile("Library/Preferences/com.apple.dock.plist");
  RunResult r = sandbox.run({"remove", "-no-kill", "-no-duplicate", "Editor"});
  EXPECT_EQ(r.status, 1);
  // Only the heading of the help text is looked for, so the rest of it can change without breaking
  // this test.
  EXPECT_NE(r.err.find("ravlin remove: remove item(s) from the Dock\n"), std::string::npos) << r.err;
  EXPECT_EQ(sandbox.readFile("Library/Preferences/com.apple.dock.plist"), before);
}

// A preferences file that cannot be read stops remove with its own line,
// where it once said the write failed; add keeps its missing section. A dry
// run and a check each give the line of the edit. The file stays as it is.
TEST(RemoveEndToEnd, AnUnreadableFileStopsRemoveAndAddWithTheirEditsLines) {
  static const struct {
    const char* name;
    const char* contents;
  } files[] = {
      {"not a property list", "not a property list"},
      {"a top level that is not a dictionary",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array/></plist>\n"},
  };
  static const struct {
    const char* name;
    std::vector<std::string> args;  // "~" stands for HOME
    const char* err;
  } runs[] = {
      {"remove", {"remove", "-no-kill", "Mail"}, "ravlin: remove: unable to read the Dock preferences\n"},
      {"remove's dry run",
       {"remove", "-dry-run", "Mail"},
       "ravlin: remove: unable to read the Dock preferences\n"},
      {"remove's check",
       {"remove", "-check", "Mail"},
       "ravlin: remove: unable to read the Dock preferences\n"},
      {"add", {"add", "-no-kill", "~/Library"}, "ravlin: missing section \"persistent-others\"\n"},
      {"add's dry run", {"add", "-dry-run", "~/Library"}, "ravlin: missing section \"persistent-others\"\n"},
      {"add's check", {"add", "-check", "~/Library"}, "ravlin: missing section \"persistent-others\"\n"},
  };
  for (const auto& f : files) {
    for (const auto& c : runs) {
      SCOPED_TRACE(std::string(f.name) + ", " + c.name);
      Sandbox sandbox;
      sandbox.writeFile("Library/Preferences/com.apple.dock.plist", f.contents);
      std::vector<std::string> args = c.args;
      for (std::string& arg : args) {
        if (arg.rfind("~", 0) == 0) arg = sandbox.home() + arg.substr(1);
      }
      RunResult r = sandbox.run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(sandbox.readFile("Library/Preferences/com.apple.dock.plist"), f.contents);
    }
  }
}

}  // namespace
}  // namespace ravlin::testing
