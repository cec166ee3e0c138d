#include "platform/posix/posix_services.h"
#include "tests/support/dock_lock.h"
#include "tests/support/e2e.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ravlin {
namespace {

namespace fs = std::filesystem;

// A child process, killed and reaped when the test is done with it.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    // Kill takes -1 as every process the user may signal and 0 as the caller's own group. A failed
    // fork, a moved-from object and a child already reaped all hold -1 and must stop here.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      // Without the reaping the killed child would stay in /proc as a zombie.
      wait();
    }
  }
  // The source is left with -1, so one object alone kills and reaps the child. Copying is ruled
  // out for the same reason.
  Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // The raw wait status; the child is gone afterwards.
  int wait() {
    int status = 0;
    // A signal that interrupts the wait starts it again; another error ends the loop with status
    // still 0.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the number may go to a new process, which the destructor would then kill. A
    // test that needs the pid afterwards has to copy it before calling this.
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

// Returns as soon as the fork is done, perhaps before the exec, so a caller that depends on the
// new program waits with runs() first. The program's path is also its argv[0]. A failed exec shows
// as exit status 127.
Child spawn(const std::string& program, const std::vector<std::string>& args) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The argument vector points into these strings, so all of them are in place before the first
    // pointer is taken; a later insertion could move them.
    std::vector<std::string> storage = {program};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return Child(pid);
}

// The one-letter state of /proc/PID/stat: 'T' when stopped.
char stateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold spaces or parentheses, so the last
  // one counts: "42 (a) b) S 1" gives 'S', two places after it.
  std::size_t close = text.rfind(')');
  // A pid that is gone leaves the text empty, which gives '?'.
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// Polls for a state, with a deadline generous enough for a loaded machine.
bool reachesState(pid_t pid, bool stopped) {
  // The steady clock keeps the deadline true when the system time is changed.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // With stopped false, whatever is not 'T' will do, even 'Z' or the '?' of a vanished process.
    // It means "not stopped", not "running".
    if ((stateOf(pid) == 'T') == stopped) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Waits until the exec has replaced the forked copy of this test.
bool runs(pid_t pid, const std::string& program) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::error_code ec;
  while (std::chrono::steady_clock::now() < deadline) {
    // Until the exec, the link still names the test binary. It holds a resolved path, so program
    // must be free of symbolic links, which is why callers pass /bin/sleep through canonical. A
    // failed read gives an empty path and is tried again.
    if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == fs::path(program)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Walks the whole table instead of asking for the pid directly, so a result also shows that the
// process is listed. No value means that it was not listed or that it had no information to give.
std::optional<plist::Dictionary> informationOf(pid_t pid) {
  ProcessTable& table = posixProcessTable();
  // The walk starts from the zero serial number, and each successful call moves psn on to the next
  // process.
  ProcessSerialNumber psn{0, 0};
  while (table.getNextProcess(psn) == kNoErr) {
    if (table.processPID(psn) == pid) return table.processInformation(psn);
  }
  return std::nullopt;
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "ravlin-proc-XXXXXX").string();
    // mkdtemp fills in the X's of pattern itself. On failure the path stays empty, and the tests
    // assert on that because a constructor has no result to check.
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TempFolder() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(PosixProcessTable, ListsTheCallersProcessesInAscendingPidOrder) {
  ProcessTable& table = posixProcessTable();
  std::vector<std::int32_t> pids;
  ProcessSerialNumber psn{0, 0};
  while (table.getNextProcess(psn) == kNoErr) {
    EXPECT_EQ(psn.highLongOfPSN, 0u);
    std::optional<std::int32_t> pid = table.processPID(psn);
    ASSERT_TRUE(pid.has_value());
    pids.push_back(*pid);
  }
  // Sorted order alone would let equal neighbours pass; with the next check the pids must rise
  // strictly.
  EXPECT_TRUE(std::is_sorted(pids.begin(), pids.end()));
  EXPECT_EQ(std::adjacent_find(pids.begin(), pids.end()), pids.end()) << "a pid listed twice";
  EXPECT_NE(std::find(pids.begin(), pids.end(), ::getpid()), pids.end());
  for (std::int32_t pid : pids) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      // The line lists the real, effective, saved and file system ids, and stoul stops after the
      // first: "Uid: 1000 0 0 0" gives 1000. A process that ended since the walk has no file left
      // to read and is passed over.
      if (line.rfind("Uid:", 0) == 0) {
        EXPECT_EQ(std::stoul(line.substr(4)), ::getuid()) << pid;
      }
    }
  }

  std::optional<plist::Dictionary> self = informationOf(::getpid());
  ASSERT_TRUE(self.has_value());
  ASSERT_NE(self->find(kProcessPIDKey), nullptr);
  EXPECT_EQ(self->find(kProcessPIDKey)->asInteger()->value, ::getpid());
  EXPECT_EQ(self->find(kProcessBundlePathKey), nullptr) << "the test binary lies in no bundle";
}

// Run as another user, the walk sees that user's process and not the test's.
TEST(PosixProcessTable, ListsNoOtherUsersProcesses) {
  uid_t uid = testing::testUserId();
  gid_t gid = testing::testGroupId();
  if (uid == ::getuid()) GTEST_SKIP() << "needs a second user; run as root";
  // The groups change before the user, because after setresuid the process has lost the right to
  // change them. Setting the saved ids too leaves no way back.
  auto becomeTestUser = [&] {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
      ::_exit(126);
    }
  };
  pid_t sleeperPid = ::fork();
  if (sleeperPid == 0) {
    becomeTestUser();
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Child sleeper(sleeperPid);
  // The child switches user before it execs, so seeing sleep in place shows that the switch has
  // succeeded.
  ASSERT_TRUE(runs(sleeper.pid(), fs::canonical("/bin/sleep"))) << "the switch of user is done by then";
  // Taken before the fork, since getpid in the walker would give the walker's own pid.
  const pid_t testPid = ::getpid();
  pid_t walkerPid = ::fork();
  if (walkerPid == 0) {
    becomeTestUser();
    bool sawSleeper = false;
    bool sawTest = false;
    ProcessTable& table = posixProcessTable();
    ProcessSerialNumber psn{0, 0};
    while (table.getNextProcess(psn) == kNoErr) {
      sawSleeper = sawSleeper || table.processPID(psn) == sleeperPid;
      sawTest = sawTest || table.processPID(psn) == testPid;
    }
    ::_exit((sawSleeper ? 0 : 1) | (sawTest ? 2 : 0));
  }
  Child walker(walkerPid);
  // The exit code carries two bits: 1 for a sleeper not seen and 2 for the test seen, so 0 is the
  // wanted result. A walker that could not switch user exits with 126, which has bit 2 set and
  // fails the last check.
  int status = walker.wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the user's own process is missing";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "another user's process is listed";
}

// An information list with an identifier and a signature.
void writeInfo(const std::string& bundle, const std::string& identifier, const std::string& signature) {
  // The values go into the XML unescaped, so they must hold no markup characters.
  fs::create_directories(bundle + "/Contents");
  std::ofstream(bundle + "/Contents/Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      << "<key>CFBundleIdentifier</key><string>" << identifier << "</string>"
      << "<key>CFBundleSignature</key><string>" << signature << "</string></dict></plist>\n";
}

// A copy of sleep run from path below folder, waited for until it runs.
Child sleepAt(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  // A copy and not a link, because the exe link in /proc would resolve a symbolic link to the real
  // sleep, outside the bundle.
  fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
  // Thirty seconds outlast the ten that runs() may wait, and they bound the child's life if the
  // test dies before killing it.
  Child child = spawn(path, {"30"});
  EXPECT_TRUE(runs(child.pid(), path)) << path;
  return child;
}

TEST(PosixProcessTable, FindsTheBundleAnExecutableLiesIn) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  // A bundle counts when the executable lies directly in NAME.app/Contents/MacOS, with a name
  // before a lower-case ".app". The executable's own name is free, as editor-helper shows. The
  // other rows each break one part of that shape.
  static const struct {
    const char* executable;
    const char* bundle;  // nullptr: none
  } cases[] = {
      {"Dock.app/Contents/MacOS/Dock", "Dock.app"},
      {"deeper/Editor.app/Contents/MacOS/editor-helper", "deeper/Editor.app"},
      {"NotAnApp/Contents/MacOS/tool", nullptr},
      {"Upper.APP/Contents/MacOS/tool", nullptr},
      {".app/Contents/MacOS/tool", nullptr},
      {"Short.app/MacOS/tool", nullptr},
      {"Other.app/Contents/Resources/tool", nullptr},
      {"Nested.app/Contents/MacOS/Inner/tool", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.executable);
    std::string program = tmp.path() + "/" + c.executable;
    // An information list three levels up in every case, so that only the
    // executable's place decides.
    std::string candidate = fs::path(program).parent_path().parent_path().parent_path().string();
    // Three levels up is Dock.app in the first case, but the temporary folder itself for
    // Short.app/MacOS/tool and Nested.app/Contents for the tool in Inner.
    writeInfo(candidate, "com.example.tool", "tool");
    Child child = sleepAt(program);
    std::optional<plist::Dictionary> information = informationOf(child.pid());
    ASSERT_TRUE(information.has_value());
    const plist::Value* bundle = information->find(kProcessBundlePathKey);
    const plist::Value* identifier = information->find(kCFBundleIdentifierKey);
    if (c.bundle == nullptr) {
      EXPECT_EQ(bundle, nullptr);
      EXPECT_EQ(identifier, nullptr);
    } else {
      ASSERT_NE(bundle, nullptr);
      EXPECT_EQ(*bundle->asString(), tmp.path() + "/" + c.bundle);
      ASSERT_NE(identifier, nullptr);
      EXPECT_EQ(*identifier->asString(), "com.example.tool");
    }
  }
}

// A Dock that has ended but is not yet reaped is no Dock: it has no
// executable, hence no bundle.
TEST(PosixProcessTable, AZombieHasNoBundle) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  writeInfo(tmp.path() + "/Dock.app", "com.apple.dock", "dock");
  Child dock = sleepAt(tmp.path() + "/Dock.app/Contents/MacOS/Dock");
  // Killed but not waited for, so the kernel keeps the entry. Calling dock.wait() here would
  // remove the very zombie the test needs.
  ASSERT_EQ(::kill(dock.pid(), SIGKILL), 0);
  bool zombie = false;
  // At most 500 rounds of 10 ms, five seconds in all.
  for (int i = 0; i < 500 && !zombie; ++i) {
    zombie = stateOf(dock.pid()) == 'Z';
    if (!zombie) ::usleep(10000);
  }
  ASSERT_TRUE(zombie) << "the child never became a zombie";
  std::optional<plist::Dictionary> information = informationOf(dock.pid());
  // The zombie is still listed; what it lacks is the bundle and the identifier read from it.
  ASSERT_TRUE(information.has_value());
  EXPECT_EQ(information->find(kProcessBundlePathKey), nullptr);
  EXPECT_EQ(information->find(kCFBundleIdentifierKey), nullptr);
}

TEST(PosixQuitEvents, SendsSigtermToEveryProcessWithTheSignature) {
  // The event picks its targets by signature and not by pid, so a process signed alike elsewhere
  // would be hit too. Declared first, the lock is released last, after the children are killed and
  // their folder is removed.
  testing::DockLock dockLock;
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  // The first two share a signature under different identifiers, and both must be hit. The third
  // has the Dock's identifier but a signature in capitals, and must be spared.
  writeInfo(tmp.path() + "/Dock.app", "com.apple.dock", "dock");
  writeInfo(tmp.path() + "/Second.app", "com.example.second", "dock");
  writeInfo(tmp.path() + "/Lookalike.app", "com.apple.dock", "DOCK");
  Child first = sleepAt(tmp.path() + "/Dock.app/Contents/MacOS/Dock");
  Child second = sleepAt(tmp.path() + "/Second.app/Contents/MacOS/second");
  Child lookalike = sleepAt(tmp.path() + "/Lookalike.app/Contents/MacOS/Dock");

  EXPECT_EQ(posixQuitEvents().sendQuitEvent(0x646F636B), kNoErr);
  for (Child* quit : {&first, &second}) {
    // Sleep does not handle SIGTERM, so the signal shows as the cause of death. Waiting here also
    // ensures that both are gone before the second event.
    int status = quit->wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  }
  // Signal 0 delivers nothing and just checks that the pid can be signalled.
  EXPECT_EQ(::kill(lookalike.pid(), 0), 0) << "a different signature was sent the event";
  // The lookalike is still alive here, so finding no process also confirms that its signature does
  // not match.
  EXPECT_EQ(posixQuitEvents().sendQuitEvent(0x646F636B), kProcNotFound);
}

TEST(PosixProcessTable, GivesNoInformationForAProcessThatEnded) {
  Child child = spawn("/bin/true", {});
  pid_t pid = child.pid();
  child.wait();
  // Built by hand with the pid as the low half, because the walk no longer offers a process that
  // has been reaped.
  ProcessSerialNumber psn{0, static_cast<std::uint32_t>(pid)};
  EXPECT_FALSE(posixProcessTable().processInformation(psn).has_value());
}

TEST(PosixSignals, StopsResumesAndEndsAProcess) {
  Signals& signals = posixSignals();
  Child child = spawn("/bin/sleep", {"30"});
  ASSERT_TRUE(runs(child.pid(), fs::canonical("/bin/sleep")));
  EXPECT_EQ(signals.sendSignal(child.pid(), Signal::kStop), 0);
  // Sending returns before the target has changed state, so the state is polled.
  EXPECT_TRUE(reachesState(child.pid(), true));
  EXPECT_EQ(signals.sendSignal(child.pid(), Signal::kContinue), 0);
  EXPECT_TRUE(reachesState(child.pid(), false));
  // Comes after the resume, because a stopped process acts on a hangup no sooner than it is
  // continued.
  EXPECT_EQ(signals.sendSignal(child.pid(), Signal::kHangup), 0);
  int status = child.wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
}

// A process that has ended is told apart from a signal that was refused.
TEST(PosixSignals, ReportsASignalThatCannotBeSent) {
  Child child = spawn("/bin/true", {});
  pid_t gone = child.pid();
  child.wait();
  for (Signal s : {Signal::kStop, Signal::kContinue, Signal::kHangup}) {
    EXPECT_EQ(posixSignals().sendSignal(gone, s), kNoSuchProcess);
  }
  // pid 1 is the super-user's: not ours to signal, and not gone.
  if (::geteuid() != 0) {
    EXPECT_EQ(posixSignals().sendSignal(1, Signal::kContinue), -1);
  }
}

// The first line of /proc/PID/comm: the name killall and pkill -x match.
std::string commOf(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The pids /proc lists as children of pid's main thread.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child = 0; list >> child;) children.push_back(child);
  return children;
}

// A guard process arms the guard for a frozen victim and is then interrupted
// or killed. Once told the edit is written, the victim is ended, not only let
// run; the guardian holds whatever descriptors the guard process started with.
TEST(PosixSignals, AnInterruptResumesTheGuardedProcessFirst) {
  static const struct {
    const char* name;
    int interrupt;
    bool disarmed = false;
    bool written = false;
    bool closedStandard = false;  // 0 to 2 closed before the guard is armed
  } cases[] = {
      {.name = "SIGINT", .interrupt = SIGINT},
      {.name = "SIGTERM", .interrupt = SIGTERM},
      {.name = "SIGHUP", .interrupt = SIGHUP},
      {.name = "SIGQUIT", .interrupt = SIGQUIT},
      {.name = "SIGPIPE, as from a closed standard error", .interrupt = SIGPIPE},
      {.name = "SIGSEGV", .interrupt = SIGSEGV},
      {.name = "SIGKILL, which only the guardian outlives", .interrupt = SIGKILL},
      {.name = "disarmed, SIGTERM", .interrupt = SIGTERM, .disarmed = true},
      {.name = "disarmed, SIGKILL", .interrupt = SIGKILL, .disarmed = true},
      {.name = "written, SIGINT", .interrupt = SIGINT, .written = true},
      {.name = "written, SIGTERM", .interrupt = SIGTERM, .written = true},
      {.name = "written, SIGKILL", .interrupt = SIGKILL, .written = true},
      {.name = "written then disarmed, SIGKILL", .interrupt = SIGKILL, .disarmed = true, .written = true},
      {.name = "standard descriptors closed, SIGKILL", .interrupt = SIGKILL, .closedStandard = true},
      {.name = "standard descriptors closed, written, SIGKILL",
       .interrupt = SIGKILL,
       .written = true,
       .closedStandard = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Child victim = spawn("/bin/sleep", {"30"});
    ASSERT_EQ(::kill(victim.pid(), SIGSTOP), 0);
    ASSERT_TRUE(reachesState(victim.pid(), true));

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t guardPid = ::fork();
    if (guardPid == 0) {
      ::close(ready[0]);
      if (c.closedStandard) {
        // The pipe's end moves out of the way first, so that the socket pair
        // is what takes the lowest descriptors.
        const int moved = ::fcntl(ready[1], F_DUPFD_CLOEXEC, 10);
        ::close(ready[1]);
        ready[1] = moved;
        for (int fd = 0; fd <= 2; ++fd) ::close(fd);
      }
      posixSignals().resumeOnInterrupt(victim.pid());
      if (c.written) posixSignals().endOnInterrupt();
      if (c.disarmed) posixSignals().resumeOnInterrupt(0);
      char byte = 1;
      (void)!::write(ready[1], &byte, 1);
      for (;;) ::pause();
    }
    Child guard(guardPid);
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    if (!c.disarmed) {
      // The guardian goes by a name of its own, so that ending every ravlin
      // by name leaves it to do its work.
      const std::vector<pid_t> guardians = childrenOf(guard.pid());
      ASSERT_EQ(guardians.size(), 1u);
      EXPECT_EQ(commOf(guardians[0]), "dock-guardian");
      // A guardian that woke at once on a closed socket has let it run already.
      EXPECT_EQ(stateOf(victim.pid()), 'T');
    }

    ASSERT_EQ(::kill(guard.pid(), c.interrupt), 0);
    int status = guard.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.interrupt) << "ends as the interrupt would";
    if (c.disarmed) {
      EXPECT_EQ(stateOf(victim.pid()), 'T');
    } else if (c.written) {
      const int ended = victim.wait();
      EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == SIGHUP) << ended;
    } else {
      EXPECT_TRUE(reachesState(victim.pid(), false));
      EXPECT_EQ(::kill(victim.pid(), 0), 0) << "let run, not ended";
    }
  }
}

// The terminal's stop signals cannot park a run while it keeps a process
// frozen; once the guard is disarmed they stop it again.
TEST(PosixSignals, TheTerminalsStopSignalsAreHeldOffWhileArmed) {
  static const struct {
    const char* name;
    int signal;
    bool disarmed;
  } cases[] = {
      {"SIGTSTP", SIGTSTP, false},
      {"SIGTTIN", SIGTTIN, false},
      {"SIGTTOU", SIGTTOU, false},
      {"disarmed, SIGTSTP", SIGTSTP, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This victim is never stopped; what the test watches is the state of the guard.
    Child victim = spawn("/bin/sleep", {"30"});
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t guardPid = ::fork();
    if (guardPid == 0) {
      // A group of its own with its parent outside it, so that the stop
      // signals are not discarded as they are for an orphaned group.
      ::setpgid(0, 0);
      ::close(ready[0]);
      posixSignals().resumeOnInterrupt(victim.pid());
      if (c.disarmed) posixSignals().resumeOnInterrupt(0);
      char byte = 1;
      (void)!::write(ready[1], &byte, 1);
      for (;;) ::pause();
    }
    Child guard(guardPid);
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    ASSERT_EQ(::kill(guard.pid(), c.signal), 0);
    if (c.disarmed) {
      // The default action of SIGTSTP is back, so the guard itself must stop.
      EXPECT_TRUE(reachesState(guard.pid(), true));
    } else {
      // A stop takes effect as the signal is delivered, long before this.
      ::usleep(100000);
      EXPECT_NE(stateOf(guard.pid()), 'T');
    }
    ::kill(guard.pid(), SIGKILL);
    // SIGKILL ends a stopped process as well, so this wait returns in both cases.
    guard.wait();
  }
}

}  // namespace
}  // namespace ravlin
