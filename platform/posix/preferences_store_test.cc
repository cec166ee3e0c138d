#include "platform/posix/preferences_store.h"

#include "plist/codec.h"
#include "tests/support/e2e.h"
#include "tests/support/sample_dock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace ravlin {
namespace {

namespace fs = std::filesystem;
using plist::Value;

// The same id is spelled out in isTemporary() and in the expected folder listings, so a change
// here has to be made there too.
constexpr const char* kDock = "com.apple.dock";

// The value read, or nothing when it is absent or the file could not be read
// (a test that tells the two apart checks the Result itself).
std::optional<Value> valueOrNone(Result<std::optional<Value>> read) {
  if (!read) return std::nullopt;
  return *std::move(read);
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison of contents and not as an exception.
std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Truncates and writes in place, so an existing file keeps its inode and permission bits. The
// stream closes on return, which puts the bytes in the file before a store looks at it.
void writeFile(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Looks with lstat, so for a symbolic link it would give the bits of the link and not of its
// target. The mask drops the file type and keeps the permission, set-id and sticky bits.
mode_t modeOf(const fs::path& p) {
  struct stat info {};
  EXPECT_EQ(::lstat(p.c_str(), &info), 0) << p;
  return info.st_mode & 07777;
}

// Names beginning with a dot are included, which is what lets a comparison with the plain set of
// expected names catch a temporary file left behind.
std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// True when nobody holds the lock file's lock.
bool lockIsFree(const fs::path& lockFile) {
  // Opened without O_CREAT, so that looking never makes the lock file; one that does not exist
  // counts as free.
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  // A flock belongs to the open file description, and this open made a new one. It therefore
  // conflicts with a lock the store holds even though both are in the same process.
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  // The close above has already let go of the lock this check may have taken, so asking does not
  // keep the store from locking afterwards.
  return free;
}

// A home folder of its own for one test, deleted with all it holds at the end of the scope. Tests
// declare it before the store, so that the store is destroyed, and its lock file closed, while the
// folder still exists.
class TempHome {
 public:
  TempHome() {
    // mkdtemp writes the chosen name over the X's in the buffer it is given, so this has to be a
    // string that can be changed, not a literal.
    std::string pattern = (fs::temp_directory_path() / "ravlin-store-XXXXXX").string();
    home_ = ::mkdtemp(pattern.data());
  }
  ~TempHome() { fs::remove_all(home_); }
  const fs::path& home() const { return home_; }
  fs::path folder() const { return home_ / "Library/Preferences"; }
  // Spells the path the way the store builds it. Hooks compare recorded paths with this string
  // exactly, so the two must agree to the character.
  fs::path file(std::string_view app = kDock) const { return folder() / (std::string(app) + ".plist"); }

 private:
  fs::path home_;
};

// Forwards to the real calls, records each, and fails the ones a test picks.
class FaultyFileOps final : public FileOps {
 public:
  struct Call {
    std::string op;
    std::string path;  // for calls on a descriptor, the path it was opened with
    int flags = 0;
  };
  // Gives the errno to fail the call with, or 0 to make it.
  std::function<int(const Call&)> inject = [](const Call&) { return 0; };
  // Bytes a write may take before it is cut short; unlimited when negative.
  long writeLimit = -1;
  // In the order made, failed calls included, since fail() records a call before it asks the hook.
  // Tests read the order of steps from it and check that an injected failure was reached.
  std::vector<Call> calls;

  int open(const char* path, int flags, mode_t mode) override {
    if (fail({"open", path, flags})) return -1;
    const int fd = real().open(path, flags, mode);
    // Later calls carry only the descriptor, so the path is kept here for the hook to choose by. A
    // failed open leaves no entry.
    if (fd >= 0) paths_[fd] = path;
    return fd;
  }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    return fail({"read", paths_[fd]}) ? -1 : real().read(fd, buffer, count);
  }
  ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
    return fail({"pread", paths_[fd]}) ? -1 : real().pread(fd, buffer, count, offset);
  }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    if (fail({"write", paths_[fd]})) return -1;
    // Cuts the write short, as a disk that is filling up does, and takes what was written off the
    // limit. With a limit of 1000, a write of 4096 bytes puts down 1000 and leaves a limit of 0.
    // The hook is asked before this, so an injected error wins over a short write.
    if (writeLimit >= 0 && count > static_cast<std::size_t>(writeLimit))
      count = static_cast<std::size_t>(writeLimit);
    const ssize_t n = real().write(fd, buffer, count);
    if (writeLimit >= 0 && n > 0) writeLimit -= n;
    return n;
  }
  int fstat(int fd, struct stat* info) override {
    return fail({"fstat", paths_[fd]}) ? -1 : real().fstat(fd, info);
  }
  int stat(const char* path, struct stat* info) override {
    return fail({"stat", path}) ? -1 : real().stat(path, info);
  }
  int lstat(const char* path, struct stat* info) override {
    return fail({"lstat", path}) ? -1 : real().lstat(path, info);
  }
  ssize_t readlink(const char* path, char* buffer, std::size_t size) override {
    return fail({"readlink", path}) ? -1 : real().readlink(path, buffer, size);
  }
  int fchmod(int fd, mode_t mode) override {
    return fail({"fchmod", paths_[fd]}) ? -1 : real().fchmod(fd, mode);
  }
  int fsync(int fd) override { return fail({"fsync", paths_[fd]}) ? -1 : real().fsync(fd); }
  int close(int fd) override {
    // Copied before the entry goes, because the record below still needs it. The entry must go
    // because the system hands the same number to a later open.
    const std::string path = paths_[fd];
    paths_.erase(fd);
    // The descriptor is really closed even when the call is to report a failure; otherwise it
    // would leak, and a lock held through it would stay. The hook is asked afterwards, so that the
    // injected errno is the one the caller sees.
    const int r = real().close(fd);
    return fail({"close", path}) ? -1 : r;
  }
  // Recorded under the old name, so isTemporary() matches the rename that puts a temporary file in
  // place.
  int rename(const char* from, const char* to) override {
    return fail({"rename", from}) ? -1 : real().rename(from, to);
  }
  int unlink(const char* path) override { return fail({"unlink", path}) ? -1 : real().unlink(path); }
  int mkdir(const char* path, mode_t mode) override {
    return fail({"mkdir", path}) ? -1 : real().mkdir(path, mode);
  }
  int flock(int fd, int operation) override {
    return fail({"flock", paths_[fd]}) ? -1 : real().flock(fd, operation);
  }
  int listFolder(const char* path, std::vector<std::string>& names) override {
    return fail({"listFolder", path}) ? -1 : real().listFolder(path, names);
  }

 private:
  static FileOps& real() { return realFileOps(); }
  // Records the call, asks the hook, and sets errno when the call is to fail. In all calls but
  // close the hook runs before the real one, so it can also change the file at a chosen moment.
  // The hook gets a reference into calls, so it must not itself go through this object: a new
  // record could move the vector's elements.
  bool fail(Call call) {
    calls.push_back(call);
    const int error = inject(calls.back());
    if (error == 0) return false;
    errno = error;
    return true;
  }
  // Path by open descriptor. Looking up a descriptor that was not opened here adds an empty path,
  // which matches no file a test picks.
  std::map<int, std::string> paths_;
};

// True when the file name starts with a dot, the preferences file's name and another dot. The lock
// file, com.apple.dock.plist.lock, has no leading dot and so does not match.
bool isTemporary(const FaultyFileOps::Call& c) {
  return fs::path(c.path).filename().string().rfind(".com.apple.dock.plist.", 0) == 0;
}

// Reads the sections, drops the first application tile and adds a value, as
// an edit does; the synchronization's status.
Status edit(PreferencesStore& store) {
  std::optional<Value> apps = valueOrNone(store.copyAppValue("persistent-apps", kDock));
  plist::Array tiles = apps && apps->asArray() ? *apps->asArray() : plist::Array();
  if (!tiles.empty()) tiles.erase(tiles.begin());
  store.setAppValue("persistent-apps", Value(std::move(tiles)), kDock);
  return store.appSynchronize(kDock);
}

Value edited(Value dock) {
  dock.asDictionary()->modify("persistent-apps", [](Value& apps) {
    plist::Array& tiles = *apps.asArray();
    tiles.erase(tiles.begin());
  });
  return dock;
}

TEST(PreferencesStore, NewFileIsBinary0600InFolders0700) {
  TempHome t;
  PosixPreferencesStore store(t.home().string());
  // No file is no failure: the key is merely absent.
  Result<std::optional<Value>> absent = store.copyAppValue("persistent-apps", kDock);
  ASSERT_TRUE(absent.ok()) << absent.message();
  EXPECT_FALSE(*absent);
  store.setAppValue("persistent-others", Value(plist::Array{Value("x")}), kDock);
  ASSERT_TRUE(store.appSynchronize(kDock));

  EXPECT_EQ(modeOf(t.home() / "Library"), 0700u);
  EXPECT_EQ(modeOf(t.folder()), 0700u);
  EXPECT_EQ(modeOf(t.file()), 0600u);
  EXPECT_EQ(readFile(t.file()).substr(0, 8), "bplist00");
  EXPECT_EQ(entries(t.folder()),
            (std::set<std::string>{"com.apple.dock.plist", "com.apple.dock.plist.lock"}));
  const testing::RunResult py = testing::runPython(
      "import plistlib, sys\nprint(plistlib.load(open(sys.argv[1], 'rb')))", {t.file().string()});
  EXPECT_EQ(py.out, "{'persistent-others': ['x']}\n") << py.err;
}

// The store makes both folders on every load and accepts EEXIST; a folder that was already there
// must not be tightened to 0700. The modes here differ from 0700 and from each other, so a change
// to either is seen.
TEST(PreferencesStore, ExistingFoldersKeepTheirModes) {
  TempHome t;
  fs::create_directories(t.folder());
  ::chmod((t.home() / "Library").c_str(), 0755);
  ::chmod(t.folder().c_str(), 0750);
  PosixPreferencesStore store(t.home().string());
  EXPECT_TRUE(edit(store));
  EXPECT_EQ(modeOf(t.home() / "Library"), 0755u);
  EXPECT_EQ(modeOf(t.folder()), 0750u);
}

// Runs the same edit on a binary and an XML file. The format must come back as it was, and the
// value must differ from the original only by the dropped tile.
TEST(PreferencesStore, KeepsFormatAndEverythingNotSet) {
  const Value dock = testing::sampleDock(40);
  for (plist::Format format : {plist::Format::kBinary, plist::Format::kXml}) {
    SCOPED_TRACE(format == plist::Format::kBinary ? "binary" : "XML");
    TempHome t;
    writeFile(t.file(), plist::write(dock, format).value());
    PosixPreferencesStore store(t.home().string());
    ASSERT_TRUE(edit(store));
    Result<plist::Parsed> back = plist::parse(readFile(t.file()));
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(back->format, format);
    // What the XML file held had no 32-bit reals; what it read, it keeps.
    const Value expected =
        edited(format == plist::Format::kBinary ? dock : plist::parse(plist::writeXml(dock))->value);
    EXPECT_TRUE(back->value == expected);
  }
}

TEST(PreferencesStore, XmlFileThatWouldLoseAValueBecomesBinary) {
  TempHome t;
  writeFile(t.file(), plist::writeXml(testing::sampleDock(3)));
  PosixPreferencesStore store(t.home().string());
  // The length is given because the string holds a NUL; built from the literal alone it would end
  // after the first letter. XML cannot hold that character, so the store has to leave the file's
  // format and write binary.
  store.setAppValue("label", Value(std::string("a\0b", 3)), kDock);
  ASSERT_TRUE(store.appSynchronize(kDock));
  Result<plist::Parsed> back = plist::parse(readFile(t.file()));
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back->format, plist::Format::kBinary);
  EXPECT_TRUE(*back->value.asDictionary()->find("label") == Value(std::string("a\0b", 3)));
}

TEST(PreferencesStore, UnreadableOrMalformedFileIsNeverReplaced) {
  static const struct {
    const char* name;
    std::string content;
    int readError;       // injected into the read of the file
    std::string reason;  // what the failure says after the file's name
  } cases[] = {
      {"garbage", "not a property list", 0, "XML property list: "},
      {"empty file", "", 0, "XML property list: "},
      {"truncated binary", plist::writeBinary(testing::sampleDock(2)).value().substr(0, 100), 0,
       "binary property list: "},
      {"top level an array", plist::writeBinary(Value(plist::Array{Value("x")})).value(), 0,
       "top level is not a dictionary"},
      {"top level a string, XML", plist::writeXml(Value("x")), 0, "top level is not a dictionary"},
      {"cannot be opened", plist::writeBinary(testing::sampleDock(2)).value(), EACCES, std::strerror(EACCES)},
      {"read fails", plist::writeBinary(testing::sampleDock(2)).value(), EIO, std::strerror(EIO)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome t;
    writeFile(t.file(), c.content);
    FaultyFileOps ops;
    const std::string file = t.file().string();
    ops.inject = [&](const FaultyFileOps::Call& call) {
      if (c.readError == 0 || call.path != file) return 0;
      return (c.readError == EACCES && call.op == "open") ||
                     (c.readError == EIO && (call.op == "read" || call.op == "pread"))
                 ? c.readError
                 : 0;
    };
    PosixPreferencesStore store(t.home().string(), ops);
    Result<std::optional<Value>> apps = store.copyAppValue("persistent-apps", kDock);
    ASSERT_FALSE(apps.ok());
    EXPECT_EQ(apps.message().rfind(file + ": " + c.reason, 0), 0u) << apps.message();
    EXPECT_FALSE(store.copyAppValue("version", kDock));
    EXPECT_EQ(store.appSynchronize(kDock).message(), apps.message());
    EXPECT_FALSE(edit(store));
    EXPECT_EQ(readFile(t.file()), c.content);
    EXPECT_EQ(entries(t.folder()),
              (std::set<std::string>{"com.apple.dock.plist", "com.apple.dock.plist.lock"}));
  }
}

// The size alone refuses the first file, while the second has to be read and is refused for its
// nesting. The parser must turn down the depth with a result, as a crash would end the test run.
TEST(PreferencesStore, HugeOrDeepFilesAreNeverReplaced) {
  for (const char* kind : {"sparse 4 GiB file", "100,000 levels of XML nesting"}) {
    SCOPED_TRACE(kind);
    TempHome t;
    std::string nested = "<plist>";
    for (int i = 0; i < 100000; ++i) nested += "<array>";
    for (int i = 0; i < 100000; ++i) nested += "</array>";
    nested += "</plist>";
    writeFile(t.file(), std::string_view(kind) == "sparse 4 GiB file" ? "bplist00" : nested);
    // Grows the eight bytes to 4294967296 without writing the rest, so on a file system with
    // sparse files the case takes almost no disk space.
    if (std::string_view(kind) == "sparse 4 GiB file") fs::resize_file(t.file(), std::uintmax_t{4} << 30);
    // The size stands in for the contents in the check below, which spares reading 4 GiB back.
    const auto size = fs::file_size(t.file());
    FaultyFileOps ops;
    PosixPreferencesStore store(t.home().string(), ops);
    EXPECT_FALSE(store.copyAppValue("persistent-apps", kDock));
    EXPECT_FALSE(edit(store));
    EXPECT_EQ(fs::file_size(t.file()), size);
    // Too large to be a Dock's: refused before a byte of it is read.
    int reads = 0;
    for (const auto& call : ops.calls) {
      reads += (call.op == "read" || call.op == "pread") && call.path == t.file().string() ? 1 : 0;
    }
    // Holds in both directions: no read at all for the sparse file, and at least one for the
    // nested one, which shows that the count can see reads.
    EXPECT_EQ(reads == 0, std::string_view(kind) == "sparse 4 GiB file");
  }
}

// A plain blocking open of a FIFO for reading waits until someone writes, so the FIFO case also
// checks that the store does not hang. Renaming a new file over the FIFO would succeed, so it is
// the store that has to refuse.
TEST(PreferencesStore, SomethingElseAtThePathIsNeverReplaced) {
  for (const char* kind : {"folder", "FIFO"}) {
    SCOPED_TRACE(kind);
    TempHome t;
    fs::create_directories(t.folder());
    if (std::string_view(kind) == "folder") {
      fs::create_directory(t.file());
    } else {
      ASSERT_EQ(::mkfifo(t.file().c_str(), 0600), 0);
    }
    PosixPreferencesStore store(t.home().string());
    EXPECT_FALSE(store.copyAppValue("persistent-apps", kDock));
    EXPECT_FALSE(edit(store));
    // Each of these two checks holds for both kinds: the folder is still a folder and no FIFO, and
    // the other way round.
    EXPECT_EQ(fs::is_directory(t.file()), std::string_view(kind) == "folder");
    EXPECT_EQ(fs::is_fifo(t.file()), std::string_view(kind) == "FIFO");
  }
}

// The write goes in this order; each step that fails leaves the old file
// byte for byte and no temporary file.
TEST(PreferencesStore, EveryFailedWriteStepLeavesTheOldFile) {
  static const struct {
    const char* name;
    const char* op;
    int error;
    long writeLimit;
  } cases[] = {
      {"temporary file cannot be made", "open", EACCES, -1},
      {"disk full at the first write", "write", ENOSPC, -1},
      {"disk full after a partial write", "write", ENOSPC, 1000},
      {"permission bits cannot be set", "fchmod", EPERM, -1},
      {"flush fails", "fsync", EIO, -1},
      {"close reports an error", "close", EIO, -1},
      {"rename fails", "rename", EIO, -1},
  };
  const std::string old = plist::writeBinary(testing::sampleDock(30)).value();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome t;
    writeFile(t.file(), old);
    FaultyFileOps ops;
    bool cut = false;
    ops.inject = [&](const FaultyFileOps::Call& call) {
      if (call.op != c.op || !isTemporary(call)) return 0;
      // A partial write goes through once; the next one finds the disk full.
      if (c.writeLimit >= 0 && !cut) {
        cut = true;
        return 0;
      }
      return c.error;
    };
    ops.writeLimit = c.writeLimit;
    PosixPreferencesStore store(t.home().string(), ops);
    const Status written = edit(store);
    EXPECT_EQ(written.message(), t.file().string() + ": " + std::strerror(c.error));
    EXPECT_EQ(readFile(t.file()), old);
    EXPECT_EQ(entries(t.folder()),
              (std::set<std::string>{"com.apple.dock.plist", "com.apple.dock.plist.lock"}));
    EXPECT_TRUE(lockIsFree(t.folder() / "com.apple.dock.plist.lock"));
    // The failure was the injected one, in the write: the step was reached.
    bool reached = false;
    for (const auto& call : ops.calls) reached = reached || (call.op == c.op && isTemporary(call));
    EXPECT_TRUE(reached);
  }
}

// Keeps the inode, unlike a rename, so a descriptor the store has open sees the new bytes. Uses
// the system calls directly, because it runs inside the hook and must not be recorded.
void rewriteInPlace(const fs::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Each read of the file is one snapshot, whole: another program writing the
// file in place later changes nothing of what was read (and the store does
// not read it again), and a read that finds it changing reads it again, or
// gives up when it never holds still.
TEST(PreferencesStore, EachReadIsOneSnapshotOfTheFile) {
  const Value first = testing::sampleDock(30);
  const Value second = testing::sampleDock(40);
  const std::string bytes[] = {plist::writeBinary(first).value(), plist::writeBinary(second).value()};
  static const struct {
    const char* name;
    int rewrites;       // of the file in place as it is read: 0, the first read, or every one
    const Value* read;  // what the store reads; nullptr: nothing
  } cases[] = {
      {"written in place after the read", 0, &first},
      {"written in place as it is read", 1, &second},
      {"written in place at every read", -1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome t;
    writeFile(t.file(), bytes[0]);
    const std::string file = t.file().string();
    FaultyFileOps ops;
    int rewrites = 0;
    ops.inject = [&](const FaultyFileOps::Call& call) {
      if ((call.op == "read" || call.op == "pread") && call.path == file &&
          (c.rewrites < 0 || rewrites < c.rewrites)) {
        ++rewrites;
        rewriteInPlace(t.file(), bytes[rewrites % 2]);
      }
      return 0;
    };
    PosixPreferencesStore store(t.home().string(), ops);
    std::optional<Value> apps = valueOrNone(store.copyAppValue("persistent-apps", kDock));
    if (c.read == nullptr) {
      EXPECT_FALSE(apps);
      EXPECT_LT(rewrites, 20) << "it never gave up";
      EXPECT_FALSE(store.appSynchronize(kDock));
      continue;
    }
    ASSERT_TRUE(apps);
    EXPECT_TRUE(*apps == *c.read->asDictionary()->find("persistent-apps"));
    const std::size_t readCalls = ops.calls.size();
    if (c.rewrites == 0) rewriteInPlace(t.file(), std::string(bytes[1].size(), 'x'));
    store.setAppValue("persistent-others", Value(plist::Array()), kDock);
    ASSERT_TRUE(store.appSynchronize(kDock));
    for (std::size_t i = readCalls; i < ops.calls.size(); ++i) {
      const auto& call = ops.calls[i];
      EXPECT_FALSE((call.op == "read" || call.op == "pread") && call.path == file) << "read again";
    }
    plist::Dictionary expected = *c.read->asDictionary();
    expected.set("persistent-others", Value(plist::Array()));
    Result<plist::Parsed> back = plist::parse(readFile(t.file()));
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_TRUE(back->value == Value(expected));
  }
}

TEST(PreferencesStore, WritesFlushesAndRenamesInThatOrder) {
  TempHome t;
  writeFile(t.file(), plist::writeBinary(testing::sampleDock(3)).value());
  FaultyFileOps ops;
  PosixPreferencesStore store(t.home().string(), ops);
  ASSERT_TRUE(edit(store));
  std::vector<std::string> steps;
  for (const auto& call : ops.calls) {
    // Writes are left to the next line, which folds a run of them into one step, since how many
    // the writer needs depends on how it splits its bytes.
    if (isTemporary(call) && call.op != "write") steps.push_back(call.op);
    if (call.op == "write" && (steps.empty() || steps.back() != "write")) steps.push_back("write");
    // The folder's descriptor is known by the path it was opened with. This step must come last:
    // flushing the folder is what makes the rename itself last through a crash.
    if (call.op == "fsync" && call.path == t.folder().string()) steps.push_back("fsync folder");
  }
  // Locked as soon as it is made, so that a tidying run never takes it for
  // a leftover; checked still to be in the folder once locked.
  EXPECT_EQ(steps, (std::vector<std::string>{"open", "flock", "fstat", "write", "fchmod", "fsync", "close",
                                             "rename", "fsync folder"}));
}

// Only the folder's flush fails; the temporary file's own has another path and goes through. The
// edit reports failure, yet the old file cannot be expected back.
TEST(PreferencesStore, FolderFlushFailureIsReported) {
  TempHome t;
  const Value dock = testing::sampleDock(3);
  writeFile(t.file(), plist::writeBinary(dock).value());
  FaultyFileOps ops;
  ops.inject = [&](const FaultyFileOps::Call& call) {
    return call.op == "fsync" && call.path == t.folder().string() ? EIO : 0;
  };
  PosixPreferencesStore store(t.home().string(), ops);
  EXPECT_FALSE(edit(store));
  // Past the rename the new file is in place, only not known to be on disk.
  EXPECT_TRUE(plist::parse(readFile(t.file()))->value == edited(dock));
}

TEST(PreferencesStore, KeepsPermissionBits) {
  // 0444 is here because replacing a file by rename needs write permission on the folder and not
  // on the file, so a read-only file is edited too and must come out read-only.
  for (mode_t mode : {0600u, 0644u, 0640u, 0444u, 0660u}) {
    SCOPED_TRACE(mode);
    TempHome t;
    writeFile(t.file(), plist::writeBinary(testing::sampleDock(2)).value());
    ::chmod(t.file().c_str(), mode);
    PosixPreferencesStore store(t.home().string());
    ASSERT_TRUE(edit(store));
    EXPECT_EQ(modeOf(t.file()), mode);
  }
}

// Finding the end of a link is a step of the write too: when it fails, the
// link and its target stay as they were.
TEST(PreferencesStore, AFailedLookUpOfTheLinkLeavesLinkAndTarget) {
  for (const char* op : {"lstat", "readlink"}) {
    SCOPED_TRACE(op);
    TempHome t;
    fs::create_directories(t.folder());
    const fs::path target = t.home() / "dock.plist";
    const std::string old = plist::writeBinary(testing::sampleDock(4)).value();
    writeFile(target, old);
    fs::create_symlink("../../dock.plist", t.file());
    FaultyFileOps ops;
    bool reading = true;
    ops.inject = [&](const FaultyFileOps::Call& call) {
      return !reading && call.op == op && call.path == t.file().string() ? EIO : 0;
    };
    PosixPreferencesStore store(t.home().string(), ops);
    std::optional<Value> apps = valueOrNone(store.copyAppValue("persistent-apps", kDock));
    ASSERT_TRUE(apps && apps->asArray());
    reading = false;
    store.setAppValue("persistent-apps", Value(plist::Array()), kDock);
    EXPECT_FALSE(store.appSynchronize(kDock));
    EXPECT_TRUE(fs::is_symlink(t.file()));
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(entries(t.folder()),
              (std::set<std::string>{"com.apple.dock.plist", "com.apple.dock.plist.lock"}));
  }
}

TEST(PreferencesStore, WritesThroughSymbolicLinks) {
  static const struct {
    const char* name;
    std::vector<std::string> links;  // from the preferences file to the target, each relative to the home
    bool targetExists;
  } cases[] = {
      {"relative link", {"../../dotfiles/dock.plist"}, true},
      {"absolute link", {"@/dotfiles/dock.plist"}, true},
      {"chain of two links", {"../../dotfiles/link.plist", "dock.plist"}, true},
      {"dangling link", {"../../dotfiles/dock.plist"}, false},
  };
  const Value dock = testing::sampleDock(4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome t;
    fs::create_directories(t.folder());
    fs::create_directories(t.home() / "dotfiles");
    const fs::path target = t.home() / "dotfiles/dock.plist";
    if (c.targetExists) {
      writeFile(target, plist::writeBinary(dock).value());
      ::chmod(target.c_str(), 0644);
    }
    fs::path from = t.file();
    for (const std::string& link : c.links) {
      // A leading @ stands for the temporary home, whose name is not known until the test runs; it
      // makes the link absolute.
      const std::string to = link[0] == '@' ? t.home().string() + link.substr(1) : link;
      fs::create_symlink(to, from);
      // Steps to where the link points, which is where the next link is made. In the chain, the
      // first link leads to dotfiles/link.plist, and the second is made there and points to
      // dock.plist beside it. An absolute path on the right replaces the left side, so both kinds
      // of link work.
      from = from.parent_path() / to;
    }
    PosixPreferencesStore store(t.home().string());
    ASSERT_TRUE(edit(store));
    EXPECT_TRUE(fs::is_symlink(t.file()));
    Result<plist::Parsed> back = plist::parse(readFile(target));
    ASSERT_TRUE(back.ok()) << back.message();
    if (c.targetExists) {
      EXPECT_TRUE(back->value == edited(dock));
      EXPECT_EQ(modeOf(target), 0644u);
    }
    EXPECT_EQ(entries(t.home() / "dotfiles").count("dock.plist"), 1u);
    // One link leaves only dock.plist in this folder; the chain of two also has link.plist, which
    // makes two. Any more would be a temporary file left beside the target.
    EXPECT_EQ(entries(t.home() / "dotfiles").size(), c.links.size());
  }
}

TEST(PreferencesStore, HoldsTheLockFromTheFirstReadToSynchronization) {
  TempHome t;
  // Without the folder there is nothing to lock before a write.
  fs::create_directories(t.folder());
  const fs::path lockFile = t.folder() / "com.apple.dock.plist.lock";
  PosixPreferencesStore store(t.home().string());
  EXPECT_FALSE(valueOrNone(store.copyAppValue("persistent-apps", kDock)));
  EXPECT_FALSE(lockIsFree(lockFile));
  store.setAppValue("persistent-apps", Value(plist::Array()), kDock);
  EXPECT_FALSE(lockIsFree(lockFile));
  EXPECT_TRUE(store.appSynchronize(kDock));
  EXPECT_TRUE(lockIsFree(lockFile));

  // A synchronization with nothing set writes nothing, and also lets go.
  const std::string before = readFile(t.file());
  EXPECT_TRUE(valueOrNone(store.copyAppValue("persistent-apps", kDock)));
  EXPECT_FALSE(lockIsFree(lockFile));
  EXPECT_TRUE(store.appSynchronize(kDock));
  EXPECT_TRUE(lockIsFree(lockFile));
  EXPECT_EQ(readFile(t.file()), before);

  // The store ending (as the process does) lets go too.
  {
    PosixPreferencesStore other(t.home().string());
    EXPECT_TRUE(other.copyAppValue("persistent-apps", kDock));
    EXPECT_FALSE(lockIsFree(lockFile));
  }
  EXPECT_TRUE(lockIsFree(lockFile));
}

TEST(PreferencesStore, ReadsAfreshAfterSynchronization) {
  TempHome t;
  PosixPreferencesStore store(t.home().string());
  store.setAppValue("version", Value::integer(1), kDock);
  ASSERT_TRUE(store.appSynchronize(kDock));
  plist::Dictionary changed;
  changed.append("version", Value::integer(2));
  writeFile(t.file(), plist::writeBinary(Value(changed)).value());
  std::optional<Value> version = valueOrNone(store.copyAppValue("version", kDock));
  ASSERT_TRUE(version);
  EXPECT_TRUE(*version == Value::integer(2));
}

TEST(PreferencesStore, WithoutTheLockTheWriteIsRefused) {
  for (const char* failing : {"open", "flock"}) {
    SCOPED_TRACE(failing);
    TempHome t;
    const std::string old = plist::writeBinary(testing::sampleDock(2)).value();
    writeFile(t.file(), old);
    FaultyFileOps ops;
    ops.inject = [&](const FaultyFileOps::Call& call) {
      if (call.op != failing) return 0;
      if (call.op == "mkdir") return EROFS;
      return call.path == t.file().string() + ".lock" ? EACCES : 0;
    };
    PosixPreferencesStore store(t.home().string(), ops);
    EXPECT_TRUE(valueOrNone(store.copyAppValue("persistent-apps", kDock)));
    EXPECT_FALSE(edit(store));
    EXPECT_EQ(readFile(t.file()), old);
  }
}

// Reading where no folder holds the file makes none; the first write makes
// them, and one that cannot is refused.
TEST(PreferencesStore, NoFolderIsMadeButForAWrite) {
  static const struct {
    const char* name;
    bool library;  // Library there, Preferences not
    bool set;      // something set before the synchronization
    bool mkdirFails;
    bool ok;
    bool made;  // Library/Preferences there afterwards
  } cases[] = {
      {"a read alone", false, false, false, true, false},
      {"a read alone, with Library", true, false, false, true, false},
      {"a write", false, true, false, true, true},
      {"a write, with Library", true, true, false, true, true},
      {"a write whose folder cannot be made", false, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome t;
    if (c.library) fs::create_directories(t.home() / "Library");
    FaultyFileOps ops;
    ops.inject = [&](const FaultyFileOps::Call& call) {
      return c.mkdirFails && call.op == "mkdir" ? EROFS : 0;
    };
    PosixPreferencesStore store(t.home().string(), ops);
    Result<plist::Dictionary> values = store.copyAppValues(kDock);
    ASSERT_TRUE(values);
    EXPECT_TRUE(values->empty());
    EXPECT_EQ(fs::exists(t.folder()), false);
    if (c.set) store.setAppValue("persistent-others", Value(plist::Array{}), kDock);
    EXPECT_EQ(store.appSynchronize(kDock).ok(), c.ok);
    EXPECT_EQ(fs::exists(t.folder()), c.made);
    EXPECT_EQ(fs::exists(t.home() / "Library"), c.library || c.made);
    EXPECT_EQ(fs::exists(t.file()), c.made);
  }
}

// A file written by another run after this one found no folder is not
// replaced by a change worked out without it.
TEST(PreferencesStore, AFileMadeWhileTheFolderWasMissingIsNotReplaced) {
  TempHome t;
  PosixPreferencesStore store(t.home().string());
  ASSERT_TRUE(store.copyAppValues(kDock));
  fs::create_directories(t.folder());
  const std::string other = plist::writeBinary(testing::sampleDock(2)).value();
  writeFile(t.file(), other);
  store.setAppValue("persistent-others", Value(plist::Array{}), kDock);
  EXPECT_FALSE(store.appSynchronize(kDock));
  EXPECT_EQ(readFile(t.file()), other);
}

// The store's readers get copies that share its records; whatever the order
// of reads, sets and synchronizations, every read gives what is stored, and
// the file is written with what was not set kept, each set in place and a
// new key after the others.
TEST(PreferencesStore, EveryReadGivesTheStoredValueWhateverTheOrder) {
  static const struct {
    const char* name;
    // r: read apps, R: read others, s: set apps, n: set a new key, a: read all,
    // w: synchronize
    const char* steps;
  } cases[] = {
      {"read twice", "rrw"},
      {"read, not set, another set", "rRsw"},
      {"read, set, read again", "rsrw"},
      {"read one, read all, set", "rasw"},
      {"set before the first read", "srRw"},
      {"read both, set one, read both", "rRsrRw"},
      {"read all, set", "asw"},
      {"read all twice, then one", "aarw"},
      {"read all, set a new key, then one that exists", "answ"},
      {"read all, set, read all, set again", "asasw"},
      {"read all, nothing set", "aw"},
  };
  const Value dock = testing::sampleDock(12);
  const plist::Dictionary& stored = *dock.asDictionary();
  const Value replacement(plist::Array{Value("new")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome t;
    writeFile(t.file(), plist::writeBinary(dock).value());
    PosixPreferencesStore store(t.home().string());
    bool set = false;
    bool added = false;
    for (const char* step = c.steps; *step != '\0'; ++step) {
      SCOPED_TRACE(std::string("step ") + *step);
      const Value& apps = set ? replacement : *stored.find("persistent-apps");
      switch (*step) {
        case 'r': {
          std::optional<Value> got = valueOrNone(store.copyAppValue("persistent-apps", kDock));
          ASSERT_TRUE(got);
          EXPECT_TRUE(*got == apps);
          break;
        }
        case 'R': {
          std::optional<Value> got = valueOrNone(store.copyAppValue("persistent-others", kDock));
          ASSERT_TRUE(got);
          EXPECT_TRUE(*got == *stored.find("persistent-others"));
          break;
        }
        case 's':
          store.setAppValue("persistent-apps", replacement, kDock);
          set = true;
          break;
        case 'a': {
          Result<plist::Dictionary> all = store.copyAppValues(kDock);
          ASSERT_TRUE(all);
          plist::Dictionary expected = stored;
          expected.set("persistent-apps", apps);
          if (added) expected.set("new-key", Value("added"));
          EXPECT_TRUE(*all == expected);
          break;
        }
        case 'n':
          store.setAppValue("new-key", Value("added"), kDock);
          added = true;
          break;
        case 'w':
          ASSERT_TRUE(store.appSynchronize(kDock));
          break;
      }
    }
    plist::Dictionary expected = stored;
    if (set) expected.set("persistent-apps", replacement);
    if (added) expected.set("new-key", Value("added"));
    // Byte for byte, so that the order of the keys counts too.
    Result<std::string> bytes = plist::writeBinary(Value(expected));
    ASSERT_TRUE(bytes.ok()) << bytes.message();
    EXPECT_EQ(readFile(t.file()), *bytes);
  }
}

// A run killed between making its temporary file and renaming it leaves the
// file behind; the next run that holds the lock removes such files, and only
// those: names of the store's own pattern for the file it edits, regular files.
TEST(PreferencesStore, TheLockHolderRemovesTemporaryFilesOfKilledRuns) {
  static const struct {
    const char* name;
    bool removed;
  } cases[] = {
      {".com.apple.dock.plist.Ab3dEfGh9j", true},
      {".com.apple.dock.plist.0123456789", true},
      {".com.apple.dock.plist.Ab3dEfGh9", false},    // too short
      {".com.apple.dock.plist.Ab3dEfGh9jk", false},  // too long
      {".com.apple.dock.plist.Ab3dEf-h9j", false},   // not a letter or digit
      {"com.apple.dock.plist.Ab3dEfGh9j", false},    // no leading dot
      {".com.apple.dock.plistXAb3dEfGh9j", false},
      {".org.example.other.plist.Ab3dEfGh9j", false},
      {"notes.txt", false},
  };
  for (bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "with the lock" : "without the lock");
    TempHome t;
    writeFile(t.file(), plist::writeBinary(testing::sampleDock(3)).value());
    for (const auto& c : cases) writeFile(t.folder() / c.name, "left behind");
    // A folder and a link of the pattern are not files a run leaves.
    fs::create_directory(t.folder() / ".com.apple.dock.plist.FolderName");
    fs::create_symlink("notes.txt", t.folder() / ".com.apple.dock.plist.LinkToFile");
    FaultyFileOps ops;
    ops.inject = [&](const FaultyFileOps::Call& call) { return !locked && call.op == "flock" ? EIO : 0; };
    PosixPreferencesStore store(t.home().string(), ops);
    EXPECT_TRUE(valueOrNone(store.copyAppValue("persistent-apps", kDock)));
    const std::set<std::string> left = entries(t.folder());
    for (const auto& c : cases) {
      EXPECT_EQ(left.count(c.name), locked && c.removed ? 0u : 1u) << c.name;
    }
    EXPECT_EQ(left.count(".com.apple.dock.plist.FolderName"), 1u);
    EXPECT_EQ(left.count(".com.apple.dock.plist.LinkToFile"), 1u);
    EXPECT_EQ(left.count("com.apple.dock.plist"), 1u);
  }
}

// Through a link, the temporary files are beside the link's target.
TEST(PreferencesStore, RemovesTemporaryFilesBesideTheLinksTarget) {
  TempHome t;
  fs::create_directories(t.folder());
  fs::create_directories(t.home() / "dotfiles");
  writeFile(t.home() / "dotfiles/dock.plist", plist::writeBinary(testing::sampleDock(3)).value());
  fs::create_symlink("../../dotfiles/dock.plist", t.file());
  writeFile(t.home() / "dotfiles/.dock.plist.Ab3dEfGh9j", "left behind");
  writeFile(t.folder() / ".com.apple.dock.plist.Ab3dEfGh9j", "not this run's pattern here");
  PosixPreferencesStore store(t.home().string());
  EXPECT_TRUE(valueOrNone(store.copyAppValue("persistent-apps", kDock)));
  EXPECT_EQ(entries(t.home() / "dotfiles"), (std::set<std::string>{"dock.plist"}));
  EXPECT_EQ(entries(t.folder()).count(".com.apple.dock.plist.Ab3dEfGh9j"), 1u);
}

// The names the writer gives its temporary files are the ones the clean-up
// looks for.
TEST(PreferencesStore, TemporaryFilesAreNamedAsTheCleanUpExpects) {
  TempHome t;
  writeFile(t.file(), plist::writeBinary(testing::sampleDock(3)).value());
  FaultyFileOps ops;
  PosixPreferencesStore store(t.home().string(), ops);
  ASSERT_TRUE(edit(store));
  int temporaries = 0;
  for (const auto& call : ops.calls) {
    // Leaves only opens that can make a file and are not the lock's, which should be the one
    // temporary file of the edit.
    if (call.op != "open" || (call.flags & O_CREAT) == 0 || call.path.find(".lock") != std::string::npos)
      continue;
    ++temporaries;
    EXPECT_TRUE(isTemporaryNameFor(fs::path(call.path).filename().string(), "com.apple.dock.plist"))
        << call.path;
  }
  // Without this count the test would pass even if the loop had found no temporary file to check.
  EXPECT_EQ(temporaries, 1);
}

// A bad id is refused by the result of the synchronization only. The set is accepted in memory,
// but the load stopped before it had a path, a lock or a readable file.
TEST(PreferencesStore, AppIdsNameOnlyFilesInTheFolder) {
  TempHome t;
  for (const char* id : {"../escape", "", ".", "..", "a/b"}) {
    SCOPED_TRACE(id);
    PosixPreferencesStore store(t.home().string());
    EXPECT_FALSE(store.copyAppValue("k", id));
    store.setAppValue("k", Value::integer(1), id);
    EXPECT_FALSE(store.appSynchronize(id));
  }
  // Where \"../escape\" would have led from Library/Preferences if it had been joined to the path
  // unchecked.
  EXPECT_FALSE(fs::exists(t.home() / "Library/escape.plist"));
}

// Sets HOME for a scope, or removes it when given a null pointer, and puts back what was there.
// The environment belongs to the whole process, so a test that left it changed would affect those
// after it.
class ScopedHome {
 public:
  explicit ScopedHome(const char* value) {
    // Copied into a string because changing the environment may invalidate the pointer getenv
    // gave.
    if (const char* old = std::getenv("HOME")) saved_ = old;
    if (value != nullptr) {
      ::setenv("HOME", value, 1);
    } else {
      ::unsetenv("HOME");
    }
  }
  ~ScopedHome() {
    if (saved_) {
      ::setenv("HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

 private:
  // Empty when HOME was not set at all, which is not the same as set to an empty string: the
  // destructor then removes it again.
  std::optional<std::string> saved_;
};

TEST(PreferencesStore, FindsTheHomeFolder) {
  const passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  // Unset, empty and relative are the three cases in which HOME is passed over for the passwd
  // entry. The cast gives the list one element type; a bare nullptr has a type of its own and
  // would not compile beside the strings.
  for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    SCOPED_TRACE(home == nullptr ? "unset" : home);
    ScopedHome scoped(home);
    EXPECT_EQ(homeFromEnvironment(), pw->pw_dir);
  }
  TempHome t;
  ScopedHome scoped(t.home().c_str());
  EXPECT_EQ(homeFromEnvironment(), t.home().string());
  // Built without a home, so the store looks it up at the first use of an application, and HOME
  // must still be the temporary folder by then.
  PosixPreferencesStore store;
  store.setAppValue("k", Value::integer(1), "org.example.app");
  ASSERT_TRUE(store.appSynchronize("org.example.app"));
  EXPECT_TRUE(fs::exists(t.file("org.example.app")));
}

// 16 runs at once, each adding one to a counter 25 times from a home with no
// Library yet: every edit must survive.
TEST(PreferencesStore, ConcurrentEditsLoseNothing) {
  constexpr int kRuns = 16;
  constexpr int kEach = 25;
  TempHome t;
  const std::string homeVariable = "HOME=" + t.home().string();
  std::vector<pid_t> children;
  for (int i = 0; i < kRuns; ++i) {
    std::string program = RAVLIN_PREFS_INCREMENT;
    std::string count = std::to_string(kEach);
    std::string app = "org.example.counter";
    // The argument and environment arrays take pointers to characters that may be changed, which
    // is why each string is held in a variable of its own.
    char* argv[] = {program.data(), count.data(), app.data(), nullptr};
    std::string env = homeVariable;
    // HOME is the only variable the child gets, so it works on the shared temporary home and
    // nothing else in the tester's environment affects it.
    char* envp[] = {env.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp), 0);
    children.push_back(pid);
  }
  // Started first and waited for only now, so that the runs overlap and compete for the folders
  // and the lock.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const testing::RunResult py =
      testing::runPython("import plistlib, sys\nprint(plistlib.load(open(sys.argv[1], 'rb'))['counter'])",
                         {t.file("org.example.counter").string()});
  // 16 runs of 25 make 400. If two runs read the same count and both wrote it back plus one, an
  // edit would be lost and the total would be lower.
  EXPECT_EQ(py.out, std::to_string(kRuns * kEach) + "\n") << py.err;
  // One lock file serves all the runs, and none of them left a temporary file behind.
  EXPECT_EQ(entries(t.folder()),
            (std::set<std::string>{"org.example.counter.plist", "org.example.counter.plist.lock"}));
}

}  // namespace
}  // namespace ravlin
