// The POSIX implementation of the platform, the one main passes.
#pragma once

#include "platform/platform.h"

namespace ravlin {

// The process-wide POSIX services. Lives until the process ends.
Platform posixPlatform();

}  // namespace ravlin
