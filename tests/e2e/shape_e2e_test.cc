// The verbs that shape the Dock, run as the test user on a sandbox HOME; what
// they store is read back with plistlib.
#include "tests/support/dock_files.h"
#include "tests/support/e2e.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravlin::testing {
namespace {

const char* const kDockFile = "Library/Preferences/com.apple.dock.plist";

// Python: the items the cases use, and a comparison that holds kinds (an
// integer is not a boolean or a real) but not the order of keys, which a
// new tile does not fix.
const char* const kWorld = R"PY(
for name, identifier in (('Browser', 'com.example.browser'), ('Mail', 'com.example.mail'),
                         ('Calendar', 'com.example.calendar')):
    write_plist(HOME + '/Applications/%s.app/Contents/Info.plist' % name, {'CFBundleIdentifier': identifier})
for folder in ('Downloads', 'Projects', 'Documents'):
    os.makedirs(HOME + '/' + folder, exist_ok=True)
open(HOME + '/Documents/notes.txt', 'w').write('notes')

def exact(actual, expected, where='tile'):
    expect(type(actual) is type(expected),
           '%s: %r (%s), expected %r (%s)' % (where, actual, type(actual).__name__, expected, type(expected).__name__))
    if isinstance(expected, dict):
        expect(set(actual) == set(expected), '%s: keys %r, expected %r' % (where, sorted(actual), sorted(expected)))
        for key in expected:
            exact(actual[key], expected[key], '%s[%r]' % (where, key))
    else:
        expect(actual == expected, '%s: %r, expected %r' % (where, actual, expected))
)PY";

// Both sections are present though empty: the verbs that add a tile report a missing section as an
// error and do not create it.
const char* const kEmptyDock = "{'version': 1, 'persistent-apps': [], 'persistent-others': []}";

// "~" in an argument or an expected text stands for the sandbox's home.
std::string expandHome(const Sandbox& sandbox, std::string text) {
  // Replaces the sign wherever it stands, not just at the start, because an expected listing has a
  // path in the middle of each row. With a home of /h, "file\tWeb\t~/Applications" becomes
  // "file\tWeb\t/h/Applications".
  for (std::size_t at = text.find('~'); at != std::string::npos; at = text.find('~', at + 1)) {
    text.replace(at, 1, sandbox.home());
  }
  return text;
}

RunResult runExpanded(const Sandbox& sandbox, const std::vector<std::string>& args) {
  // Expands into a new vector, so the static tables keep their "~" and can be used with another
  // sandbox's home.
  std::vector<std::string> expanded;
  for (const std::string& a : args) expanded.push_back(expandHome(sandbox, a));
  return sandbox.run(expanded);
}

// Returns void because ASSERT_EQ leaves the function with a plain return. The script in kWorld
// uses expect, write_plist, os and HOME without defining them, so it has to go through
// runDockCheck, which supplies them.
void makeWorld(const Sandbox& sandbox, const std::string& dock) {
  writeDockFile(sandbox, dock);
  ASSERT_EQ(runDockCheck(sandbox, kWorld), "");
}

TEST(ShapeEndToEnd, NewTilesAreStoredInTheFormTheDockHolds) {
  Sandbox sandbox;
  makeWorld(sandbox, kEmptyDock);
  // The runs build on one another in a single Dock, so their order fixes the final positions. In
  // apps the small spacer and two normal ones are appended, then the link goes to the beginning,
  // which makes four tiles. In others Projects, Papers and Notes are appended, the flexible spacer
  // takes position 1 and the mailto link goes last, which makes five.
  static const std::vector<std::vector<std::string>> runs = {
      {"add", "-no-kill", "-view", "grid", "-display", "folder", "-sort", "kind", "~/Projects"},
      {"add", "-no-kill", "-label", "Papers", "-view", "list", "~/Documents"},
      {"add", "-no-kill", "-label", "Notes", "~/Documents/notes.txt"},
      {"spacer", "-no-kill", "small"},
      {"spacer", "-no-kill", "flexible", "-section", "others", "-position", "1"},
      {"spacer", "-no-kill", "normal"},
      {"spacer", "-no-kill"},
      {"link", "-no-kill", "https://intranet.example/wiki?page=Home#top", "-label", "Intranet", "-section",
       "apps", "-position", "beginning"},
      {"link", "-no-kill", "mailto:help@example.com"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0] + " " + args.back());
    RunResult r = runExpanded(sandbox, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
  }
  // kWorld is put in front again because this check is a script of its own and needs exact().
  // Running it twice does no harm: it writes the same bundles and notes again, accepts folders
  // that exist and leaves the Dock file alone. Projects sets all three folder options and must
  // read 2, 1, 5; Papers sets only the view, so its 3 is followed by the defaults 0 and 1.
  EXPECT_EQ(runDockCheck(sandbox, std::string(kWorld) + R"PY(
dock = load()
apps, others = dock['persistent-apps'], dock['persistent-others']
expect(len(apps) == 4 and len(others) == 5, 'apps %r, others %r' % (summary(apps), summary(others)))
exact(apps[0], {'tile-type': 'url-tile',
                'tile-data': {'label': 'Intranet',
                              'url': {'_CFURLString': 'https://intranet.example/wiki?page=Home#top',
                                      '_CFURLStringType': 15}}}, 'link')
exact(apps[1], {'tile-type': 'small-spacer-tile', 'tile-data': {'file-label': ''}}, 'small spacer')
exact(apps[2], {'tile-type': 'spacer-tile', 'tile-data': {'file-label': ''}}, 'normal spacer')
exact(apps[3], apps[2], 'spacer without a kind')
exact(others[0], {'tile-type': 'flex-spacer-tile', 'tile-data': {'file-label': ''}}, 'flexible spacer')
for tile, label, showas, displayas, arrangement in ((others[1], 'Projects', 2, 1, 5), (others[2], 'Papers', 3, 0, 1)):
    exact(tile['tile-type'], 'directory-tile', label)
    data = tile['tile-data']
    exact(data['file-label'], label, label)
    exact({k: data[k] for k in ('showas', 'displayas', 'arrangement')},
          {'showas': showas, 'displayas': displayas, 'arrangement': arrangement}, label)
notes = others[3]['tile-data']
exact(notes['file-label'], 'Notes', 'document label')
expect(not {'showas', 'displayas', 'arrangement'} & set(notes), 'folder options on a document: %r' % sorted(notes))
exact(others[4], {'tile-type': 'url-tile',
                  'tile-data': {'label': 'mailto:help@example.com',
                                'url': {'_CFURLString': 'mailto:help@example.com', '_CFURLStringType': 15}}},
      'link labelled by its URL')
)PY"),
            "");
}

TEST(ShapeEndToEnd, ErrorsLeaveTheFileAsItWas) {
  // Calendar.app exists on disk but has no tile, which makes it the name to use for a missing tile
  // or anchor. The search that fails needs a label of forty a's and a b: the b keeps (a|aa)+$ from
  // matching, and forty a's can be split into ones and twos in 165580141 ways, so a backtracking
  // matcher gives up. That has to be reported differently from a pattern that does not compile.
  static const struct {
    const char* name;
    const char* dock;  // Python expression; the base Dock when null, bytes that are no Dock when empty
    std::vector<std::string> args;
    // Compared in full. Most messages name the verb, but a missing section is reported without it.
    const char* err;
  } cases[] = {
      {"move without a position", nullptr, {"move", "Mail"}, "ravlin: move: missing -position\n"},
      {"move without its argument",
       nullptr,
       {"move", "-position", "end"},
       "ravlin: move: missing <path|name>\n"},
      {"move to an invalid position",
       nullptr,
       {"move", "-position", "after", "Mail"},
       "ravlin: move: invalid value \"after\" for -position\n"},
      {"move of nothing",
       nullptr,
       {"move", "-position", "1", "Calendar"},
       "ravlin: move: no matching tile\n"},
      {"move of a web link",
       nullptr,
       {"move", "-position", "1", "Intranet"},
       "ravlin: move: no matching tile\n"},
      {"move with a pattern that does not compile",
       nullptr,
       {"move", "-regex", "-position", "1", "[Mail"},
       "ravlin: move: invalid regular expression\n"},
      {"move with a search that fails",
       "{'persistent-apps': [], 'persistent-others': [document('a' * 40 + 'b', HOME + '/x', 1)]}",
       {"move", "-regex", "-position", "1", "(a|aa)+$"},
       "ravlin: move: regular expression search failed\n"},
      {"move next to a missing anchor",
       nullptr,
       {"move", "-position", "after:Calendar", "Mail"},
       "ravlin: move: no tile labelled \"Calendar\" in apps\n"},
      {"move with the applications missing",
       "{'persistent-others': [spacer()]}",
       {"move", "-position", "1", "Calendar"},
       "ravlin: missing section \"persistent-apps\"\n"},
      {"move on an unreadable file",
       "",
       {"move", "-position", "1", "Mail"},
       "ravlin: move: unable to read the Dock preferences\n"},
      {"spacer of an unknown kind", nullptr, {"spacer", "wide"}, "ravlin: spacer: invalid kind \"wide\"\n"},
      {"spacer in a missing section",
       "{'persistent-apps': []}",
       {"spacer", "-section", "others"},
       "ravlin: missing section \"persistent-others\"\n"},
      {"link to a relative reference",
       nullptr,
       {"link", "intranet.example"},
       "ravlin: link: not an absolute URL\n"},
      {"link to a URL with a space",
       nullptr,
       {"link", "https://intranet.example/a b"},
       "ravlin: link: not an absolute URL\n"},
      {"link in a missing section",
       "{'persistent-apps': []}",
       {"link", "https://wiki.example/"},
       "ravlin: missing section \"persistent-others\"\n"},
      {"link next to a missing anchor",
       nullptr,
       {"link", "-position", "before:Wiki", "https://wiki.example/"},
       "ravlin: link: no tile labelled \"Wiki\" in others\n"},
      {"add -view for a document",
       nullptr,
       {"add", "-view", "fan", "~/Documents/notes.txt"},
       "ravlin: add: -view, -display and -sort apply to folders only\n"},
      {"add -display for an application",
       nullptr,
       {"add", "-display", "stack", "~/Applications/Calendar.app"},
       "ravlin: add: -view, -display and -sort apply to folders only\n"},
      {"add next to a missing anchor",
       nullptr,
       {"add", "-no-kill", "-position", "after:Calendar", "~/Projects"},
       "ravlin: add: no tile labelled \"Calendar\" in others\n"},
      {"add with an empty label",
       nullptr,
       {"add", "-label=", "~/Projects"},
       "ravlin: add: invalid value \"\" for -label\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    // Null is tested before the pointer is read. A null and an empty dock both get the base Dock
    // here: Mail and a spacer in apps, and a web link in others.
    makeWorld(sandbox, c.dock != nullptr && *c.dock != '\0'
                           ? c.dock
                           : "{'persistent-apps': [app('Mail', HOME + '/Applications/Mail.app'), spacer()], "
                             "'persistent-others': [{'tile-type': 'url-tile', 'tile-data': {'label': "
                             "'Intranet', 'url': {'_CFURLString': 'https://intranet.example/', "
                             "'_CFURLStringType': 15}}}]}");
    // Has to follow makeWorld(), which writes a valid Dock file of its own and would replace these
    // bytes.
    if (c.dock != nullptr && *c.dock == '\0') sandbox.writeFile(kDockFile, "bplist00 but not really");
    // Taken last, so that in the unreadable case the comparison is with the broken bytes: the tool
    // must not repair or replace a file it cannot read.
    const std::string before = sandbox.readFile(kDockFile);
    RunResult r = runExpanded(sandbox, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    // Compares inside EXPECT_TRUE so that a failure prints the short message and not the contents
    // of two preferences files.
    EXPECT_TRUE(sandbox.readFile(kDockFile) == before) << "the file was written";
  }
}

// The session the README shows, from an empty Dock.
TEST(ShapeEndToEnd, BuildsADockFromNothing) {
  Sandbox sandbox;
  makeWorld(sandbox, kEmptyDock);
  // Mail and Calendar are appended, Web goes in front of them and the small spacer after Web, so
  // apps ends as Web, spacer, Mail, Calendar. In others Downloads and Work are appended before the
  // link takes position 1, which gives Intranet, Downloads, Work.
  static const std::vector<std::vector<std::string>> session = {
      {"add", "~/Applications/Mail.app"},
      {"add", "~/Applications/Calendar.app"},
      {"add", "-position", "beginning", "-label", "Web", "~/Applications/Browser.app"},
      {"spacer", "small", "-position", "after:Web"},
      {"add", "-view", "grid", "-sort", "added", "~/Downloads"},
      {"add", "-label", "Work", "-view", "list", "~/Projects"},
      {"link", "https://intranet.example/", "-label", "Intranet", "-position", "1"},
  };
  for (const auto& args : session) {
    SCOPED_TRACE(args.back());
    // The option is added to a copy, right after the verb, so the table can list the commands as a
    // user would type them.
    std::vector<std::string> withoutDock = args;
    withoutDock.insert(withoutDock.begin() + 1, "-no-kill");
    RunResult r = runExpanded(sandbox, withoutDock);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  // Calendar goes from position 4 to 2, and the spacer and Mail each move down by one. The
  // position given is the one the tile has after the move.
  RunResult shown = runExpanded(sandbox, {"move", "-dry-run", "-position", "2", "Calendar"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  // A tile that only changes place is shown with the two blanks of an unchanged row, not as a +
  // and - pair. Only the section concerned is printed; others does not appear.
  EXPECT_EQ(shown.out, expandHome(sandbox,
                                  "  apps\t1\tfile\tWeb\t~/Applications/Browser.app\n"
                                  "  apps\t2\tfile\tCalendar\t~/Applications/Calendar.app\n"
                                  "  apps\t3\tsmall-spacer\t\t\n"
                                  "  apps\t4\tfile\tMail\t~/Applications/Mail.app\n"));
  RunResult moved = runExpanded(sandbox, {"move", "-no-kill", "-position", "2", "Calendar"});
  EXPECT_EQ(moved.status, 0) << moved.err;
  RunResult listed = sandbox.run({"list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // The apps rows are those the dry run announced, without the two leading blanks, and the move
  // has left the order in others as it was.
  EXPECT_EQ(listed.out, expandHome(sandbox,
                                   "apps\t1\tfile\tWeb\t~/Applications/Browser.app\n"
                                   "apps\t2\tfile\tCalendar\t~/Applications/Calendar.app\n"
                                   "apps\t3\tsmall-spacer\t\t\n"
                                   "apps\t4\tfile\tMail\t~/Applications/Mail.app\n"
                                   "others\t1\turl\tIntranet\thttps://intranet.example/\n"
                                   "others\t2\tdirectory\tDownloads\t~/Downloads\n"
                                   "others\t3\tdirectory\tWork\t~/Projects\n"));
}

}  // namespace
}  // namespace ravlin::testing
