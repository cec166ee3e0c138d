// What main runs: the driver, with nothing it throws ending the process
// unreported.
#pragma once

#include "platform/platform.h"

#include <functional>

namespace ravlin {

// Gives what run gives; should run throw (a value past what the value model
// holds, memory exhausted), writes "ravlin: internal error: WHAT" as one
// line to the terminal's error output and gives 1.
int reportingInternalErrors(Terminal& terminal, const std::function<int()>& run);

// ravlinMain under reportingInternalErrors.
int ravlinTopLevel(const Platform& platform, int argc, char* argv[]);

}  // namespace ravlin
