// The super-user acting for an account with -user: the built tool run as
// root, for an account of the test's own whose home is a fresh folder.
#include "tests/support/dock_lock.h"
#include "tests/support/e2e.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ravlin::testing {
namespace {

namespace fs = std::filesystem;

// Every path below root, root included, with the owner that is not the
// account's; empty when the account owns all.
std::vector<std::string> notOwnedBy(const std::string& root, uid_t uid, gid_t gid) {
  std::vector<std::string> found;
  auto check = [&](const fs::path& p) {
    struct stat info {};
    if (::lstat(p.c_str(), &info) != 0 || info.st_uid != uid || info.st_gid != gid) {
      found.push_back(p.string() + " " + std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid));
    }
  };
  check(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) check(entry.path());
  return found;
}

bool emptyFolder(const std::string& path) {
  return fs::is_directory(path) && fs::is_empty(path);
}

// What the account's edit leaves is the account's: the Dock file written
// anew and its lock, found through the account's own home whatever HOME the
// super-user had; by name or by user id alike.
TEST(UserEndToEnd, AnEditForAnAccountIsTheAccounts) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TestAccount account;
  const std::string dock = account.home() + "/Library/Preferences/com.apple.dock.plist";
  RunResult seeded = runPython(
      "import os, plistlib, sys\n"
      "os.makedirs(os.path.dirname(sys.argv[1]))\n"
      "plistlib.dump({'persistent-apps': [], 'persistent-others': []}, open(sys.argv[1], 'wb'),"
      " fmt=plistlib.FMT_BINARY)\n"
      "for p in (sys.argv[1], os.path.dirname(sys.argv[1]), os.path.dirname(os.path.dirname(sys.argv[1]))):\n"
      "    os.chown(p, int(sys.argv[2]), int(sys.argv[3]))\n",
      {dock, std::to_string(account.uid()), std::to_string(account.gid())});
  ASSERT_EQ(seeded.status, 0) << seeded.err;
  // Appended, not concatenated: GCC 12 sees a false overlap in "+" + text.
  std::string plusUid(1, '+');
  plusUid += std::to_string(account.uid());
  for (const std::string& who : {account.name(), std::to_string(account.uid()), plusUid}) {
    SCOPED_TRACE(who);
    struct stat before {};
    ASSERT_EQ(::stat(dock.c_str(), &before), 0);
    RunResult r = account.runAsRoot({"spacer", "-no-kill", "-user", who});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    // The old file lives until the new one is renamed over it, so a file
    // that the run made has another inode.
    struct stat after {};
    ASSERT_EQ(::stat(dock.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was not written anew";
  }
  EXPECT_TRUE(fs::is_regular_file(dock + ".lock"));
  EXPECT_EQ(notOwnedBy(account.home(), account.uid(), account.gid()), std::vector<std::string>{});
  EXPECT_TRUE(emptyFolder(account.callerHome()));

  RunResult read = runPython(
      "import plistlib, sys\n"
      "print(len(plistlib.load(open(sys.argv[1], 'rb'))['persistent-apps']))\n",
      {dock});
  EXPECT_EQ(read.out, "3\n") << read.err;
}

// A layout or a saved Dock kept where only the super-user may read serves
// every account: it is opened before the switch and read after it. What
// save writes is opened as the account, so a place only the super-user may
// write is refused.
TEST(UserEndToEnd, FilesReadAreOpenedWithTheSuperUsersRights) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TestAccount account;
  const std::string fleet = account.callerHome() + "/fleet";
  fs::create_directories(fleet);
  fs::permissions(fleet, fs::perms(0700));
  { std::ofstream(fleet + "/layout.json") << R"({"apps": [], "others": []})"; }
  fs::permissions(fleet + "/layout.json", fs::perms(0600));

  RunResult check = account.runForAccount({"apply", "-check", fleet + "/layout.json"});
  EXPECT_NE(check.status, 1) << check.err;
  EXPECT_EQ(check.err, "");
  RunResult applied = account.runForAccount({"apply", "-no-kill", fleet + "/layout.json"});
  EXPECT_EQ(applied.status, 0) << applied.err;

  RunResult saved = account.runForAccount({"save", "-"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  { std::ofstream(fleet + "/saved.plist") << saved.out; }
  fs::permissions(fleet + "/saved.plist", fs::perms(0600));
  RunResult restored = account.runForAccount({"restore", "-check", fleet + "/saved.plist"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(restored.err, "");

  RunResult refused = account.runForAccount({"save", "-dry-run", fleet + "/out.plist"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "ravlin: save: " + fleet + "/out.plist: Permission denied\n");
  EXPECT_FALSE(fs::exists(fleet + "/out.plist"));
  fs::remove_all(fleet);
}

// A Dock of its own for a home folder: the stand-in in HOME/Dock.app under
// its relauncher, run as the home's owner with an empty Dock stored; its
// record is HOME/dock-standin.log. Stopped, with its group, at the end.
class HomeDock {
 public:
  HomeDock(const std::string& home, uid_t uid, gid_t gid) : home_(home) {
    const std::string dock = home + "/Dock.app/Contents/MacOS/Dock";
    fs::create_directories(fs::path(dock).parent_path());
    fs::copy_file(DOCK_STANDIN_BINARY, dock);
    fs::permissions(dock, fs::perms(0755));
    RunResult python = runPython(R"(
import os, plistlib, sys
home, uid, gid = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(home + "/Library/Preferences", exist_ok=True)
with open(home + "/Dock.app/Contents/Info.plist", "wb") as f:
    plistlib.dump({"CFBundleIdentifier": "com.apple.dock", "CFBundleSignature": "dock"}, f)
with open(home + "/Library/Preferences/com.apple.dock.plist", "wb") as f:
    plistlib.dump({"persistent-apps": [], "persistent-others": []}, f, fmt=plistlib.FMT_BINARY)
for folder, names, files in os.walk(home):
    for name in [folder] + [os.path.join(folder, n) for n in names + files]:
        os.lchown(name, uid, gid)
)",
                                 {home, std::to_string(uid), std::to_string(gid)});
    if (python.status != 0) throw std::runtime_error(python.err);

    std::vector<std::string> strings = {
        reachableCopy(DOCK_RELAUNCHER_BINARY), "-delay-ms", "80", dock, "PATH=/usr/bin:/bin", "HOME=" + home};
    std::vector<char*> argv = {strings[0].data(), strings[1].data(), strings[2].data(), strings[3].data(),
                               nullptr};
    std::vector<char*> envp = {strings[4].data(), strings[5].data(), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      int devnull = ::open("/dev/null", O_RDWR);
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
          ::setresuid(uid, uid, uid) != 0) {
        ::_exit(126);
      }
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);
  }

  ~HomeDock() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, &status, WNOHANG);
  }
  HomeDock(const HomeDock&) = delete;
  HomeDock& operator=(const HomeDock&) = delete;

  // What the record holds: "start apps=... others=...", "quit", "exited 0", ...
  // one entry per line, without the pids.
  std::vector<std::string> record() const {
    std::ifstream file(home_ + "/dock-standin.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
  }

  // Waits up to 20 seconds for the record's last line to be `line`.
  bool waitForLast(const std::string& line) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const std::vector<std::string> seen = record();
      if (!seen.empty() && seen.back() == line) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  std::string home_;
  pid_t pid_ = -1;
};

// The Dock that an edit for an account restarts is that account's, and no
// other user's Dock is touched.
TEST(UserEndToEnd, AnEditForAnAccountRestartsItsDock) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  DockLock dockLock;  // the bystander is the test user's, whose Docks other tests quit
  TestAccount account;
  Sandbox bystanderHome;
  HomeDock bystander(bystanderHome.home(), testUserId(), testGroupId());
  HomeDock dock(account.home(), account.uid(), account.gid());
  ASSERT_TRUE(bystander.waitForLast("start apps= others="));
  ASSERT_TRUE(dock.waitForLast("start apps= others="));

  RunResult r = account.runForAccount({"spacer"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The first Dock quits; its successor is frozen through the edit (maybe
  // before it records its start) and ended; the one after it shows the
  // spacer.
  EXPECT_TRUE(dock.waitForLast("start apps=[] others=")) << ::testing::PrintToString(dock.record());
  std::vector<std::string> seen = dock.record();
  ASSERT_GE(seen.size(), 2U);
  EXPECT_EQ(seen[0], "start apps= others=");
  EXPECT_EQ(seen[1], "quit");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "killed SIGHUP"), 1) << ::testing::PrintToString(seen);
  EXPECT_EQ(bystander.record(), std::vector<std::string>{"start apps= others="});
}

// -version and help run as the account, after the switch, with the answer
// the account itself would get; nothing is left behind.
TEST(UserEndToEnd, VersionAndHelpForAnAccount) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TestAccount account;
  Sandbox sandbox;
  static const std::vector<std::vector<std::string>> commandLines = {
      {"-version"}, {"help"}, {"list", "-help"}};
  for (const auto& args : commandLines) {
    SCOPED_TRACE(args[0]);
    RunResult own = sandbox.run(args);
    // The last -user is the one taken.
    std::vector<std::string> forAccount = {"--user=ravlin-nobody"};
    forAccount.insert(forAccount.end(), args.begin(), args.end());
    forAccount.insert(forAccount.end(), {"-us", account.name()});
    RunResult r = account.runAsRoot(forAccount);
    EXPECT_EQ(r.status, own.status);
    EXPECT_EQ(r.out, own.out);
    EXPECT_EQ(r.err, own.err);
  }
  EXPECT_TRUE(emptyFolder(account.home()));
  EXPECT_TRUE(emptyFolder(account.callerHome()));
}

// Each refusal is one line and a failure status, and leaves nothing behind:
// not in the account's home, not in the super-user's.
TEST(UserEndToEnd, RefusesWhatItCannotActFor) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TestAccount account;
  TestAccount homeless;
  fs::remove(homeless.home());
  TestAccount shut;
  ::chmod(shut.home().c_str(), 0);
  const std::string longName(10000, 'n');
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {"no such account",
       {"-user", "ravlin-nobody", "spacer", "-no-kill"},
       1,
       "ravlin: no account \"ravlin-nobody\"\n"},
      {"no such account, find",
       {"find", "-user", "ravlin-nobody", "x"},
       2,
       "ravlin: no account \"ravlin-nobody\"\n"},
      {"the super-user's account",
       {"spacer", "-no-kill", "-user", "root"},
       1,
       "ravlin: super-user not permitted for your own good\n"},
      {"the super-user's id",
       {"spacer", "-no-kill", "-user", "0"},
       1,
       "ravlin: super-user not permitted for your own good\n"},
      {"an empty name", {"spacer", "-no-kill", "-user", ""}, 1, "ravlin: no account \"\"\n"},
      {"a name with a newline",
       {"spacer", "-no-kill", "-user", account.name() + "\n"},
       1,
       "ravlin: no account \"" + account.name() + "\\n\"\n"},
      {"a name of 10,000 bytes",
       {"spacer", "-no-kill", "-user", longName},
       1,
       "ravlin: no account \"" + longName + "\"\n"},
      {"an id out of range",
       {"spacer", "-no-kill", "-user", "4294967296"},
       1,
       "ravlin: no account \"4294967296\"\n"},
      {"a home that is not there",
       {"spacer", "-no-kill", "-user", homeless.name()},
       1,
       "ravlin: unable to become \"" + homeless.name() + "\"\n"},
      {"a home the account may not read",
       {"spacer", "-no-kill", "-user", shut.name()},
       1,
       "ravlin: unable to become \"" + shut.name() + "\"\n"},
      {"no -user, as before",
       {"spacer", "-no-kill", "-bogus"},
       1,
       "ravlin: super-user not permitted for your own good\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = account.runAsRoot(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(homeless.home()));
  ::chmod(shut.home().c_str(), 0700);
  for (const TestAccount* a : {&account, &homeless, &shut}) {
    EXPECT_TRUE(!fs::exists(a->home()) || emptyFolder(a->home())) << a->home();
    EXPECT_TRUE(emptyFolder(a->callerHome())) << a->callerHome();
  }

  // Without the super-user's ids, -user is refused as well.
  Sandbox sandbox;
  RunResult r = sandbox.run({"spacer", "-no-kill", "-user", account.name()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ravlin: -user needs the super-user\n");
  EXPECT_FALSE(fs::exists(sandbox.preferencesFile()));
  EXPECT_TRUE(emptyFolder(account.home()));
}

}  // namespace
}  // namespace ravlin::testing
