#include "platform/posix/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <vector>

namespace ravlin {

namespace {

constexpr int kMaxLinks = 40;
constexpr int kTempAttempts = 100;
constexpr std::size_t kSuffixLength = 10;
constexpr std::string_view kSuffixLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string randomSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  std::string suffix;
  std::uint64_t bits = generator();
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    suffix.push_back(kSuffixLetters[bits % kSuffixLetters.size()]);
    bits /= kSuffixLetters.size();
  }
  return suffix;
}

class RealFileOps final : public FileOps {
 public:
  int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  ssize_t read(int fd, void* buffer, std::size_t count) override { return ::read(fd, buffer, count); }
  ssize_t write(int fd, const void* buffer, std::size_t count) override { return ::write(fd, buffer, count); }
  int fstat(int fd, struct stat* info) override { return ::fstat(fd, info); }
  int stat(const char* path, struct stat* info) override { return ::stat(path, info); }
  int lstat(const char* path, struct stat* info) override { return ::lstat(path, info); }
  ssize_t readlink(const char* path, char* buffer, std::size_t size) override {
    return ::readlink(path, buffer, size);
  }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int fsync(int fd) override { return ::fsync(fd); }
  int close(int fd) override { return ::close(fd); }
  int rename(const char* from, const char* to) override { return ::rename(from, to); }
  int unlink(const char* path) override { return ::unlink(path); }
  int mkdir(const char* path, mode_t mode) override { return ::mkdir(path, mode); }
  int flock(int fd, int operation) override { return ::flock(fd, operation); }
};

}  // namespace

int FileOps::listFolder(const char* path, std::vector<std::string>& names) {
  DIR* folder = ::opendir(path);
  if (folder == nullptr) return -1;
  names.clear();
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  ::closedir(folder);
  errno = error;
  return error == 0 ? 0 : -1;
}

FileOps& realFileOps() {
  static RealFileOps ops;
  return ops;
}

ssize_t FileOps::pread(int fd, void* buffer, std::size_t count, off_t offset) {
  return ::pread(fd, buffer, count, offset);
}

int openRegularFile(FileOps& ops, const std::string& path, struct stat& info, int& error) {
  ScopedFd fd(ops, ops.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0));
  if (!fd.valid()) {
    error = errno;
    return -1;
  }
  if (ops.fstat(fd.get(), &info) != 0) {
    error = errno;
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    error = EINVAL;
    return -1;
  }
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
    error = EFBIG;
    return -1;
  }
  return fd.release();
}

std::optional<std::string> readRegularFile(FileOps& ops, const std::string& path, int& error) {
  struct stat info {};
  ScopedFd fd(ops, openRegularFile(ops, path, info, error));
  if (!fd.valid()) return std::nullopt;
  return readToEnd(ops, fd.get(), error, static_cast<std::size_t>(info.st_size));
}

std::optional<std::string> readToEnd(FileOps& ops, int fd, int& error, std::size_t sizeHint,
                                     std::size_t maxBytes) {
  // Read straight into the result, not through a buffer: a file whose size
  // is known is one piece, copied once, by the kernel (one byte of room past
  // the hint lets the read that finds the end see it). A source that is
  // longer than it said, or of no known size, fills further pieces, each as
  // large as all before it, joined only once its end is found: growing one
  // string instead would copy it at each step, and hold the old copy and the
  // new at once. An endless source is given up on one byte past the limit,
  // having held no more than that.
  const std::size_t most = maxBytes + 1;
  std::vector<std::string> full;
  std::size_t fullBytes = 0;
  std::string piece(std::min(sizeHint, maxBytes) + 1, '\0');
  std::size_t size = 0;  // bytes read into piece
  for (;;) {
    if (size == piece.size()) {
      fullBytes += size;
      if (fullBytes > maxBytes) {
        error = EFBIG;
        return std::nullopt;
      }
      full.push_back(std::move(piece));
      piece = std::string(std::min(std::max(fullBytes, std::size_t{65536}), most - fullBytes), '\0');
      size = 0;
    }
    const ssize_t got = ops.read(fd, piece.data() + size, piece.size() - size);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return std::nullopt;
    }
    size += static_cast<std::size_t>(got);
  }
  if (fullBytes + size > maxBytes) {
    error = EFBIG;
    return std::nullopt;
  }
  error = 0;
  piece.resize(size);
  if (full.empty()) return piece;
  std::string content;
  content.reserve(fullBytes + size);
  for (std::string& part : full) {
    content += part;
    std::string().swap(part);
  }
  content += piece;
  return content;
}

bool writeAll(FileOps& ops, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ops.write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<LinkTarget> resolveLinks(FileOps& ops, const std::string& path) {
  LinkTarget target;
  target.path = path;
  for (int hops = 0;; ++hops) {
    if (ops.lstat(target.path.c_str(), &target.info) != 0) {
      if (errno != ENOENT) return std::nullopt;
      return target;
    }
    if (!S_ISLNK(target.info.st_mode)) {
      target.exists = true;
      return target;
    }
    if (hops == kMaxLinks) {
      errno = ELOOP;
      return std::nullopt;
    }
    std::vector<char> buffer(static_cast<std::size_t>(target.info.st_size > 0 ? target.info.st_size : 255) +
                             1);
    const ssize_t n = ops.readlink(target.path.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) {
      if (n >= 0) errno = EIO;
      return std::nullopt;
    }
    std::string link(buffer.data(), static_cast<std::size_t>(n));
    target.path = link.front() == '/' ? link : folderOf(target.path) + "/" + link;
  }
}

bool replaceFileAtomically(FileOps& ops, const std::string& target, std::string_view bytes,
                           std::optional<mode_t> mode) {
  return replaceFileAtomically(
      ops, target, [&ops, bytes](int fd) { return writeAll(ops, fd, bytes); }, mode);
}

bool replaceFileAtomically(FileOps& ops, const std::string& target, const std::function<bool(int fd)>& fill,
                           std::optional<mode_t> mode) {
  const std::string folder = folderOf(target);
  std::string temp;
  ScopedFd fd(ops, -1);
  for (int attempt = 0; attempt < kTempAttempts && !fd.valid(); ++attempt) {
    temp = folder + "/." + nameOf(target) + "." + randomSuffix();
    fd.adopt(
        ops.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode ? 0600 : 0666));
    if (!fd.valid()) {
      if (errno != EEXIST) return false;
      continue;
    }
    // Locked while it is written, so that a run that tidies the folder can
    // tell it from a killed run's leftover. A tidier that found it in the
    // moment before the lock holds it, and removes it, or has removed it:
    // another name then. Where the file system has no flock the file goes
    // unlocked, and no tidier can take it for a leftover either.
    if (ops.flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      fd.reset();
      continue;
    }
    struct stat info {};
    if (ops.fstat(fd.get(), &info) != 0) {
      const int error = errno;
      fd.reset();
      ops.unlink(temp.c_str());
      errno = error;
      return false;
    }
    if (info.st_nlink == 0) fd.reset();
  }
  if (!fd.valid()) {
    errno = EEXIST;
    return false;
  }

  const bool written =
      fill(fd.get()) && (!mode || ops.fchmod(fd.get(), *mode) == 0) && ops.fsync(fd.get()) == 0 && fd.reset();
  if (!written || ops.rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    fd.reset();
    ops.unlink(temp.c_str());
    errno = error;
    return false;
  }
  // The rename reaches the disk only with the folder.
  ScopedFd folderFd(ops, ops.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  return folderFd.valid() && ops.fsync(folderFd.get()) == 0;
}

bool isTemporaryNameFor(std::string_view name, std::string_view file) {
  const std::size_t stem = 1 + file.size() + 1;
  if (name.size() != stem + kSuffixLength || name[0] != '.' || name.substr(1, file.size()) != file ||
      name[stem - 1] != '.') {
    return false;
  }
  return name.substr(stem).find_first_not_of(kSuffixLetters) == std::string_view::npos;
}

int removeStaleTemporaries(FileOps& ops, const std::string& target) {
  const std::string folder = folderOf(target);
  const std::string file = nameOf(target);
  std::vector<std::string> names;
  if (ops.listFolder(folder.c_str(), names) != 0) return 0;
  int removed = 0;
  for (const std::string& name : names) {
    if (!isTemporaryNameFor(name, file)) continue;
    const std::string path = folder + "/" + name;
    // Opened without following a link and without waiting on a FIFO; only
    // the user's own regular files that no live run holds locked are
    // leftovers. The lock is held across the removal, so that a writer that
    // has just made the file and not yet locked it sees it gone and picks
    // another name.
    ScopedFd fd(ops, ops.open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    struct stat opened {};
    if (!fd.valid() || ops.fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid() || ops.flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    struct stat named {};
    if (ops.lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino && ops.unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace ravlin
