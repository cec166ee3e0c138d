// Standard output, standard error, standard input and the process exit.
#pragma once

#include "base/status.h"
#include "platform/files.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ravlin {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Writes text to standard error as it is; a text that cannot be written is
  // lost without further report.
  virtual void writeError(std::string_view text) = 0;

  // Writes text to standard output at once, as it is. False when not all of
  // it could be written (a closed pipe, a full device); never ends the
  // process with SIGPIPE. May block on a full pipe.
  virtual bool writeOutput(std::string_view text) = 0;

  // Everything on standard input, read to its end; the error is the
  // system's text. More than maxBytes fails as FileSystem::readFile does,
  // after maxBytes + 1 of them. Blocks until the input ends.
  virtual FileContents readInput(std::size_t maxBytes) = 0;
};

// Where every failure is told: its message as one line on standard error.
inline void reportFailure(Terminal& terminal, const Status& failure) {
  terminal.writeError(failure.message() + "\n");
}

}  // namespace ravlin
