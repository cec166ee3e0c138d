// What a verb prints when the store cannot read or write the Dock's values:
// the store's failure carries the file and the reason, and every verb still
// prints its one fixed line, whichever read or write it stopped at.
#include "cli/driver.h"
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

TEST(StoreFailures, EveryVerbPrintsItsOneLineWithoutTheReason) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    bool unwritable;  // false: the values cannot be read
    int status;
    const char* err;
  } cases[] = {
      {"list's read", {"list"}, false, 1, "ravlin: list: unable to read the Dock preferences\n"},
      {"find's read", {"find", "Editor"}, false, 2, "ravlin: find: unable to read the Dock preferences\n"},
      {"save's read",
       {"save", "/saved.plist"},
       false,
       1,
       "ravlin: save: unable to read the Dock preferences\n"},
      {"export's read", {"export"}, false, 1, "ravlin: export: unable to read the Dock preferences\n"},
      {"move's first look",
       {"move", "-no-kill", "-position", "1", "Editor"},
       false,
       1,
       "ravlin: move: unable to read the Dock preferences\n"},
      {"remove's locked read",
       {"remove", "-no-kill", "Editor"},
       false,
       1,
       "ravlin: remove: unable to read the Dock preferences\n"},
      {"remove's write",
       {"remove", "-no-kill", "Editor"},
       true,
       1,
       "ravlin: unable to write the Dock preferences\n"},
      {"move's write",
       {"move", "-no-kill", "-position", "1", "Editor"},
       true,
       1,
       "ravlin: unable to write the Dock preferences\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.preferences.stored["com.apple.dock"].set(
        "persistent-apps",
        plist::Array{testing::spacerTile(),
                     testing::appTile("Editor", "/Applications/Editor.app", "com.example.editor")});
    fake.preferences.stored["com.apple.dock"].set("persistent-others", plist::Array{});
    if (c.unwritable) {
      fake.preferences.failSynchronize = true;
    } else {
      fake.preferences.unreadable.insert("com.apple.dock");
    }
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    EXPECT_EQ(fake.terminal.err, c.err);
  }
}

}  // namespace
}  // namespace ravlin
