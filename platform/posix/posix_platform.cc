/*
 * Bundles the process-wide POSIX services into one Platform; the arguments are positional, so
 * their order matters.
 */
#include "platform/posix/posix_platform.h"

#include "platform/posix/posix_services.h"

namespace ravlin {

Platform posixPlatform() {
  return Platform{posixPreferencesStore(), posixBundleInfo(), posixFileSystem(), posixProcessTable(),
                  posixQuitEvents(),       posixSignals(),    posixUsers(),      posixTerminal()};
}

}  // namespace ravlin
