// Standard error and the process exit.
#pragma once

#include <string_view>

namespace ravlin {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Writes text to standard error as it is; a text that cannot be written is
  // lost without further report.
  virtual void writeError(std::string_view text) = 0;

  // Ends the process with status at once, after what was written has been
  // flushed.
  [[noreturn]] virtual void exitProcess(int status) = 0;
};

}  // namespace ravlin
