#include "tests/support/dock_files.h"
#include "tests/support/e2e.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace ravlin::testing {
namespace {

const char* const kDockFile = "Library/Preferences/com.apple.dock.plist";

// The items the cases add, beside a base_dock() that names HOME's
// applications. Python statements, so that dates can be set exactly.
const char* const kItems = R"PY(
def bundle(path, info):
    write_plist(path + '/Contents/Info.plist', info)
bundle(HOME + '/Applications/Tool.app',
       {'CFBundleIdentifier': 'com.example.tool', 'NSDockTilePlugIn': 'ToolDockTile.docktileplugin'})
bundle(HOME + '/Applications/New Editor.app', {'CFBundleIdentifier': 'com.example.editor'})
bundle(HOME + '/Applications/Editor.app', {'CFBundleIdentifier': 'com.example.editor'})
bundle(HOME + '/Applications/Program.app', {'CFBundleIdentifier': 'com.example.editor'})
bundle(HOME + '/Applications/Utilities/Terminal.app', {'CFBundleIdentifier': 'com.example.terminal'})
document = HOME + '/Documents/Résumé (final) 2.txt'
os.makedirs(os.path.dirname(document), exist_ok=True)
open(document, 'w').write('cv')
# Half a second and one second before 2001: stored as -1, not -2.
os.utime(document, ns=(0, (978307200 - 1) * 10 ** 9 - 500000000))
os.makedirs(HOME + '/Projects', exist_ok=True)
)PY";

// kItems is run as a check for its side effects: an empty answer means that its statements ran to
// the end. A failure is reported but does not end the test, so later failures may only follow from
// it.
void makeWorld(const Sandbox& sandbox) {
  writeDockFile(sandbox, "base_dock()");
  EXPECT_EQ(runDockCheck(sandbox, kItems), "");
}

// The document's time is 978307198.5, which is 1.5 seconds before 2001: cutting the fraction off
// gives the -1 expected here, rounding down would give -2. The Terminal row adds a path that ends
// in a slash, and the tile at index 7 must go, so that the application is not shown twice.
TEST(AddEndToEnd, AddsEachKindOfItemAtTheEndOfItsSection) {
  static const struct {
    const char* name;
    const char* path;   // below HOME
    const char* check;  // Python statements; `path` is the added path
  } cases[] = {
      {"application bundle", "/Applications/Tool.app",
       "check_added(base_dock(), 'persistent-apps', path, 'file-tile', bundle_id='com.example.tool', "
       "dock_extra=True)"},
      {"document with spaces, parentheses and non-ASCII letters", "/Documents/Résumé (final) 2.txt",
       "check_added(base_dock(), 'persistent-others', path, 'file-tile')\n"
       "same(load()['persistent-others'][-1]['tile-data']['file-mod-date'], -1, 'date before 2001')"},
      {"folder", "/Projects", "check_added(base_dock(), 'persistent-others', path, 'directory-tile')"},
      {"a twin with one trailing slash is replaced", "/Applications/Utilities/Terminal.app/",
       "expected = base_dock(); drop(expected['persistent-apps'], 7)\n"
       "check_added(expected, 'persistent-apps', path, 'file-tile', bundle_id='com.example.terminal')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    makeWorld(sandbox);
    std::string path = sandbox.home() + c.path;
    RunResult r = sandbox.run({"add", "-no-kill", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    // The path is pasted between single quotes, so one with an apostrophe would end the Python
    // string early.
    EXPECT_EQ(runDockCheck(sandbox, std::string("path = HOME + '") + c.path + "'\n" + c.check), "");
  }
}

// New Editor, Editor and Program share the identifier com.example.editor. The tiles at 0 and 6
// must both go although their paths differ from the added one, which then stands last.
TEST(AddEndToEnd, NoDuplicateDropsEveryOtherTileOfTheSameApplication) {
  Sandbox sandbox;
  makeWorld(sandbox);
  RunResult r =
      sandbox.run({"add", "-no-kill", "-no-duplicate", sandbox.path("Applications/New Editor.app")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(runDockCheck(sandbox,
                         "expected = base_dock(); drop(expected['persistent-apps'], 0, 6)\n"
                         "check_added(expected, 'persistent-apps', HOME + '/Applications/New Editor.app', "
                         "'file-tile', bundle_id='com.example.editor')"),
            "");
}

// The first two rows name items that makeWorld does not create under that spelling, yet expect
// status 0: a tile already in the Dock has to be found before the disk is asked about the item.
TEST(AddEndToEnd, FailuresAndTheItemAlreadyThereLeaveTheFileAsItWas) {
  static const struct {
    const char* name;
    const char* dock;  // Python expression
    // When empty, no path argument is passed; the relative path row needs this, as its bare
    // "Projects" comes in through the options.
    std::string path;  // below HOME
    std::vector<std::string> options;
    int status;
    std::string err;  // "~" stands for HOME
    bool readOnlyPreferences = false;
  } cases[] = {
      {"already there in another letter case", "base_dock()", "/APPLICATIONS/EDITOR.app", {}, 0, ""},
      {"already there, though gone from disk",
       "base_dock()",
       "/Documents/editor.TXT",
       {"-no-duplicate"},
       0,
       ""},
      {"missing item",
       "base_dock()",
       "/Documents/missing.txt",
       {},
       1,
       "~/Documents/missing.txt: No such file or directory\n"},
      {"missing section",
       "{k: v for k, v in base_dock().items() if k != 'persistent-others'}",
       "/Projects",
       {},
       1,
       "ravlin: missing section \"persistent-others\"\n"},
      {"relative path",
       "base_dock()",
       "",
       {"-regex", "Projects"},
       1,
       "ravlin: add: absolute file or folder path\n"},
      {"the write fails",
       "base_dock()",
       "/Projects",
       {},
       1,
       "ravlin: unable to write the Dock preferences\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    makeWorld(sandbox);
    // Replaces the Dock that makeWorld wrote, so that a row can start from one without a section.
    writeDockFile(sandbox, c.dock);
    std::string before = sandbox.readFile(kDockFile);
    std::vector<std::string> args = {"add", "-no-kill"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (!c.path.empty()) args.push_back(sandbox.home() + c.path);
    sandbox.handOver();
    // Mode 0555 still lets the Dock file be read, but nothing can be created in the folder or
    // renamed into it. Root would ignore the mode, so the row depends on ravlin running as the
    // test user.
    if (c.readOnlyPreferences) ::chmod(sandbox.path("Library/Preferences").c_str(), 0555);
    RunResult r = sandbox.run(args);
    EXPECT_EQ(r.status, c.status);
    std::string err = c.err;
    // Only a leading "~" is replaced, so "~/Documents/missing.txt: ..." becomes HOME's own path
    // while messages that start with "ravlin:" stay as they are.
    if (err.rfind("~", 0) == 0) err = sandbox.home() + err.substr(1);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(sandbox.readFile(kDockFile), before);
  }
}

// The Dock's version is read from a fixed place outside HOME, so these runs
// get a /System of their own: a private mount namespace with a folder bound
// over it, entered as root, left for the test user before ravlin starts.
RunResult runWithSystemFolder(const Sandbox& sandbox, const std::string& system,
                              const std::vector<std::string>& args) {
  // This run goes through runProgram and not Sandbox::run, so the files are handed to the test
  // user here.
  sandbox.handOver();
  // $1 is the folder to mount and $2 is HOME, which is saved before shift 2 leaves just ravlin and
  // its arguments in "$@". The mount needs root, so setpriv comes after it; exec keeps the shell
  // from standing between ravlin and its exit status.
  std::string script = "mount --bind \"$1\" /System && home=$2 && shift 2 && exec setpriv --reuid=" +
                       std::to_string(testUserId()) + " --regid=" + std::to_string(testGroupId()) +
                       " --clear-groups -- env -i HOME=\"$home\" PATH=/usr/bin:/bin \"$@\"";
  // Private propagation keeps the mount from reaching the rest of the system. The "sh" after the
  // script fills $0, so that the system folder becomes $1.
  std::vector<std::string> argv = {"/usr/bin/unshare", "--mount",     "--propagation", "private", "--",
                                   "/bin/sh",          "-c",          script,          "sh",      system,
                                   sandbox.home(),     ravlinBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, RunOptions{{}, true, 60});
}

TEST(AddEndToEnd, StoresTheLocationInTheFormTheDocksVersionReads) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount of /System";
  // Inside a chroot "/" is no mount point, and no namespace can make it private.
  RunResult probe = runProgram({"/usr/bin/unshare", "--mount", "--propagation", "private", "--", "/bin/true"},
                               RunOptions{{}, true, 60});
  if (probe.status != 0) GTEST_SKIP() << "no private mount namespace here: " << probe.err;
  // A bind mount needs an existing folder to cover, and one that is already there will do.
  if (::mkdir("/System", 0755) != 0 && errno != EEXIST) GTEST_FAIL() << "cannot make /System";
  // 1.10 must count as later than 1.8, which holds only when the parts are compared as numbers: as
  // text or as a decimal it would come before 1.8 and get the plain path. With no version to read,
  // the newer form is expected.
  static const struct {
    const char* version;  // nullptr: no Dock bundle at all
    bool plainPath;
  } cases[] = {{"1.7.5", true}, {"1.8", false}, {"1.10", false}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version != nullptr ? c.version : "none");
    Sandbox sandbox;
    makeWorld(sandbox);
    std::string system = sandbox.path("System");
    std::filesystem::create_directories(system);
    // Without a version the folder stays empty and still covers /System, so a Dock bundle on the
    // host cannot be found.
    if (c.version != nullptr) {
      writeBundle(sandbox, system + "/Library/CoreServices/Dock.app",
                  std::string("{'CFBundleShortVersionString': '") + c.version +
                      "', 'CFBundleIdentifier': "
                      "'com.apple.dock'}");
    }
    RunResult r = runWithSystemFolder(sandbox, system, {"add", "-no-kill", sandbox.path("Projects")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(runDockCheck(sandbox, std::string("check_added(base_dock(), 'persistent-others', HOME + "
                                                "'/Projects', 'directory-tile', plain_path=") +
                                        (c.plainPath ? "True" : "False") + ")"),
              "");
  }
}

// Only one closing "/" is ignored, so "Documents//" ends in an empty name;
// the item is still the folder, and its alias names it, not its parent.
TEST(AddEndToEnd, TwoClosingSlashesStillMakeTheFoldersAlias) {
  Sandbox sandbox;
  makeWorld(sandbox);
  RunResult r = sandbox.run({"add", "-no-kill", sandbox.home() + "/Documents//"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(runDockCheck(
                sandbox,
                "tile = load()['persistent-others'][-1]\n"
                "data = tile['tile-data']\n"
                "alias = data['file-data']['_CFURLAliasData']\n"
                "items = alias_items(alias)\n"
                "item = HOME + '/Documents'\n"
                "same(items[14][2:].decode('utf-16-be'), 'Documents', 'alias name')\n"
                "same(os.path.join(items[19].decode(), items[18].decode()), os.path.realpath(item),"
                " 'alias path')\n"
                "same(struct.unpack('>I', alias[28:32])[0], os.lstat(item).st_ino & 0xffffffff, 'target')\n"
                "same(struct.unpack('>I', alias[24:28])[0], os.stat(HOME).st_ino & 0xffffffff, 'parent')\n"
                "same(data['parent-mod-date'], date_seconds(HOME), 'parent-mod-date')\n"),
            "");
}

// A run that writes nothing makes no folder: on a home without Library, a
// failing add leaves none, nor a lock file; one that writes makes them.
TEST(AddEndToEnd, NoFolderIsMadeForARunThatWritesNothing) {
  Sandbox sandbox;
  sandbox.makeDirectories("Projects");
  RunResult failed = sandbox.run({"add", "-no-kill", sandbox.home() + "/Projects"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "ravlin: missing section \"persistent-others\"\n");
  struct stat info {};
  EXPECT_NE(::lstat(sandbox.path("Library").c_str(), &info), 0);
  RunResult dry = sandbox.run({"spacer", "-dry-run"});
  EXPECT_EQ(dry.status, 1);
  EXPECT_NE(::lstat(sandbox.path("Library").c_str(), &info), 0);

  sandbox.writeFile("layout.json", R"({"apps": ["~/Projects"]})");
  RunResult applied = sandbox.run({"apply", "-no-kill", sandbox.path("layout.json")});
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(::lstat(sandbox.path("Library/Preferences/com.apple.dock.plist").c_str(), &info), 0);
}

}  // namespace
}  // namespace ravlin::testing
