// Whole-file reads and writes of the files a user names (layouts, saved
// Docks), and the lock-free read of an application's values.
#include "platform/posix/file_ops.h"
#include "platform/posix/posix_services.h"
#include "platform/posix/preferences_store.h"
#include "plist/codec.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ravlin {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder under /tmp and helpers that go around the code under test, so
// that files are prepared and checked independently of it.
class WholeFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/ravlin-whole-XXXXXX";
    // mkdtemp writes the unique name into pattern, which becomes the root after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  void put(const std::string& relative, std::string_view bytes) const {
    fs::create_directories(fs::path(path(relative)).parent_path());
    std::ofstream(path(relative), std::ios::binary) << bytes;
  }
  std::string get(const std::string& relative) const {
    std::ifstream f(path(relative), std::ios::binary);
    std::ostringstream s;
    // A missing file and an empty one both come out as an empty string.
    s << f.rdbuf();
    return s.str();
  }

  FileSystem& files_ = posixFileSystem();
  std::string root_;
};

mode_t modeOf(const std::string& p) {
  struct stat info {};
  EXPECT_EQ(::lstat(p.c_str(), &info), 0) << p;
  // The mask drops the file type bits: 0100640 becomes 0640. As lstat does not follow links, a
  // link would report its own mode.
  return info.st_mode & 07777;
}

// Tells how a file was written: a new file renamed into place has another inode, while writing in
// place keeps the old one.
ino_t inodeOf(const std::string& p) {
  struct stat info {};
  EXPECT_EQ(::lstat(p.c_str(), &info), 0) << p;
  return info.st_ino;
}

TEST_F(WholeFilesTest, ReadFileGivesContentOrTheSystemsReason) {
  // The length is given because a string built from the literal alone would end at the NUL, after
  // one byte.
  put("file", std::string("a\0b", 3));
  fs::create_symlink(path("file"), path("link"));
  fs::create_directory(path("folder"));
  fs::create_directory_symlink(path("folder"), path("folder-link"));
  static const struct {
    const char* name;
    const char* relative;
    const char* bytes;  // nullptr: a failure
    const char* error;
  } cases[] = {
      {"regular file, NUL kept", "file", "a\0b", ""},
      {"through a symbolic link", "link", "a\0b", ""},
      {"folder", "folder", nullptr, "Is a directory"},
      {"link to a folder", "folder-link", nullptr, "Is a directory"},
      {"nothing there", "missing", nullptr, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileContents got = files_.readFile(path(c.relative), kMaxFileBytes);
    if (c.bytes == nullptr) {
      EXPECT_FALSE(got.bytes.has_value());
      EXPECT_EQ(got.error, c.error);
    } else {
      ASSERT_TRUE(got.bytes.has_value()) << got.error;
      EXPECT_EQ(*got.bytes, std::string(c.bytes, 3));
    }
  }
}

TEST_F(WholeFilesTest, ReadFileReadsAPipeToItsEnd) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  const std::string sent(200000, 'x');  // more than a pipe holds at once
  // Opening a pipe blocks until the other end is opened too, so the writer needs a thread of its
  // own.
  std::thread writer([&] { std::ofstream(path("fifo"), std::ios::binary) << sent; });
  FileContents got = files_.readFile(path("fifo"), kMaxFileBytes);
  writer.join();
  ASSERT_TRUE(got.bytes.has_value()) << got.error;
  EXPECT_EQ(got.bytes->size(), sent.size());
}

TEST_F(WholeFilesTest, ReadFileStopsOneBytePastItsLimit) {
  put("ten", "0123456789");
  // Ten bytes pass a limit of 10 and fail a limit of 9. The device reports no useful size, so
  // there the limit can take effect only by counting the bytes read.
  static const struct {
    const char* name;
    std::string file;
    std::size_t limit;
    bool tooLarge;
  } cases[] = {
      {"a file at the limit", path("ten"), 10, false},
      {"a file one byte over", path("ten"), 9, true},
      {"an endless device", "/dev/zero", 1000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileContents got = files_.readFile(c.file, c.limit);
    EXPECT_EQ(got.bytes.has_value(), !c.tooLarge);
    EXPECT_EQ(got.tooLarge, c.tooLarge);
    EXPECT_EQ(got.error, c.tooLarge ? "File too large" : "");
  }

  // An endless writer is left with no reader once one byte past the limit is in.
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  // Written by the thread and read here after the join, so it needs no lock.
  std::size_t sent = 0;
  std::thread writer([&] {
    const int fd = ::open(path("fifo").c_str(), O_WRONLY | O_CLOEXEC);
    ::signal(SIGPIPE, SIG_IGN);
    const std::string chunk(4096, 'x');
    // The 256 MiB cap ends the test even if the reader ignores its limit. The count grows after a
    // successful write, as a failed one breaks out first.
    for (ssize_t n = 0; fd >= 0 && sent < (std::size_t{256} << 20); sent += static_cast<std::size_t>(n)) {
      // With SIGPIPE ignored, writing to a pipe without a reader fails with an error; otherwise
      // the signal would end the whole test program.
      n = ::write(fd, chunk.data(), chunk.size());
      if (n <= 0) break;
    }
    if (fd >= 0) ::close(fd);
  });
  FileContents got = files_.readFile(path("fifo"), 100000);
  writer.join();
  ::signal(SIGPIPE, SIG_DFL);
  EXPECT_TRUE(got.tooLarge) << got.error;
  // The reader may take 100001 bytes; the extra 1 MiB allows for what was still sitting in the
  // pipe when it closed.
  EXPECT_LE(sent, std::size_t{100001} + (std::size_t{1} << 20)) << "read on past the limit";
}

TEST_F(WholeFilesTest, WriteFileReplacesARegularFileWholeWithTheUmasksMode) {
  // A new file's usual 0666 less 027 gives the 0640 expected below, and the old file's 0600 must
  // not survive. The umask belongs to the whole process, so it is put back before the checks.
  const mode_t old = ::umask(027);
  put("saved", "old");
  ::chmod(path("saved").c_str(), 0600);
  const ino_t before = inodeOf(path("saved"));
  EXPECT_TRUE(files_.writeFile(path("saved"), "new").ok());
  EXPECT_TRUE(files_.writeFile(path("fresh"), "made").ok());
  ::umask(old);
  EXPECT_EQ(get("saved"), "new");
  EXPECT_NE(inodeOf(path("saved")), before) << "written in place, not replaced";
  EXPECT_EQ(modeOf(path("saved")), 0640);
  EXPECT_EQ(get("fresh"), "made");
  EXPECT_EQ(modeOf(path("fresh")), 0640);
  // Anything else in the folder would be a temporary file left behind.
  for (const auto& e : fs::directory_iterator(root_)) {
    EXPECT_TRUE(e.path().filename() == "saved" || e.path().filename() == "fresh") << e.path();
  }
}

TEST_F(WholeFilesTest, WriteFileGoesThroughSymbolicLinks) {
  put("real/target", "old");
  fs::create_symlink("real/target", path("link"));  // relative, from the link's folder
  fs::create_symlink(path("link"), path("link2"));
  // The chain runs from link2 over link to real/target. A rename onto the name as given would
  // replace link2 with a regular file, so the path has to be resolved first.
  EXPECT_TRUE(files_.writeFile(path("link2"), "new").ok());
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_TRUE(fs::is_symlink(path("link2")));
  EXPECT_EQ(get("real/target"), "new");

  // A link to nothing yet: the file is made where it leads.
  fs::create_symlink("real/later", path("ahead"));
  EXPECT_TRUE(files_.writeFile(path("ahead"), "made").ok());
  EXPECT_TRUE(fs::is_symlink(path("ahead")));
  EXPECT_EQ(get("real/later"), "made");
  std::vector<std::string> inReal;
  for (const auto& e : fs::directory_iterator(path("real"))) inReal.push_back(e.path().filename().string());
  std::sort(inReal.begin(), inReal.end());
  EXPECT_EQ(inReal, (std::vector<std::string>{"later", "target"})) << "a temporary file was left";
}

TEST_F(WholeFilesTest, WriteFileWritesARegularFileOfTheSystemsFoldersInPlace) {
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
  // Borrows the unique name of the test's folder. The file lies outside that folder, so TearDown
  // does not remove it and the test does so at its end.
  const std::string file = "/dev/shm/" + fs::path(root_).filename().string();
  // Longer than the new content, so a write in place that did not truncate would leave a tail.
  std::ofstream(file, std::ios::binary) << "an older and longer content";
  const ino_t before = inodeOf(file);
  EXPECT_TRUE(files_.writeFile(file, "new").ok());
  std::ifstream in(file, std::ios::binary);
  std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(now, "new");
  EXPECT_EQ(inodeOf(file), before) << "replaced, not written in place";
  fs::remove(file);
}

TEST_F(WholeFilesTest, WriteFileWritesDevicesAndPipesInPlace) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  std::string received;
  // The reader runs beside the write, because each side's open waits for the other.
  std::thread reader([&] {
    std::ifstream f(path("fifo"), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    received = s.str();
  });
  EXPECT_TRUE(files_.writeFile(path("fifo"), "through").ok());
  reader.join();
  EXPECT_EQ(received, "through");
  // Replacing the name would have turned the pipe into a regular file.
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
  EXPECT_TRUE(files_.writeFile("/dev/null", "gone").ok());
}

TEST_F(WholeFilesTest, WriteFileFailuresGiveTheSystemsReasonAndKeepTheFile) {
  fs::create_directory(path("folder"));
  // A file inside shows afterwards that the failed write neither emptied nor replaced the folder.
  put("folder/inside", "kept");
  static const struct {
    const char* name;
    std::string target;
    const char* error;
  } cases[] = {
      {"a folder", path("folder"), "Is a directory"},
      {"a missing folder", path("missing/file"), "No such file or directory"},
      {"a full device", "/dev/full", "No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files_.writeFile(c.target, "bytes").message(), c.error);
  }
  EXPECT_EQ(get("folder/inside"), "kept");
}

class PeekTest : public WholeFilesTest {
 protected:
  // The test's root stands in for the home folder, and the store finds the application's file
  // below it.
  std::string prefs() const { return path("Library/Preferences/com.apple.dock.plist"); }
};

TEST_F(PeekTest, PeekReadsWithoutTheLockAndKeepsNothing) {
  plist::Dictionary values;
  values.set("persistent-apps", plist::Array{});
  values.set("tilesize", plist::Value::integer(48));
  put("Library/Preferences/com.apple.dock.plist", plist::writeBinary(plist::Value(values)).value());
  PosixPreferencesStore store(root_);
  Result<plist::Dictionary> peeked = store.peekAppValues("com.apple.dock");
  ASSERT_TRUE(peeked.ok()) << peeked.message();
  EXPECT_EQ(*peeked, values);
  EXPECT_FALSE(fs::exists(prefs() + ".lock")) << "a reader took the edit lock";

  // A peek is a snapshot: what a later edit reads comes from the file again.
  plist::Dictionary changed = values;
  changed.set("tilesize", plist::Value::integer(64));
  put("Library/Preferences/com.apple.dock.plist", plist::writeBinary(plist::Value(changed)).value());
  Result<plist::Dictionary> copied = store.copyAppValues("com.apple.dock");
  ASSERT_TRUE(copied.ok()) << copied.message();
  EXPECT_EQ(*copied, changed);
  EXPECT_TRUE(fs::exists(prefs() + ".lock")) << "an edit's read takes the lock";
  EXPECT_TRUE(store.appSynchronize("com.apple.dock"));
}

// Every read names the file and why it failed, the same way for the peek,
// the locked read and the synchronization that follows it; a missing file is
// no failure.
TEST_F(PeekTest, AnUnreadableFileFailsWithTheFileAndTheReason) {
  static const struct {
    const char* name;
    const char* bytes;    // nullptr: no file
    std::uintmax_t size;  // when nonzero, the file is grown to it
    bool folder;          // a folder stands where the file would
    const char* reason;   // nullptr: read as empty
  } cases[] = {
      {"no file", nullptr, 0, false, nullptr},
      {"malformed binary", "bplist00 not really", 0, false, "binary property list: "},
      {"malformed XML", "<plist><dict><key>a</key></plist>", 0, false, "XML property list: "},
      {"top level an array", "<plist><array/></plist>", 0, false, "top level is not a dictionary"},
      {"too large", "<plist><dict/></plist>", kMaxPreferencesFileBytes + 1, false, "larger than 16 MiB"},
      {"a folder", nullptr, 0, true, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path("Library"));
    fs::create_directories(path("Library/Preferences"));
    if (c.bytes != nullptr) put("Library/Preferences/com.apple.dock.plist", c.bytes);
    if (c.size != 0) fs::resize_file(prefs(), c.size);
    if (c.folder) fs::create_directory(prefs());
    PosixPreferencesStore store(root_);
    Result<plist::Dictionary> peeked = store.peekAppValues("com.apple.dock");
    Result<plist::Dictionary> copied = store.copyAppValues("com.apple.dock");
    const Status synchronized = store.appSynchronize("com.apple.dock");
    if (c.reason == nullptr) {
      ASSERT_TRUE(peeked.ok()) << peeked.message();
      EXPECT_TRUE(peeked->empty());
      ASSERT_TRUE(copied.ok()) << copied.message();
      EXPECT_TRUE(copied->empty());
      EXPECT_TRUE(synchronized.ok()) << synchronized.message();
      continue;
    }
    ASSERT_FALSE(peeked.ok());
    const std::string& message = peeked.message();
    EXPECT_EQ(message.rfind(prefs() + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    ASSERT_FALSE(copied.ok());
    EXPECT_EQ(copied.message(), message);
    EXPECT_EQ(synchronized.message(), message);
  }
}

// Without a file to name, the failure says why there is none.
TEST_F(PeekTest, AnIdThatNamesNoFileFailsWithItsReason) {
  PosixPreferencesStore store(root_);
  Result<plist::Dictionary> peeked = store.peekAppValues("../escape");
  ASSERT_FALSE(peeked.ok());
  EXPECT_EQ(peeked.message(), "../escape: not a name for a preferences file");
  Result<std::optional<plist::Value>> copied = store.copyAppValue("key", "../escape");
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.message(), peeked.message());
}

}  // namespace
}  // namespace ravlin
