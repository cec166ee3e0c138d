#include "platform/posix/posix_platform.h"

#include "platform/posix/posix_services.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ravlin {

namespace {

// A standard descriptor closed at start would be the next file opened (the
// edit lock, a guardian's socket), and what is meant for the terminal would
// go there. Each closed one is held by /dev/null first, opened the wrong
// way round, so that using it fails as a closed one does.
void holdClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held < 0) return;
    if (held != fd) ::close(held);  // a lower one was opened meanwhile
  }
}

}  // namespace

Platform posixPlatform() {
  holdClosedStandardDescriptors();
  return Platform{posixPreferencesStore(), posixBundleInfo(), posixFileSystem(), posixProcessTable(),
                  posixQuitEvents(),       posixSignals(),    posixUsers(),      posixTerminal()};
}

}  // namespace ravlin
