#include "cli/driver.h"
#include "tests/support/fake_platform.h"
#include "tests/support/run_driver.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravlin {
namespace {

using plist::Value;
using testing::FakePlatform;

using testing::runDriver;

// What the Dock's preferences hold before the run: the sample tiles, no entry at all, or an entry
// whose read fails. No entry counts as an empty Dock and is no error.
enum class Stored { kDock, kNothing, kUnreadable };

constexpr const char* kEditorLine = "apps\t2\tfile\tEditor\t/Applications/Editor.app\n";
// The fields are section, position, type, label and path, with a tab between them. Positions start
// again at 1 in each section. The spacer has neither label nor path but still takes position 1,
// which makes Editor number 2.
constexpr const char* kListLines =
    "apps\t1\tspacer\t\t\n"
    "apps\t2\tfile\tEditor\t/Applications/Editor.app\n"
    "others\t1\tfile\taaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab\t/Users/u/runaway\n";

void storeDock(FakePlatform& fake, Stored stored) {
  if (stored == Stored::kUnreadable) fake.preferences.unreadable.insert("com.apple.dock");
  // An unreadable store gets no tiles either, so a verb that ignored the failed read would print
  // an empty listing and fail its case.
  if (stored != Stored::kDock) return;
  // Indexing creates the entry, so this must stay below the return that keeps kNothing without
  // one.
  plist::Dictionary& dock = fake.preferences.stored["com.apple.dock"];
  dock.set("persistent-apps",
           plist::Array{testing::spacerTile(),
                        testing::appTile("Editor", "/Applications/Editor.app", "com.example.editor")});
  // A label on which a backtracking pattern runs out of time.
  dock.set("persistent-others",
           plist::Array{testing::fileTile(std::string(40, 'a') + "b", "/Users/u/runaway")});
}

TEST(ReadVerbs, PrintTheTilesAndGiveTheirStatus) {
  static const struct {
    const char* name;
    Stored stored;
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"list", Stored::kDock, {"list"}, 0, kListLines, ""},
      {"options list does not take are ignored",
       Stored::kDock,
       {"list", "-view", "grod", "-regex", "-no-kill"},
       0,
       kListLines,
       ""},
      {"list of a missing file", Stored::kNothing, {"list"}, 0, "", ""},
      {"list -json of a missing file", Stored::kNothing, {"list", "-json"}, 0, "[]\n", ""},
      {"list of an unreadable file",
       Stored::kUnreadable,
       {"list"},
       1,
       "",
       "ravlin: list: unable to read the Dock preferences\n"},
      {"list -json of an unreadable file",
       Stored::kUnreadable,
       {"--json", "list"},
       1,
       "",
       "ravlin: list: unable to read the Dock preferences\n"},
      {"find by label", Stored::kDock, {"find", "Editor"}, 0, kEditorLine, ""},
      {"find by path", Stored::kDock, {"find", "/applications/editor.app/"}, 0, kEditorLine, ""},
      {"find by identifier, no-duplicate ignored",
       Stored::kDock,
       {"find", "-no-dup", "-b", "com.example.editor"},
       0,
       kEditorLine,
       ""},
      {"find by pattern", Stored::kDock, {"find", "-regex", "^Ed"}, 0, kEditorLine, ""},
      {"find -json",
       Stored::kDock,
       {"find", "Editor", "-json"},
       0,
       "[\n{\"section\":\"apps\",\"position\":2,\"type\":\"file-tile\",\"label\":\"Editor\","
       "\"path\":\"/Applications/Editor.app\",\"url\":\"file:///Applications/Editor.app/\","
       "\"bundle_identifier\":\"com.example.editor\"}\n]\n",
       ""},
      {"find nothing", Stored::kDock, {"find", "Nothing"}, 1, "", ""},
      {"find -json nothing", Stored::kDock, {"find", "-json", "Nothing"}, 1, "[]\n", ""},
      {"find in a missing file", Stored::kNothing, {"find", "Editor"}, 1, "", ""},
      {"find an empty argument", Stored::kDock, {"find", ""}, 1, "", ""},
      {"find an empty pattern", Stored::kDock, {"find", "-regex", ""}, 1, "", ""},
      {"find without argument",
       Stored::kDock,
       {"find", "-regex"},
       2,
       "",
       "ravlin: find: missing <path|name>\n"},
      {"find a pattern that does not compile",
       Stored::kDock,
       {"find", "-regex", "("},
       2,
       "",
       "ravlin: find: invalid regular expression\n"},
      {"find a pattern that runs out of time",
       Stored::kDock,
       {"find", "-regex", "(a|aa)+$"},
       2,
       "",
       "ravlin: find: regular expression search failed\n"},
      {"find in an unreadable file",
       Stored::kUnreadable,
       {"find", "Editor"},
       2,
       "",
       "ravlin: find: unable to read the Dock preferences\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    storeDock(fake, c.stored);
    const auto before = fake.preferences.stored;
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    EXPECT_EQ(fake.terminal.out, c.out);
    EXPECT_EQ(fake.terminal.err, c.err);
    // A reader takes no lock, writes nothing and leaves the Dock alone.
    for (const std::string& call : fake.preferences.calls) EXPECT_EQ(call, "peek");
    EXPECT_LE(fake.preferences.calls.size(), 1u);
    EXPECT_EQ(fake.preferences.writes, 0);
    EXPECT_EQ(fake.preferences.stored, before);
    EXPECT_EQ(fake.processes.walks, 0);
    EXPECT_TRUE(fake.signals.sent.empty() && fake.quitEvents.sent.empty());
  }
}

// A pattern that cannot work is refused before anything is read.
TEST(ReadVerbs, FindRefusesABadPatternBeforeReading) {
  FakePlatform fake;
  // With an unreadable store, a find that read first would print the read error instead of the
  // pattern error expected below.
  storeDock(fake, Stored::kUnreadable);
  // The range runs backwards, from z to a, so the pattern does not compile.
  EXPECT_EQ(runDriver(fake, {"find", "-regex", "[z-a]"}), 2);
  EXPECT_EQ(fake.terminal.err, "ravlin: find: invalid regular expression\n");
  EXPECT_TRUE(fake.preferences.calls.empty());
}

// Whether the failing output matters depends on there being text to write. Plain lines for no
// tiles are empty, so no write is tried and the usual status stands: 0 for list, 1 for find. JSON
// for no tiles is still "[]", so the same searches fail when it is written.
TEST(ReadVerbs, ReportOutputThatCannotBeWritten) {
  static const struct {
    const char* name;
    Stored stored;
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {"list", Stored::kDock, {"list"}, 1, "ravlin: list: unable to write to standard output\n"},
      {"list -json of an empty Dock",
       Stored::kNothing,
       {"list", "-json"},
       1,
       "ravlin: list: unable to write to standard output\n"},
      {"list of an empty Dock has nothing to write", Stored::kNothing, {"list"}, 0, ""},
      {"find", Stored::kDock, {"find", "Editor"}, 2, "ravlin: find: unable to write to standard output\n"},
      {"find -json that found nothing",
       Stored::kDock,
       {"find", "-json", "Nothing"},
       2,
       "ravlin: find: unable to write to standard output\n"},
      {"find that found nothing has nothing to write", Stored::kDock, {"find", "Nothing"}, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    storeDock(fake, c.stored);
    // Makes writes to standard output fail, while error messages are still recorded.
    fake.terminal.failOutput = true;
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    // The message must appear exactly once, as the listing goes out in a single write.
    EXPECT_EQ(fake.terminal.err, c.err);
  }
}

}  // namespace
}  // namespace ravlin
