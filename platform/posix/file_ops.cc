#include "platform/posix/file_ops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace ravlin {

namespace {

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

FileOps& realFileOps() {
  static RealFileOps ops;
  return ops;
}

std::optional<std::string> readRegularFile(FileOps& ops, const std::string& path, int& error) {
  ScopedFd fd(ops, ops.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0));
  if (!fd.valid()) {
    error = errno;
    return std::nullopt;
  }
  struct stat info {};
  if (ops.fstat(fd.get(), &info) != 0) {
    error = errno;
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    error = EINVAL;
    return std::nullopt;
  }
  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ops.read(fd.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return std::nullopt;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  error = 0;
  return content;
}

}  // namespace ravlin
