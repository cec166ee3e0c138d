// The edit lock waited for a bounded time, and the leftovers of killed runs
// told from a live run's temporary files by their locks.
#include "platform/posix/file_ops.h"
#include "platform/posix/preferences_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ravlin {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDock = "com.apple.dock";

class LeftoversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/ravlin-leftovers-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    fs::create_directories(folder());
  }
  void TearDown() override { fs::remove_all(home_); }

  std::string folder() const { return home_ + "/Library/Preferences"; }
  std::string file() const { return folder() + "/com.apple.dock.plist"; }
  void put(const std::string& path, const std::string& bytes = "x") const {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Directory order is unspecified, so the names are sorted to make whole listings comparable.
  // Names starting with a dot are included.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(folder())) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }

  std::string home_;
};

// An exclusive flock on its own open of the file, as another run holds it.
class Held {
 public:
  // A flock belongs to one open of the file, so this lock conflicts with other opens even within
  // the same process. LOCK_NB turns an unexpected holder into a test failure instead of a hang.
  explicit Held(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
  }
  ~Held() { release(); }
  // A copy would close the same descriptor a second time.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  // Closing the descriptor drops the lock. Setting it to -1 lets the destructor run after an early
  // release without closing a number that may since belong to another file.
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Probes with an open of its own, so a lock held by a store in this process counts as well. A lock
// the probe gains goes away with the close, and a file that cannot be opened counts as unlocked.
bool lockedElsewhere(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (fd >= 0) ::close(fd);
  return locked;
}

TEST_F(LeftoversTest, TheLockIsWaitedForNoLongerThanAsked) {
  put(file(), "<plist><dict><key>version</key><integer>1</integer></dict></plist>");
  Held other(file() + ".lock");
  PosixPreferencesStore store(home_);
  EXPECT_FALSE(store.lockAppValues(kDock, 0.2)) << "the lock was had while another run held it";

  // Nothing was kept of the attempt: once the other run is done, a use
  // takes the lock and reads the file.
  other.release();
  EXPECT_TRUE(store.lockAppValues(kDock, 0.2));
  EXPECT_TRUE(lockedElsewhere(file() + ".lock")) << "the lock was not kept for the edit";
  Result<plist::Dictionary> values = store.copyAppValues(kDock);
  ASSERT_TRUE(values.ok()) << values.message();
  EXPECT_NE(values->find("version"), nullptr);
  EXPECT_TRUE(store.lockAppValues(kDock, 0.2)) << "a lock already held is no wait";
  EXPECT_TRUE(store.appSynchronize(kDock));
  EXPECT_FALSE(lockedElsewhere(file() + ".lock"));
}

// The lock taken ahead of an edit reads nothing yet: what another program
// (a Dock as it quits) writes after the lock and before the first use is
// what the edit reads. A wait without end takes a free lock at once.
TEST_F(LeftoversTest, TheLockTakenAheadReadsTheFileAtItsFirstUse) {
  put(file(), "<plist><dict><key>version</key><integer>1</integer></dict></plist>");
  PosixPreferencesStore store(home_);
  ASSERT_TRUE(store.lockAppValues(kDock, std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(lockedElsewhere(file() + ".lock"));
  put(file(), "<plist><dict><key>version</key><integer>2</integer></dict></plist>");
  Result<plist::Dictionary> values = store.copyAppValues(kDock);
  ASSERT_TRUE(values.ok()) << values.message();
  ASSERT_NE(values->find("version"), nullptr);
  EXPECT_EQ(*values->find("version"), plist::Value::integer(2));
  EXPECT_TRUE(store.appSynchronize(kDock));
}

TEST_F(LeftoversTest, ARunThatWritesNothingClearsLeftoversOnlyWithTheLockFree) {
  // Both names have the form of a temporary file: a dot, the target's name, another dot and ten
  // characters. Only the lock on the second one tells them apart.
  const std::string killed = folder() + "/.com.apple.dock.plist.Killed0001";
  const std::string writing = folder() + "/.com.apple.dock.plist.Writing002";
  static const struct {
    const char* name;
    bool lockFile;  // a lock file is there
    bool lockHeld;  // another run holds it
    bool killedGone;
  } cases[] = {
      {"the lock free", true, false, true},
      {"the lock held by another run", true, true, false},
      {"no lock file: no run ever wrote here", false, false, false},
  };
  // The folder is set up once for the whole test, so each row removes the lock file and plants
  // both temporaries again. The locks are released at the end of the row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file() + ".lock");
    put(killed);
    put(writing);
    Held live(writing);
    if (c.lockFile) put(file() + ".lock", "");
    // Filled only where the row asks for it, since Held creates a missing file and would spoil the
    // row without a lock file.
    std::optional<Held> other;
    if (c.lockHeld) other.emplace(file() + ".lock");
    PosixPreferencesStore store(home_);
    store.removeLeftovers(kDock);
    EXPECT_EQ(!fs::exists(killed), c.killedGone);
    EXPECT_TRUE(fs::exists(writing)) << "a live run's file was removed";
    EXPECT_EQ(fs::exists(file() + ".lock"), c.lockFile) << "a lock file was made for nothing";
  }
}

TEST_F(LeftoversTest, OnlyTheUsersOwnUnlockedRegularFilesOfThePatternGo) {
  // Null on a system without such a user. Giving a file away also needs root, so this part is
  // skipped otherwise.
  const passwd* nobody = ::getpwnam("nobody");
  const std::string stem = folder() + "/.com.apple.dock.plist.";
  put(stem + "Killed0001");
  put(stem + "Writing002");
  // Another user's file, where one can be made.
  const bool othersPlanted = ::geteuid() == 0 && nobody != nullptr;
  if (othersPlanted) {
    put(stem + "Others0003");
    ASSERT_EQ(::chown((stem + "Others0003").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  // Opening a FIFO for reading normally blocks until a writer comes, so a cleanup that did so
  // would hang here.
  ASSERT_EQ(::mkfifo((stem + "AFifo00004").c_str(), 0600), 0);
  fs::create_directory(stem + "Folder0005");
  fs::create_symlink(file(), stem + "ALink00006");
  put(folder() + "/.com.apple.dock.plist.too-short");
  put(folder() + "/.other.plist.Killed0007");
  Held live(stem + "Writing002");

  // Only Killed0001 meets all conditions. "too-short" has nine characters where the others have
  // ten, and Killed0007 belongs to a different target.
  EXPECT_EQ(removeStaleTemporaries(realFileOps(), file()), 1);
  // Listed by name because fs::exists follows links and would report ALink00006 as missing: its
  // target is never created in this test.
  std::vector<std::string> kept = names();
  EXPECT_EQ(std::count(kept.begin(), kept.end(), ".com.apple.dock.plist.Killed0001"), 0);
  for (const char* name : {".com.apple.dock.plist.Writing002", ".com.apple.dock.plist.AFifo00004",
                           ".com.apple.dock.plist.Folder0005", ".com.apple.dock.plist.ALink00006",
                           ".com.apple.dock.plist.too-short", ".other.plist.Killed0007"}) {
    EXPECT_EQ(std::count(kept.begin(), kept.end(), name), 1) << name;
  }
  if (othersPlanted) {
    EXPECT_EQ(std::count(kept.begin(), kept.end(), ".com.apple.dock.plist.Others0003"), 1);
  }
}

// The real calls, but flock, which fails as on a file system without locks.
class NoLocks final : public FileOps {
 public:
  int open(const char* path, int flags, mode_t mode) override { return real_.open(path, flags, mode); }
  ssize_t read(int fd, void* buffer, std::size_t count) override { return real_.read(fd, buffer, count); }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    return real_.write(fd, buffer, count);
  }
  int fstat(int fd, struct stat* info) override { return real_.fstat(fd, info); }
  int stat(const char* path, struct stat* info) override { return real_.stat(path, info); }
  int lstat(const char* path, struct stat* info) override { return real_.lstat(path, info); }
  ssize_t readlink(const char* path, char* buffer, std::size_t size) override {
    return real_.readlink(path, buffer, size);
  }
  int fchmod(int fd, mode_t mode) override { return real_.fchmod(fd, mode); }
  int fsync(int fd) override { return real_.fsync(fd); }
  int close(int fd) override { return real_.close(fd); }
  int rename(const char* from, const char* to) override { return real_.rename(from, to); }
  int unlink(const char* path) override { return real_.unlink(path); }
  int mkdir(const char* path, mode_t mode) override { return real_.mkdir(path, mode); }
  // ENOLCK says that locking itself failed, unlike EWOULDBLOCK, which says that someone else holds
  // the lock.
  int flock(int /*fd*/, int /*operation*/) override {
    errno = ENOLCK;
    return -1;
  }

 private:
  FileOps& real_ = realFileOps();
};

TEST_F(LeftoversTest, WithoutLocksTemporaryFilesAreWrittenAndNeverTakenForLeftovers) {
  NoLocks ops;
  put(file(), "old");
  ASSERT_TRUE(replaceFileAtomically(ops, file(), "new", std::nullopt));
  std::ifstream in(file(), std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "new");
  // The temporary file was renamed over the target, so nothing else is left in the folder.
  EXPECT_EQ(names(), std::vector<std::string>{"com.apple.dock.plist"});

  // Whether a run is still writing it cannot be told: it stays.
  put(folder() + "/.com.apple.dock.plist.Unknown001");
  // Unknown001 is unlocked and has a matching name, just like the leftovers removed in the tests
  // above; the failing flock alone must be enough to keep it.
  EXPECT_EQ(removeStaleTemporaries(ops, file()), 0);
  EXPECT_TRUE(fs::exists(folder() + "/.com.apple.dock.plist.Unknown001"));
}

}  // namespace
}  // namespace ravlin
