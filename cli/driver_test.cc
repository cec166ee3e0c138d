#include "cli/driver.h"

#include "cli/options.h"
#include "tests/support/cli_cases.h"
#include "tests/support/fake_platform.h"
#include "tests/support/run_driver.h"
#include "tests/support/tile_records.h"

#include <gtest/gtest.h>

#include <getopt.h>

#include <string>
#include <vector>

namespace ravlin {
namespace {

using testing::FakePlatform;

using testing::runDriver;

// The option parser keeps state between calls; running every case in one
// process shows that the driver starts it afresh each time.
TEST(Driver, AnswersEveryCommandLineWithoutAnEdit) {
  for (const auto& c : testing::cliCasesWithoutEdit()) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    ::testing::internal::CaptureStderr();  // the parser must not speak for itself
    int status = runDriver(fake, c.args);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(fake.terminal.err, testing::expectedError(c, "ravlin"));
    EXPECT_EQ(fake.terminal.out, "");
    EXPECT_TRUE(fake.processes.walks == 0 && fake.signals.sent.empty() && fake.quitEvents.sent.empty())
        << "the Dock was touched";
    EXPECT_TRUE(fake.preferences.calls.empty()) << "the preferences were touched";
  }
}

// What glibc's parser prints about argv when it is left to speak, given the
// options as the driver gives them.
std::string glibcLines(const std::vector<std::string>& args) {
  std::vector<struct option> options;
  int val = 0x100;
  for (const OptionRow& row : optionTable()) {
    options.push_back(
        {row.name, row.kind == OptionRow::Kind::kValue ? required_argument : no_argument, nullptr, val++});
  }
  options.push_back({nullptr, 0, nullptr, 0});
  std::vector<std::string> storage = {"ravlin"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStderr();
  optind = 0;
  opterr = 1;
  while (getopt_long_only(static_cast<int>(storage.size()), argv.data(), "", options.data(), nullptr) != -1) {
  }
  return ::testing::internal::GetCapturedStderr();
}

// The parser is kept quiet and its lines are printed through the terminal:
// they must still be glibc's own, word for word.
TEST(Driver, PrintsTheParsersLinesAsTheParserWould) {
  static const std::vector<std::string> words[] = {
      {"-bogus"},
      {"--bogus=1"},
      {"-no"},
      {"--no=2"},
      {"-v"},
      {"-position"},
      {"--pos"},
      {"-json=1"},
      {"--no-kill="},
      {"--=x"},
      {"-s"},
      {"-dry-run=x", "--frob"},
      {"-zz", "-v", "-wait"},
  };
  for (const auto& word : words) {
    SCOPED_TRACE(word.front());
    std::vector<std::string> args = {"help"};
    args.insert(args.end(), word.begin(), word.end());
    const std::string expected = glibcLines(args);
    ASSERT_NE(expected, "");
    FakePlatform fake;
    EXPECT_EQ(runDriver(fake, args), 0);
    EXPECT_EQ(fake.terminal.err, expected + testing::kUsageText);
  }
}

TEST(Driver, RefusesTheSuperUserBeforeAnythingElse) {
  // Either id being 0 is enough for the refusal when -user is not given, so the rows cover both
  // ids, the real one alone and the effective one alone. The row without arguments shows that the
  // refusal also comes before the complaint about a missing verb.
  static const struct {
    const char* name;
    std::uint32_t uid;
    std::uint32_t euid;
    std::vector<std::string> args;
  } cases[] = {
      {"real root, help", 0, 0, {"help"}},
      {"effective root only", 501, 0, {"add", "-no-kill", "/Applications/Editor.app"}},
      {"real root only", 0, 501, {"remove", "Editor"}},
      {"no arguments", 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.users.uid = c.uid;
    fake.users.euid = c.euid;
    EXPECT_EQ(runDriver(fake, c.args), 1);
    EXPECT_EQ(fake.terminal.err, testing::kSuperUserText);
    EXPECT_TRUE(fake.preferences.calls.empty());
    EXPECT_EQ(fake.processes.walks, 0);
  }
}

// The super-user with -user: every refusal is one line, made before any
// lookup it does not need and before any of the parser's messages.
TEST(Driver, ActsForAnAccountOnlyAsTheSuperUser) {
  // Long enough to show that the name reaches both the account lookup and the message uncut.
  const std::string longName(10000, 'x');
  static const struct {
    const char* name;
    std::uint32_t uid;
    std::uint32_t euid;
    std::vector<std::string> args;
    // The status depends on who refuses. A wrong use of -user ends with the verb's own error
    // status, which is 2 for find and 1 for list, but the super-user's refusal is 1 for find as
    // well.
    int status;
    std::string err;
    // The names the driver asked to become, in order. The list is empty where the ids alone, or a
    // value left out, settle the answer before any lookup.
    std::vector<std::string> becomeCalls;
  } cases[] = {
      {"not the super-user",
       501,
       501,
       {"list", "-user", "ada"},
       1,
       "ravlin: -user needs the super-user\n",
       {}},
      {"not the super-user, find",
       501,
       501,
       {"find", "-user=ada", "x"},
       2,
       "ravlin: -user needs the super-user\n",
       {}},
      {"not the super-user, no value",
       501,
       501,
       {"list", "-user"},
       1,
       "ravlin: -user needs the super-user\n",
       {}},
      {"only the effective id is 0", 501, 0, {"find", "-user", "ada", "x"}, 1, testing::kSuperUserText, {}},
      {"only the real id is 0", 0, 501, {"list", "-user", "ada"}, 1, testing::kSuperUserText, {}},
      {"no value to act for", 0, 0, {"list", "-user"}, 1, testing::kSuperUserText, {}},
      {"without -user, before the parser's message",
       0,
       0,
       {"-bogus", "list"},
       1,
       testing::kSuperUserText,
       {}},
      {"no such account", 0, 0, {"list", "-user", "zed"}, 1, "ravlin: no account \"zed\"\n", {"zed"}},
      {"no such account, find",
       0,
       0,
       {"find", "x", "-user", "zed"},
       2,
       "ravlin: no account \"zed\"\n",
       {"zed"}},
      {"an empty name", 0, 0, {"list", "-user", ""}, 1, "ravlin: no account \"\"\n", {""}},
      {"a name with a newline",
       0,
       0,
       {"-user", "a\nb", "list"},
       1,
       "ravlin: no account \"a\\nb\"\n",
       {"a\nb"}},
      {"a name of 10,000 bytes",
       0,
       0,
       {"add", "-user", longName, "/x.app"},
       1,
       "ravlin: no account \"" + longName + "\"\n",
       {longName}},
      {"an id out of range",
       0,
       0,
       {"list", "-user", "99999999999999999999"},
       1,
       "ravlin: no account \"99999999999999999999\"\n",
       {"99999999999999999999"}},
      {"the super-user's account", 0, 0, {"list", "-user", "root"}, 1, testing::kSuperUserText, {"root"}},
      {"the switch fails",
       0,
       0,
       {"remove", "-user", "homeless", "Editor"},
       1,
       "ravlin: unable to become \"homeless\"\n",
       {"homeless"}},
      {"before -version", 0, 0, {"-version", "-user", "zed"}, 1, "ravlin: no account \"zed\"\n", {"zed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.users.uid = c.uid;
    fake.users.euid = c.euid;
    // One account for each way the switch can end: ada could be taken, homeless is made to fail
    // below, and root has the id 0, which is refused like the super-user itself. The name zed is
    // left out on purpose, so that it gives "no account".
    fake.users.accounts = {
        {"ada", {501, "/Users/ada"}}, {"homeless", {502, "/nowhere"}}, {"root", {0, "/root"}}};
    fake.users.failBecome = {"homeless"};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    // Holds even for the row with -bogus: the driver's first pass over the options is silent, and
    // the refusal returns before the second pass, which is the one that prints.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fake.terminal.err, c.err);
    EXPECT_EQ(fake.terminal.out, "");
    EXPECT_EQ(fake.users.becomeCalls, c.becomeCalls);
    EXPECT_TRUE(fake.preferences.calls.empty());
    EXPECT_EQ(fake.processes.walks, 0);
  }
}

// Once switched, the run is the account's own: the same answer as the
// account would get, in any spelling of -user, the last one taken.
TEST(Driver, RunsTheVerbAsTheAccount) {
  // Each row is run twice, once by the account itself with asAccount and once by the super-user
  // with args, and the two runs must agree in output, messages, preference calls and writes. The
  // expected text is therefore not written out here, and a change to a verb's output needs no
  // change to this table.
  static const struct {
    const char* name;
    std::vector<std::string> args;  // "-user ada" among them
    std::vector<std::string> asAccount;
    int status;
  } cases[] = {
      {"-version", {"-user", "ada", "-version"}, {"-version"}, 0},
      {"help", {"help", "-user", "ada"}, {"help"}, 0},
      {"a verb's help", {"list", "-help", "--user=ada"}, {"list", "-help"}, 0},
      {"an abbreviation", {"-us", "ada", "list", "-json"}, {"list", "-json"}, 0},
      {"one letter", {"list", "-u", "ada"}, {"list"}, 0},
      {"two dashes, abbreviated", {"--use=ada", "find", "Editor"}, {"find", "Editor"}, 0},
      {"the last one", {"-user", "zed", "list", "-user", "ada"}, {"list"}, 0},
      {"a parser message after the switch", {"-bogus", "-user", "ada", "help"}, {"-bogus", "help"}, 0},
      {"an edit", {"spacer", "-no-kill", "-user", "ada"}, {"spacer", "-no-kill"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plist::Dictionary dock;
    dock.set("persistent-apps", plist::Array{testing::fileTile("Editor", "/Applications/Editor.app")});
    FakePlatform account;
    account.users.home = "/Users/ada";
    account.preferences.stored["com.apple.dock"] = dock;
    ::testing::internal::CaptureStderr();
    // The first run is the measure for the second, so it must have the expected status itself;
    // otherwise two runs that fail alike would pass as equal.
    ASSERT_EQ(runDriver(account, c.asAccount), c.status) << account.terminal.err;
    const std::string expectedParser = ::testing::internal::GetCapturedStderr();

    FakePlatform fake;
    // Both ids must be 0. With just one of them 0 the driver refuses, even though -user is given.
    fake.users.uid = fake.users.euid = 0;
    fake.users.accounts = {{"ada", {501, "/Users/ada"}}};
    fake.preferences.stored["com.apple.dock"] = dock;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    // For the row with -bogus this also shows that the parser speaks once: had the silent pass
    // printed as well, the super-user's run would hold its message twice.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expectedParser);
    // A single call, with ada, also in the row that gives zed first: the driver keeps the last
    // value of an option and looks up no other.
    EXPECT_EQ(fake.users.becomeCalls, std::vector<std::string>{"ada"});
    EXPECT_EQ(fake.users.uid, 501U);
    EXPECT_EQ(fake.terminal.out, account.terminal.out);
    EXPECT_EQ(fake.terminal.err, account.terminal.err);
    EXPECT_EQ(fake.preferences.calls, account.preferences.calls);
    EXPECT_EQ(fake.preferences.writes, account.preferences.writes);
  }
}

// A Dock with two applications; gives the labels left after the run.
struct EditRun {
  int status;
  std::string err;
  std::vector<std::string> labels;
  // True when the process list was looked at, which the restart does before it can find a Dock to
  // quit.
  bool dockTouched;
  // Process id and signal, in the order they were sent.
  std::vector<std::pair<std::int32_t, Signal>> signals;
};

// Puts the Dock into the fake, runs the driver and reads the result back from the fake's store, so
// the labels show what was really written and not what the driver reported. The caller sets up
// users, bundles and process lists in the fake beforehand; the stored Dock is replaced here. With
// "remove Editor" the labels go from Editor and Other to Other alone.
EditRun runOnTwoTileDock(const std::vector<std::string>& args, FakePlatform& fake) {
  plist::Dictionary dock;
  dock.set("persistent-apps", plist::Array{testing::fileTile("Editor", "/Applications/Editor.app"),
                                           testing::fileTile("Other", "/Applications/Other.app")});
  dock.set("persistent-others", plist::Array{});
  fake.preferences.stored["com.apple.dock"] = dock;
  // The order of the fields matters. A braced list is evaluated from left to right, so runDriver
  // comes first and the error text, the walks and the signals are read after the run. With status
  // moved further down, the fields before it would hold the state from before the run.
  EditRun run{runDriver(fake, args), fake.terminal.err, {}, fake.processes.walks != 0, fake.signals.sent};
  // A broken edit shows as a label no case expects, not as a crash.
  const plist::Value* apps = fake.preferences.stored["com.apple.dock"].find("persistent-apps");
  if (apps == nullptr || apps->asArray() == nullptr) {
    run.labels = {"(no persistent-apps array)"};
    return run;
  }
  for (const plist::Value& t : *apps->asArray()) {
    // Each step down, from tile to tile-data to file-label, may find nothing or a value of another
    // type. The pointer then stays null and the tile counts as "(no label)", so the number of
    // labels still equals the number of tiles.
    const plist::Dictionary* record = t.asDictionary();
    const plist::Value* data = record == nullptr ? nullptr : record->find("tile-data");
    const plist::Value* label = data == nullptr || data->asDictionary() == nullptr
                                    ? nullptr
                                    : data->asDictionary()->find("file-label");
    run.labels.push_back(label != nullptr && label->asString() != nullptr ? label->asString()->str()
                                                                          : "(no label)");
  }
  return run;
}

// Where an option stands, and how it is spelt, must not change what it does.
TEST(Driver, FindsOptionsAnywhereInEveryForm) {
  using Labels = std::vector<std::string>;
  // Every row turns the restart off, by -no-kill or a shortened form of it, so that the Dock must
  // stay untouched throughout. Two rows need care: "^Ed" without -regex is compared as a plain
  // name, matches nothing and still ends with 0; and remove with both -help and an item goes on to
  // remove the item. Where an option is refused, both labels must still be there, which shows that
  // the refusal came before any write.
  static const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;
    Labels labels;
  } cases[] = {
      {"options after the item", {"remove", "Editor", "-no-kill"}, 0, "", {"Other"}},
      {"options before the verb", {"-no-kill", "remove", "Editor"}, 0, "", {"Other"}},
      {"two dashes and abbreviation", {"--no-k", "remove", "Editor"}, 0, "", {"Other"}},
      {"regex option after the item", {"remove", "-no-kill", "^Ed", "-rege"}, 0, "", {"Other"}},
      {"without regex the pattern is a name", {"remove", "-no-kill", "^Ed"}, 0, "", {"Editor", "Other"}},
      {"help option with an item changes nothing",
       {"remove", "-help", "-no-kill", "Editor"},
       0,
       "",
       {"Other"}},
      {"arguments after the item are ignored", {"remove", "-no-kill", "Editor", "Other"}, 0, "", {"Other"}},
      {"same option twice", {"remove", "-no-kill", "-no-kill", "Editor"}, 0, "", {"Other"}},
      {"no-duplicate refused by remove",
       {"--no-dup", "remove", "Editor", "-no-kill"},
       1,
       testing::kUsageRemoveText,
       {"Editor", "Other"}},
      {"bundle-identifier refused by add",
       {"add", "/Applications/New.app", "-no-kill", "-bundle"},
       1,
       testing::kUsageAddText,
       {"Editor", "Other"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    EditRun run = runOnTwoTileDock(c.args, fake);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.labels, c.labels);
    EXPECT_FALSE(run.dockTouched);
  }
}

// A process list entry that the driver takes for the Dock, known by its bundle identifier; the
// tests choose just the process id.
testing::FakeProcess dockProcess(std::int32_t pid) {
  return {pid, "com.apple.dock"};
}

// Without -no-kill the edit runs between freezing the relaunched Dock and
// ending it, whatever the edit returns.
TEST(Driver, BracketsEachEditWithTheDockRestart) {
  using testing::FakeProcess;
  using Snapshots = std::vector<std::vector<FakeProcess>>;
  using Sent = std::vector<std::pair<std::int32_t, Signal>>;
  using Labels = std::vector<std::string>;
  static const struct {
    const char* name;
    std::vector<std::string> args;
    // The process lists the fake shows, in order. Process 100 is the Dock that is asked to quit
    // and process 200 the one that replaces it, so the signals below all go to 200.
    Snapshots snapshots;
    int status;
    const char* err;
    Labels labels;
    // A restart is seen as three signals: stop holds the new Dock still during the edit, continue
    // lets it run again, and hangup ends it. The row with the refused option expects all three,
    // because the closing half runs after a failed edit too.
    Sent signals;
  } cases[] = {
      {"remove with the restart",
       {"remove", "Editor"},
       {{dockProcess(100)}, {dockProcess(200)}},
       0,
       "",
       {"Other"},
       {{200, Signal::kStop}, {200, Signal::kContinue}, {200, Signal::kHangup}}},
      {"refused option still restarts the Dock",
       {"add", "-bundle-identifier", "/Applications/New.app"},
       {{dockProcess(100)}, {dockProcess(200)}},
       1,
       testing::kUsageAddText,
       {"Editor", "Other"},
       {{200, Signal::kStop}, {200, Signal::kContinue}, {200, Signal::kHangup}}},
      {"no Dock running: the edit is made and the run fails",
       {"remove", "Editor"},
       {{}},
       1,
       "",
       {"Other"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.processes.snapshots = c.snapshots;
    EditRun run = runOnTwoTileDock(c.args, fake);
    // In the row without a Dock the opening half of the bracket lets the edit go ahead, but the
    // closing half finds nothing to resume and fails. The status is therefore 1 although Editor is
    // gone.
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.labels, c.labels);
    EXPECT_EQ(run.signals, c.signals);
    // A quit event needs a Dock to go to: one is sent when the first list holds a Dock, none when
    // it is empty.
    EXPECT_EQ(fake.quitEvents.sent.size(), c.snapshots.front().empty() ? 0u : 1u);
  }
}

// A Dock that does not come back ends the run inside the wait: the edit is
// never made.
TEST(Driver, MakesNoEditWhenTheDockDoesNotRelaunch) {
  FakePlatform fake;
  // Process 100 is the sole Dock ever listed, so no successor with a new id turns up.
  fake.processes.snapshots = {{dockProcess(100)}};
  EXPECT_EQ(runOnTwoTileDock({"remove", "Editor"}, fake).status, 1);
  EXPECT_EQ(fake.terminal.err, "ravlin: Dock did not relaunch\n");
  EXPECT_TRUE(fake.preferences.calls.empty());
  // The wait is bounded: after 15 pauses without a new Dock the run gives up. This number has to
  // change along with the driver's default wait.
  EXPECT_EQ(fake.signals.pauses.size(), 15u);
  // There is no new Dock to stop, and as nothing was stopped, nothing has to be resumed.
  EXPECT_TRUE(fake.signals.sent.empty());
}

// Built from the same macro that the driver prints, so the tests must be compiled with the same
// RAVLIN_VERSION as the driver.
constexpr const char* kVersionLine = "ravlin " RAVLIN_VERSION "\n";

// The options added for the later verbs share their first letters with none
// of the old ones, so every abbreviation that worked still means what it did.
TEST(Driver, OldAbbreviationsKeepTheirMeaning) {
  using Labels = std::vector<std::string>;
  static const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
    Labels labels;
  } cases[] = {
      {"-b is -bundle-identifier", {"remove", "-no-kill", "-b", "com.example.editor"}, 0, "", "", {"Other"}},
      {"-r is -regex", {"remove", "-no-kill", "^Ed", "-r"}, 0, "", "", {"Other"}},
      {"-b and -r together", {"-b", "-r", "remove", "-no-kill", "^com\\.example\\.ed"}, 0, "", "", {"Other"}},
      {"-h is -help", {"remove", "-h"}, 0, "", testing::kUsageRemoveText, {"Editor", "Other"}},
      {"-h before help", {"-h", "help"}, 0, "", testing::kUsageHelpText, {"Editor", "Other"}},
      {"-no-k is -no-kill", {"remove", "--no-k", "Editor"}, 0, "", "", {"Other"}},
      {"-no-d is -no-duplicate",
       {"remove", "-no-d", "-no-k", "Editor"},
       1,
       "",
       testing::kUsageRemoveText,
       {"Editor", "Other"}},
      {"-ve is -version", {"-ve"}, 0, kVersionLine, "", {"Editor", "Other"}},
      {"-ve wins over an edit",
       {"remove", "-no-kill", "Editor", "--ve"},
       0,
       kVersionLine,
       "",
       {"Editor", "Other"}},
      {"-v is ambiguous and stops remove",
       {"remove", "-no-kill", "Editor", "-v"},
       1,
       "",
       "ravlin: option '-v' is ambiguous; possibilities: '-view' '-version'\n",
       {"Editor", "Other"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.bundles.bundles["/Applications/Editor.app"] =
        testing::dict({{"CFBundleIdentifier", "com.example.editor"}});
    EditRun run = runOnTwoTileDock(c.args, fake);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(fake.terminal.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.labels, c.labels);
    EXPECT_FALSE(run.dockTouched);
  }
}

// -version anywhere, on standard output, before everything but the
// super-user refusal; and a verb's -help before everything but -version.
TEST(Driver, AnswersVersionAndVerbHelpWithoutReading) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
    // The defaults let most rows leave out the last two fields: output works and the user is an
    // ordinary one.
    bool failOutput = false;
    std::uint32_t uid = 501;
  } cases[] = {
      {"version alone", {"-version"}, 0, kVersionLine, ""},
      {"version after a verb that needs an argument", {"find", "--version"}, 0, kVersionLine, ""},
      {"version with an unknown verb", {"frobnicate", "-vers"}, 0, kVersionLine, ""},
      {"version wins over help", {"list", "-help", "-version"}, 0, kVersionLine, ""},
      {"version that cannot be written",
       {"-version"},
       1,
       "",
       "ravlin: unable to write to standard output\n",
       true},
      {"super-user refused before the version", {"-version"}, 1, "", testing::kSuperUserText, false, 0},
      {"list help", {"list", "-help"}, 0, "", testing::kUsageListText},
      {"list help before the verb, with -json", {"-he", "--json", "list"}, 0, "", testing::kUsageListText},
      {"find help without an argument", {"find", "-help"}, 0, "", testing::kUsageFindText},
      {"find help wins over its options and argument",
       {"find", "-regex", "(", "-json", "-b", "-help"},
       0,
       "",
       testing::kUsageFindText},
      {"find help wins over a bad value",
       {"find", "-position", "nowhere", "-help", "x"},
       0,
       "",
       testing::kUsageFindText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    // Setting the real id alone is enough for the row with 0, as either id being 0 brings the
    // refusal.
    fake.users.uid = c.uid;
    // Makes the version line fail to be written. The driver must notice that, say so on the error
    // side and end with 1 instead of reporting success.
    fake.terminal.failOutput = c.failOutput;
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    EXPECT_EQ(fake.terminal.out, c.out);
    EXPECT_EQ(fake.terminal.err, c.err);
    // Also holds for find with the bad position "nowhere". Values are parsed before the verb's
    // checks, but the error is just kept in the invocation, and the help is answered before anyone
    // looks at it.
    EXPECT_TRUE(fake.preferences.calls.empty());
  }
}

// A value left out ends every run but help's before anything is read: add
// and remove after the parser's line, the later verbs with a line of their
// own, even for an option they do not use.
TEST(Driver, AValueLeftOutEndsTheRunBeforeAnythingIsRead) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {"add without its position",
       {"add", "-no-kill", "/Applications/Editor.app", "-position"},
       1,
       "ravlin: option '-position' requires an argument\n"},
      {"remove without its wait",
       {"remove", "-no-kill", "Editor", "--wait"},
       1,
       "ravlin: option '--wait' requires an argument\n"},
      {"find, for a position it does not use",
       {"find", "Editor", "-position"},
       2,
       "ravlin: find: option \"-position\" needs a value\n"},
      {"list, for a wait it does not use",
       {"list", "-wa"},
       1,
       "ravlin: list: option \"-wa\" needs a value\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    EXPECT_EQ(fake.terminal.err, c.err);
    EXPECT_TRUE(fake.preferences.calls.empty());
    EXPECT_EQ(fake.processes.walks, 0);
  }
}

}  // namespace
}  // namespace ravlin

namespace ravlin {
namespace {

using testing::FakePlatform;
using testing::runDriver;

// A later verb stops at an option it cannot make out, with one line of its
// own and before anything is read; add and remove stop after the parser's
// line, help goes on. -version, then a later verb's -help, still answer first.
TEST(Driver, LaterVerbsRefuseOptionsTheyCannotMakeOut) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;
    std::string err;
  } cases[] = {
      {"unknown before a move",
       {"move", "-dryrn", "-position", "1", "Mail"},
       1,
       "",
       "ravlin: move: unknown option \"-dryrn\"\n"},
      {"unknown gives find its error status",
       {"find", "--bogus", "Editor"},
       2,
       "",
       "ravlin: find: unknown option \"--bogus\"\n"},
      {"unknown before the verb", {"-frob", "list"}, 1, "", "ravlin: list: unknown option \"-frob\"\n"},
      {"unknown with a value, written up to the =",
       {"restore", "--frob=1", "f"},
       1,
       "",
       "ravlin: restore: unknown option \"--frob\"\n"},
      {"ambiguous -v", {"spacer", "-v"}, 1, "", "ravlin: spacer: ambiguous option \"-v\"\n"},
      {"ambiguous with a value",
       {"link", "--no=3", "https://example.com"},
       1,
       "",
       "ravlin: link: ambiguous option \"--no\"\n"},
      {"unknown to save", {"save", "-x", "out.plist"}, 1, "", "ravlin: save: unknown option \"-x\"\n"},
      {"unknown to apply",
       {"apply", "-jsonx", "layout.json"},
       1,
       "",
       "ravlin: apply: unknown option \"-jsonx\"\n"},
      {"a flag given a value",
       {"list", "--json=1"},
       1,
       "",
       "ravlin: list: option \"--json\" takes no value\n"},
      {"the first wrong option is the one named",
       {"list", "-zz", "-v"},
       1,
       "",
       "ravlin: list: unknown option \"-zz\"\n"},
      {"a control character is escaped",
       {"list", "-a\nb"},
       1,
       "",
       "ravlin: list: unknown option \"-a\\nb\"\n"},
      {"-version first", {"list", "-bogus", "-version"}, 0, "ravlin " RAVLIN_VERSION "\n", ""},
      {"then the verb's help", {"find", "-bogus", "-help", "x"}, 0, "", testing::kUsageFindText},
      {"-check is known", {"list", "-check"}, 0, "", ""},
      {"add stops", {"add", "-frob"}, 1, "", "ravlin: unrecognized option '-frob'\n"},
      {"remove stops",
       {"remove", "-v"},
       1,
       "",
       "ravlin: option '-v' is ambiguous; possibilities: '-view' '-version'\n"},
      {"help goes on",
       {"help", "--json=1"},
       0,
       "",
       std::string("ravlin: option '--json' doesn't allow an argument\n") + testing::kUsageText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    EXPECT_EQ(fake.terminal.out, c.out);
    EXPECT_EQ(fake.terminal.err, c.err);
    if (c.status != 0) {
      EXPECT_TRUE(fake.preferences.calls.empty()) << "the preferences were read";
    }
    EXPECT_EQ(fake.processes.walks, 0);
  }
}

// A value echoed in a message is escaped, so the message stays one line
// however many line ends the value holds.
TEST(Driver, EscapesARefusedValueIntoOneLine) {
  // Covers both kinds of verb: add is one of the first verbs and still refuses a bad value in the
  // same one-line form as spacer and move. The expected texts show the escaping: a tab becomes a
  // backslash and a t, and a backslash is doubled.
  static const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"section", {"spacer", "-section", "a\nb"}, "ravlin: spacer: invalid value \"a\\nb\" for -section\n"},
      {"label", {"add", "-label", "", "/x"}, "ravlin: add: invalid value \"\" for -label\n"},
      {"tab and backslash",
       {"move", "-position", "\t\\", "x"},
       "ravlin: move: invalid value \"\\t\\\\\" for -position\n"},
      {"a value of many lines",
       {"move", "-position", std::string(100000, '\n'), "x"},
       "ravlin: move: invalid value \"" +
           [] {
             std::string escaped;
             // Each line end turns into two characters, so the 100,000 of them must come back as
             // 200,000 characters, with nothing cut off.
             for (int i = 0; i < 100000; ++i) escaped += "\\n";
             return escaped;
           }() +
           "\" for -position\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    EXPECT_EQ(runDriver(fake, c.args), 1);
    EXPECT_EQ(fake.terminal.err, c.err);
    // A value is refused before anything is read, so a bad option cannot leave a half-made edit
    // behind.
    EXPECT_TRUE(fake.preferences.calls.empty());
  }
}

}  // namespace
}  // namespace ravlin

namespace ravlin {
namespace {

// The new verbs answer -help before anything else, are known by their
// beginning, and -kind and -at take the abbreviations the table allows.
TEST(Driver, SetAndExportAndTheSelectionOptions) {
  static const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* errBegins;
  } cases[] = {
      {"set help wins over a bad value and a missing argument",
       {"set", "-at", "0", "-help"},
       0,
       "ravlin set: "},
      {"export help", {"export", "-help"}, 0, "ravlin export: "},
      {"-a is -at", {"find", "-a", "0", "-section", "apps"}, 2, "ravlin: find: invalid value \"0\" for -at"},
      {"-k is -kind", {"find", "-k=", "x"}, 2, "ravlin: find: invalid value \"\" for -kind"},
      {"-at needs -section before the argument is missed",
       {"move", "-position", "1", "-at", "2"},
       1,
       "ravlin: move: -at needs -section"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    EXPECT_EQ(runDriver(fake, c.args), c.status);
    EXPECT_EQ(fake.terminal.out, "");
    EXPECT_EQ(fake.terminal.err.rfind(c.errBegins, 0), 0u) << fake.terminal.err;
    EXPECT_TRUE(fake.preferences.calls.empty());
  }
}

}  // namespace
}  // namespace ravlin
