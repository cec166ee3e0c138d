// The Dock restart end to end: ravlin, the Dock stand-in and its relauncher,
// all run as the unprivileged test user on a sandbox HOME.
#include "tests/support/dock_lock.h"
#include "tests/support/e2e.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ravlin::testing {
namespace {

namespace fs = std::filesystem;

// A program run in the background as the test user, in a process group of
// its own; asked to stop (SIGTERM) when the test is done, and its whole group
// killed after it.
class Background {
 public:
  Background(const Sandbox& sandbox, const std::vector<std::string>& argv) {
    sandbox.handOver();
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + sandbox.home()};
    std::vector<std::string> args = argv;
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> argp;
    for (auto& s : args) argp.push_back(s.data());
    argp.push_back(nullptr);
    const bool switchUser = ::geteuid() == 0;
    const uid_t uid = testUserId();
    const gid_t gid = testGroupId();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
      }
      if (switchUser && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                         ::setresuid(uid, uid, uid) != 0)) {
        ::_exit(126);
      }
      ::execve(argp[0], argp.data(), envp.data());
      ::_exit(127);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);  // either side may get there first
  }

  ~Background() { stop(); }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  pid_t pid() const { return pid_; }

  // Asks the program to stop and waits for it; a program that does not
  // stop within the deadline is killed. The raw wait status.
  int stop() {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      pid_t got = ::waitpid(pid_, &status_, WNOHANG);
      if (got == pid_ || (got < 0 && errno != EINTR)) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid_, SIGKILL);  // whatever of the group is left
    pid_ = -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// One line of the record that the stand-in and the relauncher keep.
struct Event {
  std::string pid;
  std::string what;    // "start", "quit", "stopped", "continued", "exited", "killed"
  std::string detail;  // what a start showed; the status or signal of an end
};

bool waitUntil(const std::function<bool()>& condition, int seconds = 20) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// A sandbox with the Dock stand-in's bundle and a starter Dock: Editor in
// the applications, Documents among the others.
class DockE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder :
         {"Applications/Editor.app/Contents", "Documents", "Downloads", "Dock.app/Contents/MacOS"}) {
      sandbox_.makeDirectories(folder);
    }
    fs::copy_file(DOCK_STANDIN_BINARY, dockExecutable());
    fs::permissions(dockExecutable(), fs::perms(0755));
    RunResult python = runPython(R"(
import plistlib, sys
home = sys.argv[1]
def dump(path, value, fmt):
    with open(home + path, "wb") as f:
        plistlib.dump(value, f, fmt=fmt)
dump("/Dock.app/Contents/Info.plist",
     {"CFBundleIdentifier": "com.apple.dock", "CFBundleSignature": "dock"}, plistlib.FMT_XML)
dump("/Applications/Editor.app/Contents/Info.plist",
     {"CFBundleIdentifier": "com.example.editor"}, plistlib.FMT_XML)
def tile(kind, label, path):
    return {"GUID": 1234567, "tile-type": kind,
            "tile-data": {"file-label": label, "file-type": 41 if kind == "file-tile" else 2,
                          "file-data": {"_CFURLString": "file://" + path + "/", "_CFURLStringType": 15}}}
import os
os.makedirs(home + "/Library/Preferences", exist_ok=True)
dump("/Library/Preferences/com.apple.dock.plist",
     {"version": 1, "tilesize": 48.0,
      "persistent-apps": [tile("file-tile", "Editor", home + "/Applications/Editor.app")],
      "persistent-others": [tile("directory-tile", "Documents", home + "/Documents")]},
     plistlib.FMT_BINARY)
)",
                                 {sandbox_.home()});
    ASSERT_EQ(python.status, 0) << python.err;
  }

  std::string dockExecutable() const { return sandbox_.path("Dock.app/Contents/MacOS/Dock"); }

  std::unique_ptr<Background> startRelauncher() {
    return std::make_unique<Background>(
        sandbox_,
        std::vector<std::string>{reachableCopy(DOCK_RELAUNCHER_BINARY), "-delay-ms", "80", dockExecutable()});
  }

  std::vector<Event> events() const {
    std::vector<Event> all;
    std::istringstream lines(sandbox_.readFile("dock-standin.log"));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      Event e;
      fields >> e.pid >> e.what;
      std::getline(fields >> std::ws, e.detail);
      all.push_back(e);
    }
    return all;
  }

  // What befell one pid, in order: "start", "quit", "exited 0", ...
  std::vector<std::string> eventsOf(const std::string& pid) const {
    std::vector<std::string> kinds;
    for (const Event& e : events()) {
      if (e.pid == pid)
        kinds.push_back(e.detail.empty() || e.what == "start" ? e.what : e.what + " " + e.detail);
    }
    return kinds;
  }

  // Waits for the next Dock start after the first `after` events; nullopt
  // if none comes.
  std::optional<Event> nextStart(std::size_t after) const {
    std::optional<Event> found;
    waitUntil([&] {
      std::vector<Event> all = events();
      for (std::size_t i = after; i < all.size(); ++i) {
        if (all[i].what == "start") {
          found = all[i];
          return true;
        }
      }
      return false;
    });
    return found;
  }

  std::string readDock() const {
    RunResult r = runPython(R"(
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    d = plistlib.load(f)
for section in ("persistent-apps", "persistent-others"):
    print(section + ":", ",".join(t.get("tile-data", {}).get("file-label", "") for t in d.get(section, [])))
)",
                            {sandbox_.preferencesFile()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  DockLock dockLock_;  // declared first, so released after the sandbox and every process of the test
  Sandbox sandbox_;
};

// The children of a process, from /proc.
std::vector<std::string> childrenOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<std::string> pids;
  for (std::string child; file >> child;) pids.push_back(child);
  return pids;
}

// The one-letter state of /proc/PID/stat: 'T' when stopped.
char stateOf(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// A stopped child of the relauncher other than `besides`; empty if none is.
std::string frozenChild(pid_t relauncher, const std::string& besides = "") {
  for (const std::string& child : childrenOf(relauncher)) {
    if (child != besides && stateOf(child) == 'T') return child;
  }
  return "";
}

// Waits for the relaunched Dock, any but `besides`, to be frozen; its pid,
// empty if none is.
std::string waitForFrozen(pid_t relauncher, const std::string& besides) {
  std::string frozen;
  waitUntil([&] { return !(frozen = frozenChild(relauncher, besides)).empty(); });
  return frozen;
}

// Holds the preferences' edit lock, as a concurrent edit would, so that the
// test can look at the Dock while ravlin's edit waits for it.
class EditLock {
 public:
  explicit EditLock(const Sandbox& sandbox) {
    std::string path = sandbox.preferencesFile() + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    sandbox.handOver();  // the lock file must be the user's to open
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) release();
  }
  ~EditLock() { release(); }
  EditLock(const EditLock&) = delete;
  EditLock& operator=(const EditLock&) = delete;

  bool held() const { return fd_ >= 0; }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

TEST_F(DockE2e, AddAndRemoveRestartTheDockAroundTheEdit) {
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  EXPECT_EQ(first->detail, "apps=[Editor] others=[Documents]");

  static const struct {
    const char* name;
    std::vector<std::string> args;  // "HOME/" stands for the sandbox
    const char* shown;
  } steps[] = {
      {"add", {"add", "HOME/Downloads"}, "apps=[Editor] others=[Documents][Downloads]"},
      {"remove", {"remove", "Editor"}, "apps= others=[Documents][Downloads]"},
  };
  std::string runningDock = first->pid;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    std::vector<std::string> args;
    for (std::string a : step.args) {
      if (a.rfind("HOME/", 0) == 0) a = sandbox_.path(a.substr(5));
      args.push_back(a);
    }

    EditLock lock(sandbox_);
    ASSERT_TRUE(lock.held());
    RunResult r;
    std::thread run([&] { r = sandbox_.run(args); });
    // With the edit held up, the relaunched Dock must be there and frozen.
    const std::string frozen = waitForFrozen(relauncher->pid(), runningDock);
    bool sawFrozen = !frozen.empty();
    bool sawStopRecorded = sawFrozen && waitUntil([&] {
                             std::vector<std::string> seen = eventsOf(frozen);
                             return std::find(seen.begin(), seen.end(), "stopped") != seen.end();
                           });
    lock.release();
    run.join();
    ASSERT_TRUE(sawFrozen) << "no relaunched Dock was frozen while the edit waited";
    EXPECT_TRUE(sawStopRecorded);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");

    std::vector<std::string> quitting = eventsOf(runningDock);
    ASSERT_GE(quitting.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(quitting.end() - 2, quitting.end()),
              (std::vector<std::string>{"quit", "exited 0"}))
        << "the running Dock was asked to quit";

    // Ended after the edit, by ravlin's SIGHUP; the Dock that starts next
    // shows the change.
    std::size_t endedAt = 0;
    ASSERT_TRUE(waitUntil([&] {
      std::vector<Event> all = events();
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].pid == frozen && all[i].what == "killed") endedAt = i + 1;
      }
      return endedAt != 0;
    })) << "the frozen Dock was never ended";
    EXPECT_EQ(events()[endedAt - 1].detail, "SIGHUP");
    std::optional<Event> next = nextStart(endedAt);
    ASSERT_TRUE(next.has_value()) << "no Dock started after the restart";
    EXPECT_EQ(next->detail, step.shown);
    runningDock = next->pid;
  }
}

// The parent's pid from /proc/PID/stat; -1 when it cannot be read.
pid_t parentOf(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  pid_t parent = -1;
  fields >> state >> parent;
  return parent;
}

// The pid of the copy of ravlin this test started, from /proc; -1 when none
// runs. Only the test's own child counts: what ravlin forks runs the same
// program.
pid_t runningRavlin() {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    fs::path exe = fs::read_symlink(entry.path() / "exe", error);
    if (!error && exe == ravlinBinary() && parentOf(entry.path().filename()) == ::getpid())
      return static_cast<pid_t>(std::stol(entry.path().filename()));
  }
  return -1;
}

// A run that ends on a signal while it holds the Dock frozen lets the Dock
// run again within a second, even when the signal cannot be caught; the edit
// it never made stays unmade.
TEST_F(DockE2e, ARunEndedBySignalLetsTheFrozenDockRunAgain) {
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  const std::string before = sandbox_.readFile("Library/Preferences/com.apple.dock.plist");

  static const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGPIPE", SIGPIPE}, {"SIGKILL", SIGKILL}};
  std::string runningDock = first->pid;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditLock lock(sandbox_);
    ASSERT_TRUE(lock.held());
    RunResult r;
    std::thread run([&] { r = sandbox_.run({"remove", "Editor"}); });
    const std::string frozen = waitForFrozen(relauncher->pid(), runningDock);
    bool sawFrozen = !frozen.empty();
    pid_t ravlin = sawFrozen ? runningRavlin() : -1;
    if (ravlin > 0) ::kill(ravlin, c.signal);
    bool resumed = sawFrozen && waitUntil([&] { return stateOf(frozen) != 'T'; }, 1);
    lock.release();
    run.join();
    ASSERT_TRUE(sawFrozen) << "no relaunched Dock was frozen while the edit waited";
    ASSERT_GT(ravlin, 0) << "ravlin was not found running";
    EXPECT_EQ(r.status, 128 + c.signal) << r.err;
    EXPECT_TRUE(resumed) << "the Dock stayed frozen";
    std::vector<std::string> seen = eventsOf(frozen);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "continued"), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), "killed SIGHUP"), seen.end()) << "ended as if the edit ran";
    EXPECT_EQ(sandbox_.readFile("Library/Preferences/com.apple.dock.plist"), before);
    runningDock = frozen;
  }
}

// The terminal's stop signals cannot park a run that holds the Dock frozen:
// ravlin goes on, and once the edit lock is free the edit is made.
TEST_F(DockE2e, StopSignalsFromTheTerminalDoNotStopARunThatHoldsTheDockFrozen) {
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  EditLock lock(sandbox_);
  ASSERT_TRUE(lock.held());
  RunResult r;
  std::thread run([&] { r = sandbox_.run({"remove", "Editor"}); });
  const std::string frozen = waitForFrozen(relauncher->pid(), first->pid);
  bool sawFrozen = !frozen.empty();
  pid_t ravlin = sawFrozen ? runningRavlin() : -1;
  static const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGTSTP", SIGTSTP}, {"SIGTTIN", SIGTTIN}, {"SIGTTOU", SIGTTOU}};
  std::vector<std::string> stoppedBy;
  for (const auto& c : cases) {
    if (ravlin <= 0) break;
    ::kill(ravlin, c.signal);
    // A stop takes effect as the signal is delivered, long before this.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (stateOf(std::to_string(ravlin)) == 'T') {
      stoppedBy.push_back(c.name);
      ::kill(ravlin, SIGCONT);
    }
  }
  lock.release();
  run.join();
  ASSERT_TRUE(sawFrozen) << "no relaunched Dock was frozen while the edit waited";
  ASSERT_GT(ravlin, 0) << "ravlin was not found running";
  EXPECT_EQ(stoppedBy, std::vector<std::string>{}) << "ravlin stopped with the Dock frozen";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readDock(), "persistent-apps: \npersistent-others: Documents\n");
}

// An edit lock that another run keeps is waited for at most 10 seconds while
// the Dock is frozen; then the run gives up, writes nothing and lets the
// Dock run again.
TEST_F(DockE2e, ALockHeldTooLongIsReportedBusyAndTheDockRunsAgain) {
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  const std::string before = sandbox_.readFile("Library/Preferences/com.apple.dock.plist");
  EditLock lock(sandbox_);
  ASSERT_TRUE(lock.held());
  RunResult r;
  std::atomic<bool> done{false};
  std::thread run([&] {
    r = sandbox_.run({"remove", "Editor"});
    done = true;
  });
  // Well past the bound; a run that still waits then gets the lock.
  const bool gaveUp = waitUntil([&] { return done.load(); }, 15);
  lock.release();
  run.join();
  EXPECT_TRUE(gaveUp) << "the run waited for the lock past its bound";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ravlin: the Dock preferences are busy\n");
  EXPECT_EQ(sandbox_.readFile("Library/Preferences/com.apple.dock.plist"), before);
  bool running = waitUntil([&] {
    std::vector<std::string> children = childrenOf(relauncher->pid());
    return !children.empty() && std::none_of(children.begin(), children.end(),
                                             [](const std::string& c) { return stateOf(c) == 'T'; });
  });
  EXPECT_TRUE(running) << "a Dock stayed frozen";
}

// True while pid waits for a flock that another process holds: the kernel
// lists such a waiter in /proc/locks after "->".
bool waitsForAFlock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, arrow, kind, mode, access, holder;
    fields >> number >> arrow >> kind >> mode >> access >> holder;
    if (arrow == "->" && kind == "FLOCK" && holder == std::to_string(pid)) return true;
  }
  return false;
}

// Waits for the copy of ravlin this test started to wait for a flock; its
// pid, -1 if it never does.
pid_t waitForRavlinAtALock() {
  pid_t ravlin = -1;
  const bool waiting = waitUntil([&] {
    ravlin = runningRavlin();
    return ravlin > 0 && waitsForAFlock(ravlin);
  });
  return waiting ? ravlin : -1;
}

// What befell a Dock that an edit froze, without its "continued" and its
// "start". A continue that the end follows at once may never be seen by the
// relauncher (a stopped process ends by SIGHUP only once it has been let
// run), and a Dock frozen as soon as it is seen may be ended before it has
// read its preferences and so before it records a start.
std::vector<std::string> asFrozen(std::vector<std::string> seen) {
  std::erase(seen, "continued");
  std::erase(seen, "start");
  return seen;
}

// The index just past the event that ended pid; 0 until it has ended.
std::size_t endOf(const std::vector<Event>& all, const std::string& pid) {
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].pid == pid && (all[i].what == "killed" || all[i].what == "exited")) return i + 1;
  }
  return 0;
}

// A later verb takes the edit lock before it touches the Dock: while another
// run holds it, the Dock runs, never asked to quit. Once it is free: quit,
// relaunch, freeze, write, resume, end, and the next Dock shows the change.
TEST_F(DockE2e, ALaterVerbWaitsForTheLockWithTheDockRunningThenRestartsItInOrder) {
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  EditLock lock(sandbox_);
  ASSERT_TRUE(lock.held());
  RunResult r;
  std::thread run([&] { r = sandbox_.run({"spacer"}); });
  const pid_t ravlin = waitForRavlinAtALock();
  const bool waiting = ravlin > 0;
  const std::vector<std::string> whileWaiting = eventsOf(first->pid);
  const char stateWhileWaiting = stateOf(first->pid);
  lock.release();
  run.join();
  ASSERT_TRUE(waiting) << "ravlin was never seen waiting for the lock";
  EXPECT_EQ(whileWaiting, std::vector<std::string>{"start"}) << "the Dock was touched before the lock";
  EXPECT_NE(stateWhileWaiting, 'T');
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  // The relaunched Dock is the first one frozen; if it read its preferences
  // before the freeze, it read the old ones.
  std::string relaunched;
  ASSERT_TRUE(waitUntil([&] {
    for (const Event& e : events()) {
      if (e.what == "stopped") relaunched = e.pid;
      if (!relaunched.empty()) return true;
    }
    return false;
  }));
  for (const Event& e : events()) {
    if (e.pid != relaunched) continue;
    if (e.what == "stopped") break;
    if (e.what == "start") {
      EXPECT_EQ(e.detail, "apps=[Editor] others=[Documents]") << "the write came before the freeze";
    }
  }
  EXPECT_EQ(eventsOf(first->pid), (std::vector<std::string>{"start", "quit", "exited 0"}));
  std::size_t ended = 0;
  ASSERT_TRUE(waitUntil([&] { return (ended = endOf(events(), relaunched)) != 0; }));
  EXPECT_EQ(asFrozen(eventsOf(relaunched)), (std::vector<std::string>{"stopped", "killed SIGHUP"}));
  std::optional<Event> next = nextStart(ended);
  ASSERT_TRUE(next.has_value()) << "no Dock started after the restart";
  EXPECT_EQ(next->detail, "apps=[Editor][] others=[Documents]");
}

// Ending every ravlin by name, even with SIGKILL, leaves the guardian, which
// lets the Dock that the run froze go on.
TEST_F(DockE2e, EndingEveryRavlinByNameLeavesTheGuardianToLetTheDockRun) {
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  static const struct {
    const char* name;
    std::vector<std::string> command;
  } cases[] = {
      {"killall -9", {"/usr/bin/killall", "-9", "ravlin"}},
      {"pkill -KILL -x", {"/usr/bin/pkill", "-KILL", "-x", "ravlin"}},
  };
  std::string runningDock = first->pid;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // add freezes the Dock before it waits for the lock.
    EditLock lock(sandbox_);
    ASSERT_TRUE(lock.held());
    RunResult r;
    std::thread run([&] { r = sandbox_.run({"add", sandbox_.path("Downloads")}); });
    const std::string frozen = waitForFrozen(relauncher->pid(), runningDock);
    const bool sawFrozen = !frozen.empty();
    const RunResult killed = sawFrozen ? sandbox_.runAsUser(c.command) : RunResult{};
    const bool resumed = sawFrozen && waitUntil([&] { return stateOf(frozen) != 'T'; });
    lock.release();
    run.join();
    ASSERT_TRUE(sawFrozen) << "no relaunched Dock was frozen while the edit waited";
    EXPECT_EQ(killed.status, 0) << killed.err;
    EXPECT_EQ(r.status, 128 + SIGKILL);
    EXPECT_TRUE(resumed) << "the Dock stayed frozen";
    runningDock = frozen;
  }
}

// Where /proc/PID/fd/FD points; empty when it is closed.
std::string descriptorOf(pid_t pid, int fd) {
  std::error_code error;
  const fs::path target =
      fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
  return error ? std::string() : target.string();
}

// Started with its standard input and output closed, ravlin holds them on
// /dev/null, so that neither the edit lock nor the guardian's socket can
// take their place: the guardian stands by while the Dock is frozen, and
// lets it run when ravlin is killed.
TEST_F(DockE2e, ARunStartedWithClosedStandardDescriptorsKeepsItsGuardian) {
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  EditLock lock(sandbox_);
  ASSERT_TRUE(lock.held());
  RunResult r;
  std::thread run([&] {
    r = sandbox_.runAsUser(
        {"/bin/sh", "-c", "exec \"$0\" add \"$1\" <&- >&-", ravlinBinary(), sandbox_.path("Downloads")});
  });
  const std::string frozen = waitForFrozen(relauncher->pid(), first->pid);
  const bool sawFrozen = !frozen.empty();
  // The shell has made itself ravlin.
  const pid_t ravlin = sawFrozen ? runningRavlin() : -1;
  const std::vector<std::string> guardians = ravlin > 0 ? childrenOf(ravlin) : std::vector<std::string>{};
  std::string guardianName;
  if (guardians.size() == 1) std::getline(std::ifstream("/proc/" + guardians[0] + "/comm"), guardianName);
  const std::string input = ravlin > 0 ? descriptorOf(ravlin, 0) : "";
  const std::string output = ravlin > 0 ? descriptorOf(ravlin, 1) : "";
  const char stillFrozen = sawFrozen ? stateOf(frozen) : '?';
  if (ravlin > 0) ::kill(ravlin, SIGKILL);
  const bool resumed = sawFrozen && waitUntil([&] { return stateOf(frozen) != 'T'; });
  lock.release();
  run.join();
  ASSERT_TRUE(sawFrozen) << "no relaunched Dock was frozen while the edit waited";
  ASSERT_GT(ravlin, 0) << "ravlin with its guardian was not found";
  EXPECT_EQ(input, "/dev/null");
  EXPECT_EQ(output, "/dev/null");
  EXPECT_EQ(guardianName, "dock-guardian");
  EXPECT_EQ(stillFrozen, 'T') << "the Dock ran while the edit waited";
  EXPECT_TRUE(resumed) << "the Dock stayed frozen";
}

// An interrupt, or the death of ravlin, once the write has begun ends the
// frozen Dock as a finished edit does, so that the Dock after it reads what
// the file holds. ravlin is stopped as the new file appears and then sent
// the signal; a round in which it had already let the Dock go is run again.
TEST_F(DockE2e, AnInterruptOnceTheWriteBeganEndsTheFrozenDock) {
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  static const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGKILL", SIGKILL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool caught = false;
    for (int round = 0; round < 5 && !caught; ++round) {
      const std::size_t before = events().size();
      const int watch = ::inotify_init1(IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      ASSERT_GE(::inotify_add_watch(watch, sandbox_.path("Library/Preferences").c_str(), IN_CREATE), 0);
      // Held until ravlin waits for it, so that its pid is known before the
      // Dock is touched.
      EditLock lock(sandbox_);
      ASSERT_TRUE(lock.held());
      RunResult r;
      std::thread run([&] { r = sandbox_.run({"spacer"}); });
      const pid_t ravlin = waitForRavlinAtALock();
      const bool waiting = ravlin > 0;
      lock.release();
      // The first file made there once the lock is free is the new copy.
      bool created = false;
      alignas(inotify_event) char buffer[4096];
      while (waiting && !created) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 20000) <= 0) break;
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          if (event->len > 0 && !std::string(event->name).ends_with(".lock")) created = true;
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
      if (created) ::kill(ravlin, SIGSTOP);
      ::close(watch);
      const std::string frozen = frozenChild(relauncher->pid());
      caught = created && !frozen.empty();
      if (caught) ::kill(ravlin, c.signal);
      if (created) ::kill(ravlin, SIGCONT);
      run.join();
      ASSERT_TRUE(waiting) << "ravlin was never seen waiting for the lock";
      ASSERT_TRUE(created) << "no new file was written";
      if (!caught) {
        EXPECT_EQ(r.status, 0) << r.err;
        continue;
      }
      EXPECT_EQ(r.status, 128 + c.signal) << r.err;
      std::size_t ended = 0;
      ASSERT_TRUE(waitUntil([&] { return (ended = endOf(events(), frozen)) != 0; }))
          << "the frozen Dock was never ended";
      EXPECT_EQ(asFrozen(eventsOf(frozen)), (std::vector<std::string>{"stopped", "killed SIGHUP"}));
      std::optional<Event> next = nextStart(std::max(ended, before));
      ASSERT_TRUE(next.has_value()) << "no Dock started after the frozen one";
      // Whether or not the rename was made, the next Dock shows the file.
      const std::string stored = readDock();
      EXPECT_EQ(next->detail.find("[]") != std::string::npos,
                stored.find("persistent-apps: Editor,") != std::string::npos ||
                    stored.find(",,") != std::string::npos || stored.find(": ,") != std::string::npos)
          << next->detail << " / " << stored;
    }
    EXPECT_TRUE(caught) << "ravlin was never caught between its write and the Dock's end";
  }
}

// Two later verbs at once: the second waits for the first's lock with the
// Dock running, and neither finds a Dock it must end gone: both succeed and
// the last Dock shows both changes.
TEST_F(DockE2e, TwoLaterVerbsAtOnceBothSucceedAndBothChangesShow) {
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  RunResult small;
  RunResult flexible;
  std::thread one([&] { small = sandbox_.run({"spacer", "small"}); });
  std::thread two([&] { flexible = sandbox_.run({"spacer", "flexible"}); });
  one.join();
  two.join();
  EXPECT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(flexible.status, 0) << flexible.err;
  EXPECT_EQ(small.err + flexible.err, "");
  EXPECT_EQ(readDock(), "persistent-apps: Editor,,\npersistent-others: Documents\n");
  const bool settled = waitUntil([&] {
    std::vector<Event> all = events();
    if (all.empty() || all.back().what != "start") return false;
    std::vector<std::string> children = childrenOf(relauncher->pid());
    return children.size() == 1 && stateOf(children[0]) != 'T';
  });
  ASSERT_TRUE(settled) << "no Dock runs unfrozen at the end";
  EXPECT_EQ(events().back().detail, "apps=[Editor][][] others=[Documents]");
}

TEST_F(DockE2e, WithNoDockRunningTheEditIsWrittenAndTheRunFails) {
  RunResult r = sandbox_.run({"add", sandbox_.path("Downloads")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readDock(), "persistent-apps: Editor\npersistent-others: Documents,Downloads\n");
}

// With no Dock running a later verb writes its change and succeeds, its
// check tells the change from none, and an option it cannot make out stops
// it with one line before anything is read.
TEST_F(DockE2e, WithNoDockRunningALaterVerbWritesAndSucceeds) {
  ASSERT_EQ(sandbox_.run({"add", "-no-kill", sandbox_.path("Downloads")}).status, 0);
  const std::string before = sandbox_.readFile("Library/Preferences/com.apple.dock.plist");

  RunResult typo = sandbox_.run({"move", "-dryrn", "-position", "1", "Downloads"});
  EXPECT_EQ(typo.status, 1);
  EXPECT_EQ(typo.err, "ravlin: move: unknown option \"-dryrn\"\n");
  EXPECT_EQ(sandbox_.readFile("Library/Preferences/com.apple.dock.plist"), before);

  RunResult check = sandbox_.run({"move", "-check", "-position", "beginning", "Downloads"});
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ(check.out + check.err, "");
  EXPECT_EQ(sandbox_.readFile("Library/Preferences/com.apple.dock.plist"), before);

  RunResult moved = sandbox_.run({"move", "-position", "beginning", "Downloads"});
  EXPECT_EQ(moved.status, 0);
  EXPECT_EQ(moved.err, "");
  EXPECT_EQ(readDock(), "persistent-apps: Editor\npersistent-others: Downloads,Documents\n");
  EXPECT_EQ(sandbox_.run({"move", "-check", "-position", "beginning", "Downloads"}).status, 0);

  RunResult spacer = sandbox_.run({"spacer"});
  EXPECT_EQ(spacer.status, 0);
  EXPECT_EQ(spacer.err, "");

  RunResult saved = sandbox_.run({"save", "-dry-run", sandbox_.path("saved.plist")});
  EXPECT_EQ(saved.status, 0);
  EXPECT_EQ(saved.out + saved.err, "");
  EXPECT_FALSE(std::filesystem::exists(sandbox_.path("saved.plist")));
}

TEST_F(DockE2e, ADockThatNeverComesBackEndsTheRunBeforeTheEdit) {
  std::string before = sandbox_.readFile("Library/Preferences/com.apple.dock.plist");
  Background dock(sandbox_, {dockExecutable()});
  std::optional<Event> started = nextStart(0);
  ASSERT_TRUE(started.has_value());

  RunResult r = sandbox_.run({"remove", "Documents"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ravlin: Dock did not relaunch\n");
  EXPECT_EQ(sandbox_.readFile("Library/Preferences/com.apple.dock.plist"), before);
  EXPECT_EQ(eventsOf(started->pid), (std::vector<std::string>{"start", "quit"}));
}

// A move that changes the order is made inside the restart: the running Dock
// quits, its frozen successor is ended, and the Dock after it shows the order.
TEST_F(DockE2e, AMoveThatChangesTheOrderRestartsTheDock) {
  RunResult added = sandbox_.run({"add", "-no-kill", sandbox_.path("Downloads")});
  ASSERT_EQ(added.status, 0) << added.err;
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  ASSERT_EQ(first->detail, "apps=[Editor] others=[Documents][Downloads]");

  RunResult r = sandbox_.run({"move", "-position", "beginning", "Downloads"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  std::vector<std::string> quitting = eventsOf(first->pid);
  EXPECT_EQ(quitting, (std::vector<std::string>{"start", "quit", "exited 0"}));

  std::size_t endedAt = 0;
  ASSERT_TRUE(waitUntil([&] {
    std::vector<Event> all = events();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].what == "killed" && all[i].detail == "SIGHUP") endedAt = i + 1;
    }
    return endedAt != 0;
  })) << "the frozen Dock was never ended";
  std::optional<Event> next = nextStart(endedAt);
  ASSERT_TRUE(next.has_value()) << "no Dock started after the restart";
  EXPECT_EQ(next->detail, "apps=[Editor] others=[Downloads][Documents]");
}

// What changes nothing, and a dry run, look without touching the Dock: the
// Dock that ran before still runs, and was never asked to quit or stopped.
TEST_F(DockE2e, ChangesThatChangeNothingAndDryRunsLeaveTheRunningDockAlone) {
  RunResult linked = sandbox_.run({"link", "-no-kill", "-label", "Intranet", "https://intranet.example/"});
  ASSERT_EQ(linked.status, 0) << linked.err;
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  const std::string before = sandbox_.readFile("Library/Preferences/com.apple.dock.plist");
  const std::string home = sandbox_.home();

  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  } steps[] = {
      {"move to where the tile is", {"move", "-position", "1", "Editor"}, ""},
      {"move next to where it is", {"move", "-position", "before:Intranet", home + "/Documents/"}, ""},
      {"link of a URL already there",
       {"link", "-label", "Elsewhere", "-position", "1", "https://intranet.example/"},
       ""},
      {"add dry run",
       {"add", "-dry-run", home + "/Downloads"},
       "  others\t1\tdirectory\tDocuments\t" + home + "/Documents\n" +
           "  others\t2\turl\tIntranet\thttps://intranet.example/\n" + "+ others\t3\tdirectory\tDownloads\t" +
           home + "/Downloads\n"},
      {"remove dry run",
       {"remove", "-dry-run", "Editor"},
       "- apps\t1\tfile\tEditor\t" + home + "/Applications/Editor.app\n"},
      {"move dry run",
       {"move", "-dry-run", "-position", "end", "Documents"},
       "  others\t1\turl\tIntranet\thttps://intranet.example/\n"
       "  others\t2\tdirectory\tDocuments\t" +
           home + "/Documents\n"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const std::size_t seen = events().size();
    RunResult r = sandbox_.run(step.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, step.out);
    EXPECT_TRUE(sandbox_.readFile("Library/Preferences/com.apple.dock.plist") == before)
        << "the file was written";
    EXPECT_EQ(events().size(), seen) << "the Dock was touched";
    EXPECT_EQ(eventsOf(first->pid), std::vector<std::string>{"start"});
    EXPECT_EQ(::kill(static_cast<pid_t>(std::stol(first->pid)), 0), 0) << "the Dock no longer runs";
    EXPECT_NE(stateOf(first->pid), 'T');
  }
}

// True while the stand-in at pid waits for its quit event with none sent:
// asleep in its wait and no SIGTERM pending. A stand-in once sent the event
// never waits again, so this holds only of one that was never asked to quit.
bool waitsUnasked(const std::string& pid) {
  std::ifstream wchan("/proc/" + pid + "/wchan");
  std::string waitingIn;
  std::getline(wchan, waitingIn);
  if (waitingIn != "do_sigtimedwait" || stateOf(pid) != 'S') return false;
  std::ifstream status("/proc/" + pid + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
    const unsigned long long pending = std::stoull(line.substr(7), nullptr, 16);
    if ((pending & (1ULL << (SIGTERM - 1))) != 0) return false;
  }
  return true;
}

// A mistyped safety option, or a pattern that cannot compile, stops add and
// remove before anything is read: the running Dock and its file are left as
// they were, where the edit would have been made and the Dock restarted.
TEST_F(DockE2e, AMistypedOptionOrPatternLeavesTheRunningDockAlone) {
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  const std::string before = sandbox_.readFile("Library/Preferences/com.apple.dock.plist");
  const std::string downloads = sandbox_.path("Downloads");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } steps[] = {
      {"add -dryrun", {"add", "-dryrun", downloads}, ravlinBinary() + ": unrecognized option '-dryrun'\n"},
      {"add -chek", {"add", "-chek", downloads}, ravlinBinary() + ": unrecognized option '-chek'\n"},
      {"remove -dryrun",
       {"remove", "-dryrun", "Editor"},
       ravlinBinary() + ": unrecognized option '-dryrun'\n"},
      {"remove -regex (", {"remove", "-regex", "("}, "ravlin: remove: invalid regular expression\n"},
      {"remove -check -regex (",
       {"remove", "-check", "-regex", "("},
       "ravlin: remove: invalid regular expression\n"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const std::size_t seen = events().size();
    RunResult r = sandbox_.run(step.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, step.err);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(sandbox_.readFile("Library/Preferences/com.apple.dock.plist") == before)
        << "the file was written";
    EXPECT_EQ(events().size(), seen) << "the Dock was touched";
    EXPECT_EQ(eventsOf(first->pid), std::vector<std::string>{"start"});
  }
}

// apply and its -dry-run and -wait against the stand-in: one restart for a
// change, none when the Dock already matches.
class ApplyDockE2e : public DockE2e {
 protected:
  // Makes the Dock file hold the given Python dictionary, written beside it
  // and renamed over it as the Dock writes, so that a run that watches it
  // never sees half a file.
  void replaceDockFile(const std::string& expression) {
    const std::string next = sandbox_.path("Library/Preferences/next.plist");
    RunResult r = runPython(
        "import plistlib, sys\nwith open(sys.argv[1], 'wb') as f:\n"
        "    plistlib.dump(" +
            expression + ", f, fmt=plistlib.FMT_BINARY)\n",
        {next});
    ASSERT_EQ(r.status, 0) << r.err;
    sandbox_.handOver();
    fs::rename(next, sandbox_.preferencesFile());
  }

  std::string dockBytes() const { return sandbox_.readFile("Library/Preferences/com.apple.dock.plist"); }

  // The first Dock to start after the next one ravlin ends (by SIGHUP) at
  // or after event `from`.
  std::optional<Event> startAfterRestart(std::size_t from) const {
    std::size_t ended = 0;
    waitUntil([&] {
      std::vector<Event> all = events();
      for (std::size_t i = from; i < all.size(); ++i) {
        if (all[i].what == "killed" && all[i].detail == "SIGHUP") ended = i + 1;
      }
      return ended != 0;
    });
    if (ended == 0) return std::nullopt;
    return nextStart(ended);
  }

  std::size_t count(std::size_t from, const std::string& what) const {
    std::vector<Event> all = events();
    std::size_t n = 0;
    for (std::size_t i = from; i < all.size(); ++i) {
      if (all[i].what + (all[i].detail.empty() ? "" : " " + all[i].detail) == what) ++n;
    }
    return n;
  }
};

TEST_F(ApplyDockE2e, ApplyShowsTheLayoutInTheNextDockAndASecondApplyLeavesItRunning) {
  replaceDockFile("{'version': 1, 'persistent-apps': [], 'persistent-others': []}");
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  EXPECT_EQ(first->detail, "apps= others=");

  sandbox_.writeFile("layout.json", R"({"apps": ["~/Applications/Editor.app"],
                                        "others": ["~/Documents", {"path": "~/Downloads", "label": "Inbox"}]})");
  std::size_t before = events().size();
  RunResult r = sandbox_.run({"apply", sandbox_.path("layout.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  std::optional<Event> shown = startAfterRestart(before);
  ASSERT_TRUE(shown.has_value()) << "no Dock started after the restart";
  EXPECT_EQ(shown->detail, "apps=[Editor] others=[Documents][Inbox]");

  // The same layout again: the Dock already matches.
  const std::string matched = dockBytes();
  before = events().size();
  RunResult again = sandbox_.run({"apply", sandbox_.path("layout.json")});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_TRUE(waitUntil([&] { return waitsUnasked(shown->pid); }, 5)) << "the Dock was asked to quit";
  EXPECT_EQ(events().size(), before) << "the Dock was touched";
  EXPECT_EQ(eventsOf(shown->pid), (std::vector<std::string>{"start"}));
  EXPECT_EQ(stateOf(shown->pid), 'S') << "the same Dock is not running";
  EXPECT_EQ(dockBytes(), matched);

  // One tile less: one quit, one restart.
  sandbox_.writeFile("layout.json", R"({"apps": ["~/Applications/Editor.app"], "others": ["~/Documents"]})");
  RunResult fewer = sandbox_.run({"apply", sandbox_.path("layout.json")});
  ASSERT_EQ(fewer.status, 0) << fewer.err;
  std::optional<Event> next = startAfterRestart(before);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->detail, "apps=[Editor] others=[Documents]");
  EXPECT_TRUE(waitUntil([&] { return waitsUnasked(next->pid); }, 5)) << "the new Dock was asked to quit";
  EXPECT_EQ(count(before, "quit"), 1u);
  EXPECT_EQ(count(before, "killed SIGHUP"), 1u);
  EXPECT_EQ(eventsOf(next->pid), (std::vector<std::string>{"start"})) << "restarted more than once";
}

TEST_F(ApplyDockE2e, ADryRunPrintsTheChangeAndLeavesTheRunningDockAlone) {
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  const std::string before = dockBytes();
  sandbox_.writeFile("layout.json", R"({"apps": [], "others": ["~/Documents", "~/Downloads"]})");

  RunResult r = sandbox_.run({"apply", "-dry-run", sandbox_.path("layout.json")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string& home = sandbox_.home();
  EXPECT_EQ(r.out, "- apps\t1\tfile\tEditor\t" + home + "/Applications/Editor.app\n" +
                       "  others\t1\tdirectory\tDocuments\t" + home + "/Documents\n" +
                       "+ others\t2\tdirectory\tDownloads\t" + home + "/Downloads\n");
  EXPECT_TRUE(waitUntil([&] { return waitsUnasked(first->pid); }, 5)) << "the Dock was asked to quit";
  EXPECT_EQ(eventsOf(first->pid), (std::vector<std::string>{"start"})) << "the Dock was touched";
  EXPECT_EQ(dockBytes(), before);
}

TEST_F(ApplyDockE2e, WaitGoesOnOnceTheDockWritesItsSections) {
  replaceDockFile("{'version': 1}");
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  sandbox_.writeFile("layout.json", R"({"others": ["~/Downloads"]})");

  std::atomic<bool> done = false;
  RunResult r;
  std::thread run([&] {
    r = sandbox_.run({"apply", "-wait", "20", sandbox_.path("layout.json")});
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const bool waited = !done;
  const std::size_t before = events().size();
  replaceDockFile("{'version': 1, 'persistent-apps': [], 'persistent-others': []}");
  const auto written = std::chrono::steady_clock::now();
  run.join();
  const auto ended = std::chrono::steady_clock::now();
  EXPECT_TRUE(waited) << "the run did not wait for the sections";
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_LT(ended - written, std::chrono::seconds(10));
  std::optional<Event> shown = startAfterRestart(before);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->detail, "apps= others=[Downloads]");
}

TEST_F(ApplyDockE2e, WaitGivesUpWhenTheDockNeverWritesItsSections) {
  replaceDockFile("{'version': 1, 'persistent-apps': []}");
  auto relauncher = startRelauncher();
  std::optional<Event> first = nextStart(0);
  ASSERT_TRUE(first.has_value()) << "the stand-in never started";
  const std::string before = dockBytes();
  sandbox_.writeFile("layout.json", R"({"others": ["~/Downloads"]})");

  const auto start = std::chrono::steady_clock::now();
  RunResult r = sandbox_.run({"apply", "-wait", "1.5", sandbox_.path("layout.json")});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ravlin: apply: the Dock's preferences are not ready\n");
  EXPECT_GE(took, std::chrono::milliseconds(1500));
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(eventsOf(first->pid), (std::vector<std::string>{"start"}));
  EXPECT_EQ(dockBytes(), before);
}

}  // namespace
}  // namespace ravlin::testing
