// The files a user names to save, restore and apply, end to end: where a
// save goes (through the kernel's own link rules, a device or a shell's
// redirection written in place), how much of an endless source is read, and
// what a killed run's leftovers become.
#include "tests/support/dock_files.h"
#include "tests/support/e2e.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ravlin::testing {
namespace {

namespace fs = std::filesystem;

// The layout cap of apply, and the largest preferences file the store reads
// (which bounds restore).
constexpr std::size_t kLayoutCap = std::size_t{1} << 20;
constexpr std::size_t kStoreCap = std::size_t{16} << 20;
// What a pipe holds besides what its reader took.
constexpr std::size_t kPipeSlack = std::size_t{1} << 20;

struct StatInfo {
  bool exists = false;
  ino_t inode = 0;
};

StatInfo statOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  return {true, info.st_ino};
}

// A sticky folder that everyone may write in, as /tmp is, owned by root;
// removed with what is in it.
class SharedFolder {
 public:
  SharedFolder() {
    std::string pattern = "/tmp/ravlin-shared-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    ::chmod(path_.c_str(), 01777);
  }
  ~SharedFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  SharedFolder(const SharedFolder&) = delete;
  SharedFolder& operator=(const SharedFolder&) = delete;

  std::string path(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(path_)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }

 private:
  std::string path_;
};

// Turns fs.protected_symlinks on for the test and back as it was after;
// false when it cannot be set.
class ProtectedSymlinks {
 public:
  ProtectedSymlinks() {
    std::ifstream(kKnob) >> old_;
    std::ofstream knob(kKnob);
    knob << "1\n";
    knob.flush();
    std::string now;
    std::ifstream(kKnob) >> now;
    on_ = knob.good() && now == "1";
  }
  ~ProtectedSymlinks() {
    if (!old_.empty() && old_ != "1") std::ofstream(kKnob) << old_ << "\n";
  }
  ProtectedSymlinks(const ProtectedSymlinks&) = delete;
  ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;

  bool on() const { return on_; }

 private:
  static constexpr const char* kKnob = "/proc/sys/fs/protected_symlinks";
  std::string old_;
  bool on_ = false;
};

// A link that another user planted in a shared folder is refused as the
// kernel refuses it, and what it points at is left alone; a link of the
// user's own is gone through.
TEST(SaveTargetsEndToEnd, ALinkTheKernelWillNotFollowIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to plant a link as another user";
  const uid_t user = testUserId();  // first: it may look the user up, and reuse getpwnam's storage
  const passwd* entry = ::getpwnam("nobody");
  if (entry == nullptr || entry->pw_uid == user) GTEST_SKIP() << "no second unprivileged user";
  const uid_t otherUser = entry->pw_uid;
  const gid_t otherGroup = entry->pw_gid;
  ProtectedSymlinks protection;
  if (!protection.on()) GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
  Sandbox sandbox;
  writeDockFile(sandbox, "base_dock()");
  sandbox.writeFile("notes.txt", "my notes\n");
  SharedFolder shared;
  const std::string planted = shared.path("dock-backup.plist");
  fs::create_symlink(sandbox.path("notes.txt"), planted);
  ASSERT_EQ(::lchown(planted.c_str(), otherUser, otherGroup), 0);
  const std::string own = shared.path("own.plist");
  fs::create_symlink(sandbox.path("own-target.plist"), own);
  ASSERT_EQ(::lchown(own.c_str(), user, testGroupId()), 0);

  // The kernel's own verdict, as a shell's redirection meets it.
  RunResult shell = sandbox.runAsUser({"/bin/sh", "-c", "echo x > \"$0\"", planted});
  if (shell.status == 0) GTEST_SKIP() << "the kernel follows planted links here";
  ASSERT_EQ(sandbox.readFile("notes.txt"), "my notes\n");

  // A dry run and a check meet the same refusal, and write nothing either.
  for (const char* option : {"-dry-run", "-check"}) {
    RunResult looked = sandbox.run({"save", option, planted});
    EXPECT_EQ(looked.status, 1) << option;
    EXPECT_EQ(looked.err, "ravlin: save: " + planted + ": Permission denied\n") << option;
  }
  RunResult refused = sandbox.run({"save", planted});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "ravlin: save: " + planted + ": Permission denied\n");
  EXPECT_EQ(sandbox.readFile("notes.txt"), "my notes\n");

  RunResult followed = sandbox.run({"save", own});
  EXPECT_EQ(followed.status, 0) << followed.err;
  EXPECT_TRUE(fs::is_symlink(own));
  EXPECT_EQ(sandbox.readFile("own-target.plist"), sandbox.run({"save", "-"}).out);
  EXPECT_EQ(shared.names(), (std::vector<std::string>{"dock-backup.plist", "own.plist"})) << "litter";
}

// A dry run or a check of save gives the status and the message save would
// give, for each place save refuses before it writes, and makes nothing.
TEST(SaveTargetsEndToEnd, ADryRunOrACheckAnswersAsSaveWould) {
  Sandbox sandbox;
  writeDockFile(sandbox, "base_dock()");
  sandbox.makeDirectories("Folder");
  sandbox.makeDirectories("ReadOnly");
  sandbox.handOver();
  fs::permissions(sandbox.path("ReadOnly"), fs::perms(0555));
  static const struct {
    const char* name;
    const char* file;    // below the sandbox's home
    const char* reason;  // nullptr: save succeeds
  } cases[] = {
      {"a folder that is not there", "Gone/saved.plist", "No such file or directory"},
      {"a folder", "Folder", "Is a directory"},
      {"a read-only place", "ReadOnly/saved.plist", "Permission denied"},
      {"a new file", "Folder/saved.plist", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = sandbox.path(c.file);
    const std::string err = c.reason == nullptr ? "" : "ravlin: save: " + file + ": " + c.reason + "\n";
    for (const char* option : {"-dry-run", "-check"}) {
      RunResult looked = sandbox.run({"save", option, file});
      EXPECT_EQ(looked.status, c.reason == nullptr ? 0 : 1) << option;
      EXPECT_EQ(looked.err, err) << option;
      EXPECT_EQ(looked.out, "") << option;
      EXPECT_FALSE(fs::exists(file) && c.reason == nullptr) << option << " made the file";
    }
    RunResult saved = sandbox.run({"save", file});
    EXPECT_EQ(saved.status, c.reason == nullptr ? 0 : 1);
    EXPECT_EQ(saved.err, err);
  }
  fs::permissions(sandbox.path("ReadOnly"), fs::perms(0755));
}

// /dev/stdout is whatever the shell made standard output: a file appended
// to keeps its inode and its earlier lines, and a pipe gets the bytes.
TEST(SaveTargetsEndToEnd, StandardOutputIsWrittenInPlace) {
  Sandbox sandbox;
  writeDockFile(sandbox, "base_dock()");
  const std::string saved = sandbox.run({"save", "-"}).out;
  ASSERT_FALSE(saved.empty());
  sandbox.writeFile("log.txt", "an earlier line\n");
  const StatInfo before = statOf(sandbox.path("log.txt"));

  static const struct {
    const char* name;
    const char* script;  // $0: ravlin, $1: the log
    const char* out;     // on standard output: "" or "saved"
    const char* log;     // after the earlier line: "" or "saved"
  } cases[] = {
      {"appended to a file", "exec \"$0\" save /dev/stdout >> \"$1\"", "", "saved"},
      {"into a pipe", "{ \"$0\" save /dev/stdout; echo \"status $?\" >&2; } | cat", "saved", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sandbox.writeFile("log.txt", "an earlier line\n");
    RunResult r = sandbox.runAsUser({"/bin/sh", "-c", c.script, ravlinBinary(), sandbox.path("log.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("ravlin:"), std::string::npos) << r.err;
    if (std::string(c.script).find("status") != std::string::npos) {
      EXPECT_EQ(r.err, "status 0\n");
    }
    EXPECT_EQ(r.out, std::string(c.out).empty() ? "" : saved);
    EXPECT_EQ(sandbox.readFile("log.txt"), "an earlier line\n" + (std::string(c.log).empty() ? "" : saved));
    EXPECT_EQ(statOf(sandbox.path("log.txt")).inode, before.inode) << "the log was replaced";
  }
}

// Writes to the FIFO at path until its reader goes or limit bytes are
// through; gives how many went through.
// Gives up after a minute without a reader.
std::size_t feedFifo(const std::string& path, std::size_t limit) {
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 6000; ++tries) {
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) return 0;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const std::string chunk(65536, 'x');
  std::size_t written = 0;
  while (written < limit) {
    const ssize_t n = ::write(fd, chunk.data(), std::min(chunk.size(), limit - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return written;
}

// An endless source is read no further than one byte past what the verb can
// take: apply's layout cap, restore's largest preferences file.
TEST(BoundedInputEndToEnd, AnEndlessSourceIsReadOnlyUpToTheCap) {
  Sandbox sandbox;
  writeDockFile(sandbox, "base_dock()");
  const std::string dock = sandbox.readFile("Library/Preferences/com.apple.dock.plist");
  ASSERT_EQ(::mkfifo(sandbox.path("fifo").c_str(), 0600), 0);
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);

  static const struct {
    const char* name;
    std::vector<std::string> args;  // "FILE" stands for the source
    const char* source;             // "/dev/zero", or "fifo": a counted writer
    std::size_t cap;
    const char* reason;
  } cases[] = {
      {"apply a device",
       {"apply", "-dry-run", "FILE"},
       "/dev/zero",
       kLayoutCap,
       "larger than a layout can be (1 MiB)"},
      {"apply a pipe",
       {"apply", "-dry-run", "FILE"},
       "fifo",
       kLayoutCap,
       "larger than a layout can be (1 MiB)"},
      {"restore a device", {"restore", "FILE"}, "/dev/zero", kStoreCap, "File too large"},
      {"restore a pipe", {"restore", "FILE"}, "fifo", kStoreCap, "File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool fifo = std::string(c.source) == "fifo";
    const std::string file = fifo ? sandbox.path("fifo") : c.source;
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "FILE" ? file : a);
    // Far more than the cap, yet an end: a run that reads it all still ends.
    const std::size_t offered = c.cap + (std::size_t{64} << 20);
    std::size_t fed = 0;
    std::thread writer;
    if (fifo) writer = std::thread([&] { fed = feedFifo(file, offered); });
    RunResult r = sandbox.run(args);
    if (fifo) writer.join();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ravlin: " + c.args[0] + ": " + file + ": " + c.reason + "\n");
    if (fifo) {
      EXPECT_LE(fed, c.cap + 1 + kPipeSlack) << "read past the cap";
    }
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(sandbox.readFile("Library/Preferences/com.apple.dock.plist"), dock);
}

// Holds an exclusive flock on a file, as a run that is writing it does.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~HeldFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

void plant(const std::string& path, uid_t owner, gid_t group) {
  std::ofstream(path, std::ios::binary) << std::string(4096, 'x');
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
}

// What a killed save left beside its target is removed by the next save
// there: its own pattern, the user's regular files, and none that a live
// run holds locked.
TEST(LitterEndToEnd, ASaveRemovesWhatKilledSavesLeftBesideItsTarget) {
  Sandbox sandbox;
  writeDockFile(sandbox, "base_dock()");
  SharedFolder shared;
  const uid_t user = testUserId();
  const gid_t group = testGroupId();
  plant(shared.path(".saved.plist.Killed0001"), user, group);
  plant(shared.path(".saved.plist.Writing002"), user, group);
  plant(shared.path(".saved.plist.Others0003"), 0, 0);
  plant(shared.path(".other.plist.Killed0004"), user, group);
  plant(shared.path(".saved.plist.not-a-temp"), user, group);
  HeldFile live(shared.path(".saved.plist.Writing002"));
  ASSERT_TRUE(live.held());

  RunResult r = sandbox.run({"save", shared.path("saved.plist")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(shared.names(),
            (std::vector<std::string>{".other.plist.Killed0004", ".saved.plist.Others0003",
                                      ".saved.plist.Writing002", ".saved.plist.not-a-temp", "saved.plist"}));
}

// A run that changes nothing takes no lock to write, yet removes the store's
// leftovers when the lock is free at once, and never waits for it.
TEST(LitterEndToEnd, ARunThatChangesNothingRemovesTheStoresLeftovers) {
  Sandbox sandbox;
  writeDockFile(sandbox, "base_dock()");
  ASSERT_EQ(sandbox.run({"save", sandbox.path("saved.plist")}).status, 0);
  const std::string folder = sandbox.path("Library/Preferences");
  const std::string killed = folder + "/.com.apple.dock.plist.Killed0001";
  const std::string writing = folder + "/.com.apple.dock.plist.Writing002";

  static const struct {
    const char* name;
    bool storeLocked;  // another run holds the edit lock throughout
    bool killedStays;
  } cases[] = {
      {"the lock free", false, false},
      {"the lock held elsewhere", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plant(killed, testUserId(), testGroupId());
    plant(writing, testUserId(), testGroupId());
    HeldFile live(writing);
    ASSERT_TRUE(live.held());
    std::ofstream(folder + "/com.apple.dock.plist.lock");
    std::optional<HeldFile> lock;
    if (c.storeLocked) lock.emplace(folder + "/com.apple.dock.plist.lock");
    RunResult r = sandbox.run({"restore", "-no-kill", sandbox.path("saved.plist")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fs::exists(killed), c.killedStays);
    EXPECT_TRUE(fs::exists(writing)) << "a live run's file was removed";
  }
}

}  // namespace
}  // namespace ravlin::testing
