#include "tests/support/dock_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace ravlin::testing {

DockLock::DockLock() {
  fd_ = ::open("/tmp/ravlin-tests-dock.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return;  // without it the tests still run, only not kept apart
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

DockLock::~DockLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace ravlin::testing
