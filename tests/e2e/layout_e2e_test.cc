// save, restore and apply end to end, without a running Dock: what reaches
// the files, what is refused, and what is printed.
#include "plist/codec.h"
#include "tests/support/dock_files.h"
#include "tests/support/e2e.h"
#include "tests/support/sample_dock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace ravlin::testing {
namespace {

namespace fs = std::filesystem;

// Relative to the sandbox's home folder, the form in which readFile and writeFile take it here.
const char* const kDockFile = "Library/Preferences/com.apple.dock.plist";

// A small Dock of the usual kinds, with a 32-bit real and a date beside the
// sections.
const char* const kSmallDock =
    "{'version': 1, 'tilesize': F32(48.0), 'last-analytics-stamp': datetime.datetime(2023, 4, 5, 6, 7, 8),"
    " 'persistent-apps': [app('Editor', HOME + '/Applications/Editor.app', 'com.example.editor', 17), "
    "spacer(),"
    "                     app('Mail', HOME + '/Applications/Mail.app', None, 65536)],"
    " 'persistent-others': [folder('Downloads', HOME + '/Downloads', 1234567)]}";

// Runs ravlin with standard input from a file of the sandbox.
RunResult runWithInput(const Sandbox& sandbox, const std::vector<std::string>& args,
                       const std::string& input) {
  // The shell opens the input file and exec then puts ravlin in its own place, so the status that
  // comes back is ravlin's. The word after the script becomes $0 and the rest become "$@", so each
  // argument reaches ravlin unsplit, even an empty one.
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$INPUT\"", ravlinBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  // The file's path travels in the environment and is quoted in the script, so no character in it
  // is taken as shell syntax.
  options.env["INPUT"] = sandbox.path(input);
  return sandbox.runAsUser(argv, options);
}

// Replaces "HOME" in text by the sandbox's home folder.
std::string inHome(const Sandbox& sandbox, std::string text) {
  // With a home of /tmp/x, "HOME/Folder" becomes "/tmp/x/Folder" and the next search starts at
  // index 6, behind the inserted path. A home whose own path contained "HOME" would otherwise be
  // expanded again without end.
  for (std::size_t at = text.find("HOME"); at != std::string::npos; at = text.find("HOME", at)) {
    text.replace(at, 4, sandbox.home());
    at += sandbox.home().size();
  }
  return text;
}

// One Dock makes the round trip: saved to a file, saved to standard output, restored onto a Dock
// that has changed, then restored a second time when there is nothing left to do.
TEST(SaveEndToEnd, WritesBothSectionsExactlyAndRestoreBringsThemBack) {
  Sandbox sandbox;
  writeDockFile(sandbox, "base_dock()");
  RunResult save = sandbox.run({"save", sandbox.path("saved.plist")});
  ASSERT_EQ(save.status, 0) << save.err;
  EXPECT_EQ(save.err, "");
  EXPECT_EQ(save.out, "");
  // rfind with a start of 0 can match at the very beginning only, so this asks whether the file
  // starts with the XML declaration.
  EXPECT_EQ(sandbox.readFile("saved.plist").rfind("<?xml", 0), 0u) << "not XML";
  // The Python check reports differences as text, and an empty string means that it passed. The
  // expected dictionary holds the two sections alone, so a setting such as tilesize that slipped
  // into the saved file would count as a difference.
  EXPECT_EQ(runDockCheck(sandbox, R"PY(
with open(HOME + '/saved.plist', 'rb') as f:
    saved = plistlib.load(f)
base = base_dock()
same(saved, {'persistent-apps': base['persistent-apps'], 'persistent-others': base['persistent-others']})
)PY"),
            "");

  // "-" stands for standard output. The bytes must be those of the file, so both destinations have
  // to share one form of output.
  RunResult toOutput = sandbox.run({"save", "-"});
  EXPECT_EQ(toOutput.status, 0) << toOutput.err;
  EXPECT_EQ(toOutput.out, sandbox.readFile("saved.plist"));

  // Reinstalled: the Dock lost its tiles and changed a setting meanwhile.
  writeDockFile(sandbox, "dict(base_dock(), **{'persistent-apps': [], 'tilesize': F32(64.0)})");
  // The Dock now has no applications and a tilesize of 64.0, while the saved file holds both
  // sections of base_dock() and no settings.
  RunResult restore = sandbox.run({"restore", "-no-kill", sandbox.path("saved.plist")});
  ASSERT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(restore.err, "");
  EXPECT_EQ(restore.out, "");
  // The applications are back and tilesize is still 64.0, not the value of base_dock(): a restore
  // replaces sections and leaves the other keys alone.
  EXPECT_EQ(runDockCheck(sandbox, "same(load(), dict(base_dock(), tilesize=F32(64.0)))"), "");

  // Restoring what is there writes nothing, and needs no Dock.
  const std::string before = sandbox.readFile(kDockFile);
  RunResult again = sandbox.run({"restore", sandbox.path("saved.plist")});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(sandbox.readFile(kDockFile), before);
}

// Each destination fails for a different reason given by the system. The save must name the path
// and that reason, exit with 1, print nothing on standard output and leave an older save as it
// was.
TEST(SaveEndToEnd, AFailedSaveSaysWhyAndLeavesFilesWhole) {
  Sandbox sandbox;
  writeDockFile(sandbox, kSmallDock);
  sandbox.makeDirectories("Folder");
  sandbox.makeDirectories("ReadOnly");
  sandbox.writeFile("ReadOnly/saved.plist", "an older save");
  sandbox.handOver();
  // Mode 0555 has no write bits, so an ordinary user can make, rename or remove no entry in this
  // folder. It is set last, after the older save has been put there.
  fs::permissions(sandbox.path("ReadOnly"), fs::perms(0555));

  // The sandbox's path is known only at run time, so the table says "HOME" and inHome fills it in
  // for both the argument and the message. "/dev/full" contains no "HOME" and passes through
  // unchanged.
  static const struct {
    const char* name;
    const char* file;  // "HOME" is the sandbox
    const char* err;
  } cases[] = {
      {"a folder", "HOME/Folder", "ravlin: save: HOME/Folder: Is a directory\n"},
      {"a read-only place", "HOME/ReadOnly/saved.plist",
       "ravlin: save: HOME/ReadOnly/saved.plist: Permission denied\n"},
      {"a full device", "/dev/full", "ravlin: save: /dev/full: No space left on device\n"},
      {"a folder that is not there", "HOME/Gone/saved.plist",
       "ravlin: save: HOME/Gone/saved.plist: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = sandbox.run({"save", inHome(sandbox, c.file)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, inHome(sandbox, c.err));
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(sandbox.readFile("ReadOnly/saved.plist"), "an older save");
  // Gives the write bits back; without them an ordinary user could not remove what the folder
  // holds.
  fs::permissions(sandbox.path("ReadOnly"), fs::perms(0755));
}

// A Dock with nothing to save is an error, not an empty saved file, and a Dock file that cannot be
// parsed gets a message of its own.
TEST(SaveEndToEnd, RefusesADockWithoutTilesAndAnUnreadableOne) {
  static const struct {
    const char* name;
    // Three forms: nullptr writes a valid Dock that has settings but no section, "" writes no Dock
    // file at all, and other text becomes the file's raw bytes.
    const char* dock;  // the bytes of the Dock file
    const char* err;
  } cases[] = {
      {"no section", nullptr, "ravlin: save: the Dock preferences hold no tiles\n"},
      {"no Dock file", "", "ravlin: save: the Dock preferences hold no tiles\n"},
      {"a corrupt Dock file", "bplist00 not really", "ravlin: save: unable to read the Dock preferences\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh sandbox for each case, so that neither a Dock file nor a saved file of an earlier
    // case can be mistaken for this one's.
    Sandbox sandbox;
    if (c.dock == nullptr) {
      writeDockFile(sandbox, "{'version': 1, 'tilesize': 36}");
    } else if (*c.dock != '\0') {
      sandbox.makeDirectories("Library/Preferences");
      sandbox.writeFile(kDockFile, c.dock);
    }
    RunResult r = sandbox.run({"save", sandbox.path("saved.plist")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(sandbox.path("saved.plist"))) << "something was written";
  }
}

// The same values with every data value's bytes inverted: written, a file of
// the same size and layout, whose bookmarks all differ.
plist::Value withDataInverted(const plist::Value& value) {
  // Each as...() call gives null unless the value is of that kind, so a value takes the first
  // branch that fits. Arrays and dictionaries are rebuilt through recursion, and whatever is left,
  // such as strings and numbers, is returned as it is.
  if (const plist::Data* data = value.asData()) {
    std::vector<std::uint8_t> bytes = data->bytes();
    // The operator works on an int, so the cast cuts the result back to 8 bits: 0x0F becomes 0xF0.
    // No byte equals its own inverse, so data that is not empty always changes, while its length
    // stays the same.
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(~b);
    return plist::Value(plist::Data(std::move(bytes)));
  }
  if (const plist::Array* array = value.asArray()) {
    plist::Array inverted;
    for (const plist::Value& element : *array) inverted.push_back(withDataInverted(element));
    return plist::Value(std::move(inverted));
  }
  if (const plist::Dictionary* dictionary = value.asDictionary()) {
    plist::Dictionary inverted;
    // Members are appended in the order in which they are read, which keeps the key order and with
    // it the layout of the written file.
    for (const auto& [key, member] : *dictionary) inverted.append(key, withDataInverted(member));
    return plist::Value(std::move(inverted));
  }
  return value;
}

// Another program rewrites the Dock file in place, over and over: as cp onto
// an existing file does (truncated, then written a piece at a time), or
// without truncating it. A save may fail then, but one that succeeds holds
// one Dock or the other, never pieces of both.
TEST(SaveEndToEnd, AFileRewrittenInPlaceNeverMixesTwoDocks) {
  // Two Docks alike in everything but the bytes of their data values, so that pieces of both could
  // fit together into a file that still parses. A mix of that kind is not caught by the parser and
  // has to be found by comparing the output.
  const plist::Value dock = sampleDock(2000);
  const std::string docks[] = {plist::writeBinary(dock).value(),
                               plist::writeBinary(withDataInverted(dock)).value()};
  // Without truncation the rewriter only overwrites bytes, so a shorter Dock would leave the tail
  // of the longer one behind it and the file would never hold just that Dock.
  ASSERT_EQ(docks[0].size(), docks[1].size());
  static const struct {
    const char* name;
    // Added to O_WRONLY when the file is opened. With O_TRUNC a reader may find the file empty or
    // short; with 0 it finds the full length, new bytes in front and old ones behind.
    int flags;
  } cases[] = {{"truncated, then written", O_TRUNC}, {"written over", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    std::string saved[2];
    // Saves each Dock while nobody is writing. These two outputs are the only ones that a
    // successful save may give later.
    for (int i = 0; i < 2; ++i) {
      sandbox.makeDirectories("Library/Preferences");
      sandbox.writeFile(kDockFile, docks[i]);
      RunResult r = sandbox.run({"save", "-"});
      ASSERT_EQ(r.status, 0) << r.err;
      saved[i] = r.out;
    }
    // Were the two outputs equal, the comparison below could not tell one Dock from the other and
    // the test would prove nothing.
    ASSERT_NE(saved[0], saved[1]);

    // The one variable that both threads change or watch while the other runs, hence atomic. The
    // thread holds references to locals of this block, so it must be joined before they go.
    // Between here and the join there is no ASSERT: its early return would destroy a joinable
    // thread, which ends the process.
    std::atomic<bool> stop{false};
    std::thread rewriter([&] {
      const std::string path = sandbox.path(kDockFile);
      for (int n = 0; !stop; ++n) {
        // The file holds docks[1] after the loop above, so the rewriter starts with docks[0] and
        // every full round changes the contents.
        const std::string& bytes = docks[n % 2];
        const int fd = ::open(path.c_str(), O_WRONLY | c.flags);
        if (fd < 0) return;
        // Written in pieces of at most 65536 bytes, so a file of 150000 bytes takes writes of
        // 65536, 65536 and 18928. Between two of them the file on disk is part one Dock and part
        // the other, or cut short. A short write is continued from where it ended.
        for (std::size_t at = 0; at < bytes.size();) {
          const ssize_t put = ::write(fd, bytes.data() + at, std::min<std::size_t>(65536, bytes.size() - at));
          if (put <= 0) break;
          at += static_cast<std::size_t>(put);
        }
        ::close(fd);
        // Apart, as two runs of cp are.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    int succeeded = 0;
    int mixed = 0;
    int runs = 0;
    // The steady clock is not moved by changes of the system time, so each case runs for about 1.2
    // seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < end) {
      RunResult r = sandbox.run({"save", "-"});
      ++runs;
      // A save that met a half-written file may give up. Only those that claim success are held to
      // the rule.
      if (r.status != 0) continue;
      ++succeeded;
      if (r.out != saved[0] && r.out != saved[1]) ++mixed;
    }
    // The flag has to be set before the join, or the join would wait for a loop that has no reason
    // to end.
    stop = true;
    rewriter.join();
    EXPECT_EQ(mixed, 0) << "of " << succeeded << " successful saves in " << runs;
    // If every save failed, none would be mixed either, so at least one has to succeed for the
    // check above to mean something.
    EXPECT_GT(succeeded, 0) << "of " << runs;
  }
}

// Every file here is unfit in its own way, and the Dock file must keep its exact bytes after each
// refusal.
TEST(RestoreEndToEnd, RefusesWhatIsNoSavedLayoutBeforeTouchingAnything) {
  Sandbox sandbox;
  writeDockFile(sandbox, kSmallDock);
  // The Python code only prepares files here; an empty result says that it ran through.
  // mixed.plist has a sound first section and a bad second one, so it must be refused whole and
  // not restored by half. link.plist leads to a folder, and the error shows that the link is
  // followed.
  ASSERT_EQ(runDockCheck(sandbox, R"PY(
def save(name, value):
    with open(HOME + '/' + name, 'wb') as f:
        plistlib.dump(value, f)
save('strings.plist', {'persistent-apps': ['/Applications/Mail.app']})
save('mixed.plist', {'persistent-apps': [spacer()], 'persistent-others': [spacer(), 3]})
save('array.plist', [spacer()])
save('neither.plist', {'apps': [spacer()]})
os.makedirs(HOME + '/Folder')
os.symlink(HOME + '/Folder', HOME + '/link.plist')
)PY"),
            "");
  sandbox.writeFile("layout.json", "{\"apps\": []}");
  // Read after all the preparation, so that the comparisons below see only what restore does.
  const std::string before = sandbox.readFile(kDockFile);

  static const struct {
    const char* name;
    const char* file;
    const char* err;
  } cases[] = {
      {"arrays of strings", "strings.plist",
       "ravlin: restore: HOME/strings.plist: not a saved Dock layout\n"},
      {"an array holding a number", "mixed.plist",
       "ravlin: restore: HOME/mixed.plist: not a saved Dock layout\n"},
      {"a top level that is an array", "array.plist",
       "ravlin: restore: HOME/array.plist: not a saved Dock layout\n"},
      {"neither section", "neither.plist", "ravlin: restore: HOME/neither.plist: not a saved Dock layout\n"},
      {"JSON", "layout.json", "ravlin: restore: HOME/layout.json: not a saved Dock layout\n"},
      {"a symbolic link to a folder", "link.plist", "ravlin: restore: HOME/link.plist: Is a directory\n"},
      {"no file", "gone.plist", "ravlin: restore: HOME/gone.plist: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = sandbox.run({"restore", "-no-kill", sandbox.path(c.file)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, inHome(sandbox, c.err));
    EXPECT_EQ(sandbox.readFile(kDockFile), before);
  }
}

// The input is a complete Dock file in binary form, not the two sections that save writes. It is
// first tried with -dry-run and then restored.
TEST(RestoreEndToEnd, ReadsAWholeDockFileFromStandardInputAndShowsADryRun) {
  Sandbox sandbox;
  writeDockFile(sandbox, kSmallDock);
  // The slice [2:] drops Editor and the spacer and leaves Mail. The tilesize of 99 is a decoy: it
  // must not reach the Dock.
  ASSERT_EQ(runDockCheck(sandbox, R"PY(
dock = load()
dock['persistent-apps'] = dock['persistent-apps'][2:]
dock['tilesize'] = 99
with open(HOME + '/copy.plist', 'wb') as f:
    plistlib.dump(dock, f, fmt=plistlib.FMT_BINARY)
)PY"),
            "");
  const std::string before = sandbox.readFile(kDockFile);

  RunResult dry = runWithInput(sandbox, {"restore", "-dry-run", "-"}, "copy.plist");
  EXPECT_EQ(dry.status, 0) << dry.err;
  // Kept tiles come with their new position and removed ones, marked "-", with their old one: Mail
  // moves from 3 to 1, while Editor and the spacer were 1 and 2. The other section does not change
  // and so is not printed.
  EXPECT_EQ(dry.out, inHome(sandbox,
                            "  apps\t1\tfile\tMail\tHOME/Applications/Mail.app\n"
                            "- apps\t1\tfile\tEditor\tHOME/Applications/Editor.app\n"
                            "- apps\t2\tspacer\t\t\n"));
  EXPECT_EQ(sandbox.readFile(kDockFile), before);

  RunResult r = runWithInput(sandbox, {"restore", "-no-kill", "-"}, "copy.plist");
  EXPECT_EQ(r.status, 0) << r.err;
  // The expected Dock is built from the original text with the same slice, so its tilesize is
  // still 48.0 and not the 99 of the input.
  EXPECT_EQ(runDockCheck(sandbox, std::string("expected = ") + kSmallDock + R"PY(
expected['persistent-apps'] = expected['persistent-apps'][2:]
same(load(), expected)
)PY"),
            "")
      << "only the sections come from the file";
}

// A saved file whose dictionaries hold their keys in another order (Python's
// plistlib sorts them) holds the same tiles: restoring it changes nothing.
TEST(RestoreEndToEnd, TilesWithTheirKeysInAnotherOrderAreTheSameTiles) {
  Sandbox sandbox;
  // The Dock file gets the keys of each dictionary in reverse, at every depth, and saved.plist
  // gets them sorted by plistlib. The order of the tiles in the arrays stays the same in both.
  ASSERT_EQ(runDockCheck(sandbox, R"PY(
def reordered(v):
    if isinstance(v, dict):
        return {k: reordered(v[k]) for k in reversed(list(v))}
    if isinstance(v, list):
        return [reordered(x) for x in v]
    return v
dock = reordered(base_dock())
write_plist(DOCK_FILE, dock)
with open(HOME + '/saved.plist', 'wb') as f:
    plistlib.dump({'persistent-apps': dock['persistent-apps'], 'persistent-others': dock['persistent-others']}, f)
)PY"),
            "");
  const std::string before = sandbox.readFile(kDockFile);
  RunResult dry = sandbox.run({"restore", "-dry-run", sandbox.path("saved.plist")});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.err, "");
  // A section without changes prints no lines at all, not even for the tiles it keeps.
  EXPECT_EQ(dry.out, "");
  // Without -no-kill: a restore that changes nothing needs no Dock.
  RunResult r = sandbox.run({"restore", sandbox.path("saved.plist")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(sandbox.readFile(kDockFile), before);
}

// A tile holding a 32-bit real is the same tile as its save read back,
// where the text form keeps no width: restoring the save changes nothing,
// and the width stays as the Dock stored it.
TEST(RestoreEndToEnd, ATileWithA32BitRealEqualsItsOwnSave) {
  Sandbox sandbox;
  writeDockFile(sandbox,
                "dict(base_dock(), **{'persistent-apps': [dict(app('Mail', HOME + '/Applications/Mail.app'),"
                " **{'size': F32(64.0)}), dict(spacer(), **{'size': F32(0.1)})]})");
  const std::string before = sandbox.readFile(kDockFile);
  RunResult save = sandbox.run({"save", sandbox.path("saved.plist")});
  ASSERT_EQ(save.status, 0) << save.err;
  RunResult check = sandbox.run({"restore", "-check", sandbox.path("saved.plist")});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.err, "");
  RunResult dry = sandbox.run({"restore", "-dry-run", sandbox.path("saved.plist")});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(dry.out, "");
  RunResult restore = sandbox.run({"restore", "-no-kill", sandbox.path("saved.plist")});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(restore.err, "");
  EXPECT_TRUE(sandbox.readFile(kDockFile) == before) << "restore rewrote the file";

  // With a tile lost meanwhile, restore writes the tiles back: the one still
  // stored as the Dock stored it (its real still 32 bits), the lost one as
  // the save holds it (which keeps no width).
  writeDockFile(sandbox, "dict(base_dock(), **{'persistent-apps': [dict(spacer(), **{'size': F32(0.1)})]})");
  RunResult back = sandbox.run({"restore", "-no-kill", sandbox.path("saved.plist")});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(runDockCheck(sandbox,
                         "same(load()['persistent-apps'], [dict(app('Mail', HOME + "
                         "'/Applications/Mail.app'), **{'size': 64.0}), dict(spacer(), **{'size': "
                         "F32(struct.unpack('>f', struct.pack('>f', 0.1))[0])})])"),
            "");
}

TEST(ApplyEndToEnd, RefusesBadLayoutsWithOneLineAndTheDockFileUntouched) {
  Sandbox sandbox;
  writeDockFile(sandbox, kSmallDock);
  const std::string before = sandbox.readFile(kDockFile);
  std::string deep(100000, '[');
  deep += std::string(100000, ']');

  static const struct {
    const char* name;
    std::string layout;
    const char* err;  // after "ravlin: apply: HOME/layout: "
  } cases[] = {
      {"empty", "", "the file is empty"},
      {"binary garbage", std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00", 10),
       "line 1, column 1: syntax error while parsing value - invalid literal; last read: '\\x7f'"},
      {"100,000 levels deep", deep, "line 1, column 33: nested too deeply"},
      {"50 MB long", "[\"" + std::string(50 << 20, ' ') + "\"]", "larger than a layout can be (1 MiB)"},
      {"a number out of range", "{\"settings\": {\"tilesize\": 1e400}}",
       "line 1, column 31: number out of range: 1e400"},
      {"an integer beyond 64 bits", "{\"settings\": {\"tilesize\": -99999999999999999999}}",
       "line 1, column 47: integer beyond 64 bits: -99999999999999999999"},
      {"a NUL byte in a path", "{\"apps\": [\"/Applications/Mail.app\\u0000\"]}",
       "apps entry 1: the path holds a NUL byte"},
      {"a relative path", "{\"apps\": [\"Applications/Mail.app\"]}",
       "apps entry 1: \"Applications/Mail.app\": a path must be absolute or begin with ~/"},
      {"another user's home", "{\"others\": [\"~root/Downloads\"]}",
       "others entry 1: \"~root/Downloads\": only ~/ is taken, for the home folder; ~user/ is not"},
      {"a path twice", "{\"others\": [\"HOME/Downloads\", \"~/Downloads/\"]}",
       "others entry 2: \"HOME/Downloads/\" is already entry 1"},
      {"an unknown key", "{\"apps\": [], \"setting\": {}}", "unknown key \"setting\""},
      {"a byte that is not UTF-8, echoed", "\xcc",
       "line 1, column 1: syntax error while parsing value - invalid literal; last read: '\xEF\xBF\xBD'"},
      {"near misses of known settings", "{\"settings\": {\"autohid\": true, \"tilesise\": 40}}",
       "settings \"autohid\": not a known setting; did you mean \"autohide\"?"},
      {"a kind other than the stored one", "{\"settings\": {\"version\": \"2\"}}",
       "settings \"version\": must be a number, as the stored value is"},
      {"a binary property list that is cut", "bplist00\x00\x01",
       "not a readable property list "
       "(binary property list: file too short)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sandbox.writeFile("layout", inHome(sandbox, c.layout));
    RunResult r = sandbox.run({"apply", sandbox.path("layout")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, inHome(sandbox, std::string("ravlin: apply: HOME/layout: ") + c.err + "\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sandbox.readFile(kDockFile), before);
  }
}

// A layout that keeps one tile, makes two new ones and drops the rest. The kept tile must stay as
// it was stored, and keys outside the sections must not change.
TEST(ApplyEndToEnd, MakesNewTilesAsAddDoesAndKeepsEverythingElse) {
  Sandbox sandbox;
  writeDockFile(sandbox, kSmallDock);
  ASSERT_EQ(runDockCheck(sandbox, R"PY(
write_plist(HOME + '/Applications/Tool.app/Contents/Info.plist',
            {'CFBundleIdentifier': 'com.example.tool', 'NSDockTilePlugIn': 'Tool.docktileplugin'})
os.makedirs(HOME + '/Projects')
)PY"),
            "");
  // Editor is in the Dock already, Tool and Projects are new. Gone.app does not exist, but being
  // optional it is passed over without an error. The spacer, Mail and Downloads are not listed and
  // so go.
  sandbox.writeFile("layout.json", R"({
    "apps": ["~/Applications/Editor.app", "~/Applications/Tool.app",
             {"path": "~/Applications/Gone.app", "optional": true}],
    "others": ["~/Projects"]
  })");
  RunResult r = sandbox.run({"apply", "-no-kill", sandbox.path("layout.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  // The kept tile is compared with the original and the new ones are checked by their properties.
  // The loaded sections are then put into the expected Dock, so that the last comparison is about
  // everything else: version, tilesize and the date.
  EXPECT_EQ(runDockCheck(sandbox, std::string("expected = ") + kSmallDock + R"PY(
dock = load()
apps, others = dock['persistent-apps'], dock['persistent-others']
expect(len(apps) == 2 and len(others) == 1, 'sections %r %r' % (summary(apps), summary(others)))
same(apps[0], expected['persistent-apps'][0], 'the kept tile')
check_new_tile(apps[1], HOME + '/Applications/Tool.app', 'file-tile', True, bundle_id='com.example.tool',
               dock_extra=True)
check_new_tile(others[0], HOME + '/Projects', 'directory-tile', False)
expected['persistent-apps'], expected['persistent-others'] = apps, others
same(dock, expected)
)PY"),
            "");

  // A second run finds every tile it wants: nothing changes, nothing is written.
  const std::string after = sandbox.readFile(kDockFile);
  // Takes the layout from standard input this time, and goes without -no-kill since an apply that
  // changes nothing needs no Dock.
  RunResult again = runWithInput(sandbox, {"apply", "-"}, "layout.json");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(sandbox.readFile(kDockFile), after);
}

// null takes a stored setting away, and a second apply finds nothing to do.
TEST(ApplyEndToEnd, NullRemovesAStoredSetting) {
  Sandbox sandbox;
  writeDockFile(sandbox, kSmallDock);
  sandbox.writeFile("layout.json", R"({"settings": {"tilesize": null, "largesize": null}})");
  RunResult dry = sandbox.run({"apply", "-dry-run", sandbox.path("layout.json")});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "- settings\ttilesize\t48.0\n");
  RunResult applied = sandbox.run({"apply", "-no-kill", sandbox.path("layout.json")});
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(
      runDockCheck(sandbox,
                   "d = load()\n"
                   "expect('tilesize' not in d and 'largesize' not in d, 'settings left: %r' % sorted(d))\n"
                   "same(d['version'], 1, 'version')\n"),
      "");
  RunResult again = sandbox.run({"apply", "-check", sandbox.path("layout.json")});
  EXPECT_EQ(again.status, 0) << again.err;
}

// Shows how tiles and settings are printed together, and that a dry run fails just as the real run
// would.
TEST(ApplyEndToEnd, ADryRunShowsTilesAndSettingsAndWritesNothing) {
  Sandbox sandbox;
  writeDockFile(sandbox, kSmallDock);
  const std::string before = sandbox.readFile(kDockFile);
  // The stored version is the integer 1, and 1.0 counts as the same value, so it gives no line
  // below. There is no "others" key, and that section is left alone.
  sandbox.writeFile("layout.json", R"({
    "apps": ["~/Applications/Mail.app", "~/Applications/Editor.app"],
    "settings": {"tilesize": 64, "autohide": true, "version": 1.0}
  })");
  RunResult r = sandbox.run({"apply", "-dry-run", sandbox.path("layout.json")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Mail and Editor only trade places, so both are shown as kept, at their new positions; the
  // spacer is shown at its old one. A changed setting gives a "+" line and a "-" line, a new one
  // such as autohide only "+". The 64 is printed as 64.0, a real like the 48.0 it replaces.
  EXPECT_EQ(r.out, inHome(sandbox,
                          "  apps\t1\tfile\tMail\tHOME/Applications/Mail.app\n"
                          "  apps\t2\tfile\tEditor\tHOME/Applications/Editor.app\n"
                          "- apps\t2\tspacer\t\t\n"
                          "+ settings\ttilesize\t64.0\n"
                          "+ settings\tautohide\ttrue\n"
                          "- settings\ttilesize\t48.0\n"));
  EXPECT_EQ(sandbox.readFile(kDockFile), before);

  // What an edit would print, a dry run prints, with the same status.
  sandbox.writeFile("layout.json", R"({"apps": ["~/Applications/Gone.app"]})");
  // The entry is not marked optional, so the missing application is an error here, unlike in the
  // test above.
  RunResult gone = sandbox.run({"apply", "-dry-run", sandbox.path("layout.json")});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err,
            inHome(sandbox, "ravlin: apply: HOME/Applications/Gone.app: No such file or directory\n"));
  EXPECT_EQ(gone.out, "");
  EXPECT_EQ(sandbox.readFile(kDockFile), before);
}

}  // namespace
}  // namespace ravlin::testing
