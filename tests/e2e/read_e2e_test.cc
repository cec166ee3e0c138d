#include "tests/support/dock_files.h"
#include "tests/support/e2e.h"
#include "tests/support/usage_texts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ravlin::testing {
namespace {

const char* const kDockFile = "Library/Preferences/com.apple.dock.plist";

// base_dock() and what it lacks of a real Dock's kinds: a flexible spacer,
// a url tile (with a tab in its label) and a tile of a kind ravlin does not
// know.
const char* const kFullDock = R"PY(
d = base_dock()
d['persistent-apps'].append({'tile-data': {'file-label': ''}, 'tile-type': 'flex-spacer-tile'})
d['persistent-others'].insert(5, {'GUID': 9, 'tile-data': {'label': 'Intranet\t(work)', 'url': {
    '_CFURLString': 'https://intranet.example/a?b=1#c', '_CFURLStringType': 15}}, 'tile-type': 'url-tile'})
d['persistent-others'].append({'GUID': 10, 'tile-data': {'file-label': 'Widget'}, 'tile-type': 'widget'})
write_plist(DOCK_FILE, d)
)PY";

// "~" stands for HOME.
const char* const kFullDockLines[] = {
    "apps\t1\tfile\tEditor\t~/Applications/Editor.app",
    "apps\t2\tspacer\t\t",
    "apps\t3\tfile\tテキストエディット\t~/Applications/テキストエディット.app",
    "apps\t4\tfile\tCafé\t~/Applications/Café.app",
    "apps\t5\tfile\tMail\t~/Applications/Mail.app",
    "apps\t6\tsmall-spacer\t\t",
    "apps\t7\tfile\tPro\u00ADgram\t~/Applications/Program.app",
    "apps\t8\tfile\tTerminal\t~/Applications/Utilities/Terminal.app",
    "apps\t9\tflex-spacer\t\t",
    "others\t1\tdirectory\tDownloads\t~/Downloads",
    "others\t2\tdirectory\tEditor\t~/Documents/Editor",
    "others\t3\tfile\tRésumé\t~/Documents/Résumé.pdf",
    "others\t4\tdirectory\tДанные\t/Volumes/Данные",
    "others\t5\tspacer\t\t",
    "others\t6\turl\tIntranet\\t(work)\thttps://intranet.example/a?b=1#c",
    "others\t7\tfile\teditor\t~/Documents/editor.txt",
    "others\t8\trecents\t\t",
    "others\t9\tfile\tΕλληνικά\t~/Έγγραφα/Ελληνικά.txt",
    "others\t10\twidget\tWidget\t",
};

// The same Dock as list -json must give it, read back by Python's json
// from the file out.json in HOME.
const char* const kFullDockJsonCheck = R"PY(
import json
A = HOME + '/Applications'
D = HOME + '/Documents'
def t(section, position, kind, label, path=None, link=None, bundle_id=None):
    return {'section': section, 'position': position, 'type': kind, 'label': label, 'path': path,
            'url': link, 'bundle_identifier': bundle_id}
expected = [
    t('apps', 1, 'file-tile', 'Editor', A + '/Editor.app', url(A + '/Editor.app', True), 'com.example.editor'),
    t('apps', 2, 'spacer-tile', ''),
    t('apps', 3, 'file-tile', 'テキストエディット', A + '/テキストエディット.app',
      url(A + '/テキストエディット.app', True), 'com.example.textedit'),
    t('apps', 4, 'file-tile', 'Café', A + '/Café.app', url(A + '/Café.app', True, host='localhost'),
      'com.example.cafe'),
    t('apps', 5, 'file-tile', 'Mail', A + '/Mail.app', url(A + '/Mail.app', True)),
    t('apps', 6, 'small-spacer-tile', ''),
    t('apps', 7, 'file-tile', 'Pro\u00adgram', A + '/Program.app', url(A + '/Program.app', True),
      'com.example.program'),
    t('apps', 8, 'file-tile', 'Terminal', A + '/Utilities/Terminal.app'),
    t('apps', 9, 'flex-spacer-tile', ''),
    t('others', 1, 'directory-tile', 'Downloads', HOME + '/Downloads', url(HOME + '/Downloads', True)),
    t('others', 2, 'directory-tile', 'Editor', D + '/Editor', url(D + '/Editor', True), 'com.example.editor'),
    t('others', 3, 'file-tile', 'Résumé', D + '/Résumé.pdf', url(D + '/Résumé.pdf')),
    t('others', 4, 'directory-tile', 'Данные', '/Volumes/Данные', url('/Volumes/Данные', True)),
    t('others', 5, 'spacer-tile', ''),
    t('others', 6, 'url-tile', 'Intranet\t(work)', None, 'https://intranet.example/a?b=1#c'),
    t('others', 7, 'file-tile', 'editor', D + '/editor.txt', url(D + '/editor.txt')),
    t('others', 8, 'recents-tile', None),
    t('others', 9, 'file-tile', 'Ελληνικά', HOME + '/Έγγραφα/Ελληνικά.txt', url(HOME + '/Έγγραφα/Ελληνικά.txt')),
    t('others', 10, 'widget', 'Widget'),
]
with open(HOME + '/out.json', 'rb') as f:
    same(json.loads(f.read().decode('utf-8')), expected, 'json')
)PY";

std::string withHome(std::string text, const std::string& home) {
  // The search goes on behind the inserted home, so a "~" within the home's own path is not
  // expanded a second time.
  for (std::size_t at = text.find('~'); at != std::string::npos; at = text.find('~', at + home.size())) {
    text.replace(at, 1, home);
  }
  return text;
}

// The same Dock is listed as lines and as JSON, and each form is compared in full with its own
// table, so a tile too many, too few or out of order is noticed.
TEST(ReadEndToEnd, ListShowsARealLookingDock) {
  Sandbox sandbox;
  // Here the check script is used to write the Dock file; an empty result means that it succeeded.
  ASSERT_EQ(runDockCheck(sandbox, kFullDock), "");
  const std::string before = sandbox.readFile(kDockFile);

  std::string expected;
  // Positions start at 1 in each section, so the url tile inserted at index 5 is others 6. The tab
  // in its label is printed as a backslash and a "t", because a real tab would split the field;
  // the JSON table expects the real one.
  for (const char* line : kFullDockLines) expected += withHome(line, sandbox.home()) + "\n";
  RunResult lines = sandbox.run({"list"});
  EXPECT_EQ(lines.status, 0);
  EXPECT_EQ(lines.err, "");
  EXPECT_EQ(lines.out, expected);

  RunResult json = sandbox.run({"list", "-json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  // Lets Python's json module parse the output, so the test depends on the values and not on
  // spacing or on how characters are escaped.
  sandbox.writeFile("out.json", json.out);
  EXPECT_EQ(runDockCheck(sandbox, kFullDockJsonCheck), "");

  EXPECT_EQ(sandbox.readFile(kDockFile), before);
}

// Changes the letters a to z only. The bytes of a UTF-8 sequence lie outside that range, so a home
// with other letters in its path remains valid text.
std::string upperASCII(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// The cases of remove's end-to-end test, on its fixture: find shows the
// tiles that remove removes there, as list shows them.
TEST(ReadEndToEnd, FindSelectsWhatRemoveRemoves) {
  using Found = std::set<std::pair<std::string, int>>;
  // Each case names the tiles it expects by section and position in base_dock(), without the extra
  // tiles of kFullDock. That is why the Greek document is others 8 here and others 9 in the table
  // above.
  const struct {
    const char* name;
    std::vector<std::string> args;  // after "find"; a leading "~" is HOME in upper case
    // 0 when at least one tile is found, 1 when none is, 2 when the arguments are refused.
    int status;
    Found found;
    // Empty unless a case says otherwise, so only the refused ones have to spell out a message.
    const char* err = "";
  } cases[] = {
      {"path in another letter case, one trailing slash bridged",
       {"~/APPLICATIONS/editor.APP/"},
       0,
       {{"apps", 1}}},
      {"path of a folder tile", {"~/Downloads"}, 0, {{"others", 1}}},
      {"path stored plain", {"~/Applications/Utilities/Terminal.app"}, 0, {{"apps", 8}}},
      {"path with non-ASCII letters", {"~/Applications/テキストエディット.app"}, 0, {{"apps", 3}}},
      {"path stored with a localhost URL", {"~/Applications/CAFÉ.app"}, 0, {{"apps", 4}}},
      {"label, case-sensitive, in both sections", {"Editor"}, 0, {{"apps", 1}, {"others", 2}}},
      {"label in Greek", {"Ελληνικά"}, 0, {{"others", 8}}},
      {"label with a soft hyphen", {"Pro\u00ADgram"}, 0, {{"apps", 7}}},
      {"the tile's own bundle identifier, applications only",
       {"-bundle-identifier", "com.example.editor"},
       0,
       {{"apps", 1}}},
      {"bundle identifier of the bundle at the tile's path",
       {"-bundle-identifier", "com.example.mail"},
       0,
       {{"apps", 5}}},
      {"regex on labels", {"-regex", "^Caf"}, 0, {{"apps", 4}}},
      {"regex on paths", {"-regex", "/Documents/"}, 0, {{"others", 2}, {"others", 3}, {"others", 6}}},
      {"regex on bundle identifiers",
       {"-bundle-identifier", "-regex", "^com\\.example\\.(editor|mail)$"},
       0,
       {{"apps", 1}, {"apps", 5}}},
      {"regex matching every label",
       {"-regex", "."},
       0,
       {{"apps", 1},
        {"apps", 3},
        {"apps", 4},
        {"apps", 5},
        {"apps", 7},
        {"apps", 8},
        {"others", 1},
        {"others", 2},
        {"others", 3},
        {"others", 4},
        {"others", 6},
        {"others", 8}}},
      {"no-duplicate is ignored", {"-no-duplicate", "Mail"}, 0, {{"apps", 5}}},
      {"nothing matches", {"Nothing"}, 1, {}},
      {"an empty argument", {""}, 1, {}},
      {"regex that does not compile", {"-regex", "("}, 2, {}, "ravlin: find: invalid regular expression\n"},
      {"no argument", {"-regex"}, 2, {}, "ravlin: find: missing <path|name>\n"},
  };
  // One sandbox serves all cases, as find must not write; the comparison at the end of the test
  // covers all the runs together.
  Sandbox sandbox;
  writeDockFile(sandbox, "base_dock()");
  // The Mail tile carries no bundle identifier of its own, so the cases that look for
  // com.example.mail can succeed only by reading this bundle at the tile's path.
  writeBundle(sandbox, sandbox.path("Applications/Mail.app"), "{'CFBundleIdentifier': 'com.example.mail'}");
  const std::string before = sandbox.readFile(kDockFile);
  // The output of list is the source of the expected lines, so find is held to print a tile
  // exactly as list does, in the same order.
  RunResult list = sandbox.run({"list"});
  ASSERT_EQ(list.status, 0);
  RunResult listJson = sandbox.run({"list", "-json"});
  ASSERT_EQ(listJson.status, 0);
  sandbox.writeFile("list.json", listJson.out);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"find"};
    for (std::string arg : c.args) {
      // Turns "~/Downloads" into the home in upper case, say /TMP/X, followed by "/Downloads". A
      // tile is then found only if paths are compared without regard to letter case.
      if (arg.rfind("~/", 0) == 0) arg = upperASCII(sandbox.home()) + arg.substr(1);
      args.push_back(arg);
    }
    std::string expected;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
      // For "apps\t4\tfile..." the first tab is at 4, which gives "apps"; stoi reads the text
      // after it and stops at the next tab, which gives 4. The pair is then looked up among the
      // expected ones.
      const std::size_t tab = line.find('\t');
      if (c.found.count({line.substr(0, tab), std::stoi(line.substr(tab + 1))}) != 0) expected += line + "\n";
    }
    RunResult r = sandbox.run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, expected);

    // The option comes after the argument on purpose of the same command line: find has to accept
    // it there, with the same status and messages as before.
    args.push_back("-json");
    RunResult json = sandbox.run(args);
    EXPECT_EQ(json.status, c.status);
    EXPECT_EQ(json.err, c.err);
    // A refused command prints no JSON, not even an empty array. With status 1 the run goes on to
    // the check below, which wants an empty array.
    if (c.status == 2) {
      EXPECT_EQ(json.out, "");
      continue;
    }
    // Builds a Python set such as {('apps', 1), ('others', 2), }. With no tile expected it becomes
    // {}, an empty dictionary to Python, for which the "in" of the check works just as well.
    std::string wanted = "wanted = {";
    for (const auto& [section, position] : c.found)
      wanted += "('" + section + "', " + std::to_string(position) + "), ";
    wanted += "}\n";
    sandbox.writeFile("find.json", json.out);
    // Takes the expected objects from list -json, so that every field has to agree and not just
    // section and position.
    EXPECT_EQ(runDockCheck(sandbox, wanted + R"PY(
import json
listed = json.load(open(HOME + '/list.json', encoding='utf-8'))
found = json.load(open(HOME + '/find.json', encoding='utf-8'))
same(found, [t for t in listed if (t['section'], t['position']) in wanted], 'find -json')
)PY"),
              "");
  }
  EXPECT_EQ(sandbox.readFile(kDockFile), before);
}

// A Dock without a file or without sections is simply empty: list succeeds with no output and find
// finds nothing. A file that cannot be read or parsed, or whose top level is no dictionary, is an
// error for both.
TEST(ReadEndToEnd, AMissingFileIsAnEmptyDockAndABadOneIsRefused) {
  static const struct {
    const char* name;
    const char* contents;  // nullptr: no file; "" with unreadable: a file the user may not read
    bool unreadable;
    int listStatus;
    const char* listOut;
    const char* jsonOut;
    // 1 for an empty Dock, where the search ran and matched nothing, and 2 for a refused one, so a
    // script can tell the two apart.
    int findStatus;
  } cases[] = {
      {"no file", nullptr, false, 0, "", "[]\n", 1},
      {"a Dock with no sections",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
       "<key>tilesize</key><integer>48</integer></dict></plist>\n",
       false, 0, "", "[]\n", 1},
      {"not a property list", "bplist00 is not enough", false, 1, "", "", 2},
      {"a top level that is not a dictionary",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<plist version=\"1.0\"><array><dict/></array></plist>\n",
       false, 1, "", "", 2},
      {"a file the user may not read", "<plist version=\"1.0\"><dict/></plist>", true, 1, "", "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    if (c.contents != nullptr) sandbox.writeFile(kDockFile, c.contents);
    sandbox.handOver();
    // Mode 0 takes away every permission, the owner's too. It comes after the file has been
    // written and handed over.
    if (c.unreadable) ::chmod(sandbox.preferencesFile().c_str(), 0);
    // One flag chooses the message for both commands, since a Dock file that list refuses is
    // refused by find as well.
    const bool refused = c.listStatus != 0;
    RunResult list = sandbox.run({"list"});
    EXPECT_EQ(list.status, c.listStatus);
    EXPECT_EQ(list.out, c.listOut);
    EXPECT_EQ(list.err, refused ? "ravlin: list: unable to read the Dock preferences\n" : "");
    RunResult json = sandbox.run({"list", "-json"});
    EXPECT_EQ(json.status, c.listStatus);
    EXPECT_EQ(json.out, c.jsonOut);
    RunResult find = sandbox.run({"find", "Editor"});
    EXPECT_EQ(find.status, c.findStatus);
    EXPECT_EQ(find.out, "");
    EXPECT_EQ(find.err, refused ? "ravlin: find: unable to read the Dock preferences\n" : "");
    // The mode has to come back before the next line, which reads the file again.
    if (c.unreadable) ::chmod(sandbox.preferencesFile().c_str(), 0644);
    // A Dock file that was never there is expected to read as "", so a reader that wrote contents
    // of its own would be noticed.
    EXPECT_EQ(sandbox.readFile(kDockFile), c.contents == nullptr ? "" : c.contents);
  }
}

// An edit holding the lock for as long as it likes must not hold up a
// reader, nor may a reader leave a lock file behind.
TEST(ReadEndToEnd, ReadersNeitherTakeNorWaitForTheLock) {
  // First without a lock file, to see that list makes none, then with the lock held by the test
  // itself during every run.
  Sandbox sandbox;
  writeDockFile(sandbox, "base_dock()");
  const std::string lockFile = sandbox.preferencesFile() + ".lock";
  RunResult unlocked = sandbox.run({"list"});
  EXPECT_EQ(unlocked.status, 0);
  EXPECT_FALSE(std::filesystem::exists(lockFile));

  sandbox.writeFile("Library/Preferences/com.apple.dock.plist.lock", "");
  sandbox.handOver();
  // O_CLOEXEC keeps the descriptor out of the programs started below. An flock belongs to the open
  // file, so a child that inherited the descriptor would share the lock and not be shut out by it.
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Held until the descriptor is closed after the loop. A reader that opened the lock file itself
  // and asked for the lock would have to wait for this process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // The first element spells out its type so that the type of the whole list can be deduced; the
  // other two follow it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list"}, {"list", "-json"}, {"find", "-regex", "."}}) {
    SCOPED_TRACE(args[0] + " " + args.back());
    RunResult r = sandbox.run(args, RunOptions{{}, false, 10});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(r.out.empty());
  }
  ::close(fd);
}

// Runs the tool as the test user from Python, whose subprocess gives the
// child the default action for SIGPIPE again: once with standard output on
// /dev/full, once on a pipe closed after the first line. Prints each run's
// status and standard error.
const char* const kClosedOutput = R"PY(
import subprocess, sys
command = sys.argv[1:]
with open('/dev/full', 'wb') as full:
    r = subprocess.run(command, stdout=full, stderr=subprocess.PIPE, timeout=60)
print('full', r.returncode, r.stderr.decode('utf-8', 'replace'), end='')
p = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
first = p.stdout.readline()
p.stdout.close()
err = p.stderr.read()
p.wait(timeout=60)
print('pipe', p.returncode, err.decode('utf-8', 'replace'), end='')
print('first', first.split(b'\t')[0].strip().decode())
)PY";

// Output can fail in two ways, on a full device and on a pipe whose reader has gone. In both the
// tool has to say so and exit with its error status, even though part of the output was already
// read.
TEST(ReadEndToEnd, OutputThatCannotBeWrittenIsReported) {
  Sandbox sandbox;
  // Far more than a pipe holds, so that the write outlives its reader.
  ASSERT_EQ(runDockCheck(sandbox,
                         "d = base_dock()\n"
                         "d['persistent-apps'] = [app('App %d' % i, HOME + '/Applications/App%d.app' % i,"
                         " 'com.example.app%d' % i) for i in range(10000)]\n"
                         "write_plist(DOCK_FILE, d)"),
            "");
  static const struct {
    std::vector<std::string> args;
    int status;
    // The text before the first tab of the first line: the section in plain output, and the lone
    // "[" that opens the array in JSON.
    const char* first;
  } cases[] = {
      {{"list"}, 1, "apps"},
      {{"list", "-json"}, 1, "["},
      {{"find", "-regex", "App"}, 2, "apps"},
      {{"find", "-regex", "-json", "App"}, 2, "["},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size()));
    // Python puts what follows the script into sys.argv[1:], so the script gets ravlin's path and
    // arguments as one ready command.
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", kClosedOutput, ravlinBinary()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = sandbox.runAsUser(argv);
    // This is the status of the Python script. Those of the two ravlin runs are in its output.
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string message = "ravlin: " + c.args[0] + ": unable to write to standard output\n";
    const std::string status = std::to_string(c.status);
    // Each message ends its own line, which is why the script prints with end=''. A tool killed by
    // SIGPIPE would show the status -13 after "pipe" and no message, so this also proves that it
    // survives the signal and reports the failed write.
    EXPECT_EQ(r.out, "full " + status + " " + message + "pipe " + status + " " + message + "first " +
                         c.first + "\n");
  }
}

// Asking for the version or for help counts as success and needs no Dock file: none is written in
// this sandbox.
TEST(ReadEndToEnd, VersionOnStandardOutputAndHelpOnStandardError) {
  Sandbox sandbox;
  // The second case shows that "-ve" is enough for the version, and that it wins over a "-help"
  // behind it. The last one shows that help is given although find lacks its argument.
  static const struct {
    std::vector<std::string> args;
    const char* out;
    const char* err;
  } cases[] = {
      {{"-version"}, "ravlin " RAVLIN_VERSION "\n", ""},
      {{"list", "-ve", "-help"}, "ravlin " RAVLIN_VERSION "\n", ""},
      {{"list", "-help"}, "", kUsageListText},
      {{"find", "-json", "-help"}, "", kUsageFindText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    RunResult r = sandbox.run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// A label holding a lone UTF-16 surrogate (its three generalized bytes,
// ED B2 80, once read) is one U+FFFD in list, in find and in their JSON;
// a file URL with a port beside its host still names its path.
TEST(ReadEndToEnd, BadTextIsOneReplacementAndAPortLeavesThePath) {
  Sandbox sandbox;
  writeDockFile(sandbox,
                "{'persistent-apps': [app('A\\u24d0\\u24d1', HOME + '/Applications/A.app')],"
                " 'persistent-others': [{'tile-data': {'file-label': 'P', 'file-data': {"
                "'_CFURLString': 'file://localhost:80/Applications/P.app/', '_CFURLStringType': 15}},"
                " 'tile-type': 'file-tile'}]}");
  // The writer takes no lone surrogate: one is put in place of U+24D0.
  ASSERT_EQ(
      runDockCheck(
          sandbox,
          "data = open(DOCK_FILE, 'rb').read()\n"
          "expect(data.count(b'\\x24\\xd0\\x24\\xd1') == 1, 'marker not found once')\n"
          "open(DOCK_FILE, 'wb').write(data.replace(b'\\x24\\xd0\\x24\\xd1', b'\\xdc\\x80\\x24\\xd1'))\n"),
      "");
  const std::string label = "A\xEF\xBF\xBD\xE2\x93\x91";
  const std::string apps = "apps\t1\tfile\t" + label + "\t" + sandbox.home() + "/Applications/A.app\n";
  const std::string others = "others\t1\tfile\tP\t/Applications/P.app\n";

  RunResult list = sandbox.run({"list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, apps + others);
  RunResult found = sandbox.run({"find", sandbox.home() + "/Applications/A.app"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, apps);
  RunResult byPath = sandbox.run({"find", "/Applications/P.app"});
  EXPECT_EQ(byPath.status, 0) << byPath.err;
  EXPECT_EQ(byPath.out, others);

  RunResult json = sandbox.run({"list", "-json"});
  EXPECT_EQ(json.status, 0) << json.err;
  sandbox.writeFile("out.json", json.out);
  EXPECT_EQ(runDockCheck(sandbox,
                         "import json\n"
                         "tiles = json.load(open(HOME + '/out.json', encoding='utf-8'))\n"
                         "same(tiles[0]['label'], 'A\\ufffd\\u24d1', 'label')\n"
                         "same(tiles[1]['path'], '/Applications/P.app', 'path')\n"),
            "");
}

}  // namespace
}  // namespace ravlin::testing
