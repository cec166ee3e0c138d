// The system calls the preferences store and the bundle lookup make, behind
// an interface so that a test can fail any one of them (a full disk, a failed
// flush, a rename refused). Internal to platform/posix.
#pragma once

#include "platform/preferences.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

class FileOps {
 public:
  virtual ~FileOps() = default;

  // Each is the POSIX call of the same name, with its result: -1 and errno
  // on failure. None of them retries on EINTR.
  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
  // The real call unless a subclass replaces it.
  virtual ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset);
  virtual ssize_t write(int fd, const void* buffer, std::size_t count) = 0;
  virtual int fstat(int fd, struct stat* info) = 0;
  virtual int stat(const char* path, struct stat* info) = 0;
  virtual int lstat(const char* path, struct stat* info) = 0;
  virtual ssize_t readlink(const char* path, char* buffer, std::size_t size) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fsync(int fd) = 0;
  // Closes fd even when it reports an error.
  virtual int close(int fd) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int mkdir(const char* path, mode_t mode) = 0;
  // Blocks for LOCK_EX, without LOCK_NB, until the lock is granted.
  virtual int flock(int fd, int operation) = 0;
  // The names in the folder at path, but "." and "..", in no set order: 0,
  // or -1 and errno when it cannot be opened or read. The real listing
  // unless a subclass replaces it.
  virtual int listFolder(const char* path, std::vector<std::string>& names);
};

// The real calls; lives for the whole process.
FileOps& realFileOps();

// A file descriptor closed when it goes out of scope.
class ScopedFd {
 public:
  ScopedFd(FileOps& ops, int fd) : ops_(ops), fd_(fd) {}
  ~ScopedFd() { reset(); }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; false when close reported an error.
  bool reset() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return ops_.close(fd) == 0;
  }
  // Closes what it held and takes fd.
  void adopt(int fd) {
    reset();
    fd_ = fd;
  }
  // Gives up fd without closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  FileOps& ops_;
  int fd_;
};

// Preferences files larger than this are not read.
inline constexpr std::size_t kMaxFileBytes = kMaxPreferencesFileBytes;

// The whole content of the regular file at path, following symbolic links.
// nullopt with error set to the errno when it cannot be opened or read, to
// EINVAL when it is not a regular file, or to EFBIG when it is larger than
// kMaxFileBytes. Opening never blocks (a FIFO at the path is refused, not
// waited on).
std::optional<std::string> readRegularFile(FileOps& ops, const std::string& path, int& error);

// The regular file at path opened for reading, as readRegularFile opens it,
// with its fstat in info; -1 with error set as readRegularFile sets it.
int openRegularFile(FileOps& ops, const std::string& path, struct stat& info, int& error);

// The whole content of what is open at fd, read to its end (a pipe, a
// terminal, a file); nullopt with error set as readRegularFile does, EFBIG
// once more than maxBytes came, which is found reading maxBytes + 1 at most.
// sizeHint: the bytes expected, reserved up front.
std::optional<std::string> readToEnd(FileOps& ops, int fd, int& error, std::size_t sizeHint = 0,
                                     std::size_t maxBytes = kMaxFileBytes);

// Writes every byte, retrying after an interrupt; false with errno set.
bool writeAll(FileOps& ops, int fd, std::string_view bytes);

// Where a chain of symbolic links that starts at path ends.
struct LinkTarget {
  std::string path;
  bool exists = false;  // something is there (not a link)
  struct stat info {};  // its lstat, when it exists
};

// Follows the links from path; nullopt with errno set when a link cannot be
// read, the chain is too long, or the end cannot be looked up for a reason
// other than its absence.
std::optional<LinkTarget> resolveLinks(FileOps& ops, const std::string& path);

// Replaces the file at target whole: the bytes go to a new temporary file in
// the same folder, held under an exclusive flock while it is written, which
// is given mode (or, without one, 0666 less the umask), flushed, and renamed
// over target; then the folder is flushed. On
// failure (errno set) target is as it was and no temporary file is left,
// except when only the final flush of the folder fails: the new file is in
// place, but not known to be on the disk.
bool replaceFileAtomically(FileOps& ops, const std::string& target, std::string_view bytes,
                           std::optional<mode_t> mode);

// The same, with the content written by fill to the temporary file's
// descriptor (false, with errno set, when it could not write it all), so
// that it need not be held in memory whole.
bool replaceFileAtomically(FileOps& ops, const std::string& target, const std::function<bool(int fd)>& fill,
                           std::optional<mode_t> mode);

// True when name is that of a temporary file that replaceFileAtomically
// makes for a file named file in the same folder.
bool isTemporaryNameFor(std::string_view name, std::string_view file);

// Removes the files beside target whose names are of its temporary files and
// that runs which ended before they could rename or remove them left: the
// caller's own regular files that no one holds locked (a live writer holds
// its temporary file locked). Safe while other writers are at work. Gives
// how many it removed; a file it cannot remove stays.
int removeStaleTemporaries(FileOps& ops, const std::string& target);

}  // namespace ravlin
