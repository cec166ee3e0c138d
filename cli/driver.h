// The command line: one verb per run, bracketed by the Dock restart.
#pragma once

#include "platform/platform.h"

namespace ravlin {

// Runs one command line and gives the exit status, 0 for success and 1 for
// failure. Uses the C library's option parser, whose state it resets first,
// so it can run more than once in a process.
int ravlinMain(const Platform& platform, int argc, char* argv[]);

}  // namespace ravlin
