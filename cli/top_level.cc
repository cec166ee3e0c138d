#include "cli/top_level.h"

#include "cli/driver.h"

#include <exception>
#include <string>

namespace ravlin {

namespace {

// The exception's text on one line, whatever it holds.
std::string oneLine(const char* what) {
  std::string line = what == nullptr || *what == '\0' ? "unknown failure" : what;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace

int reportingInternalErrors(Terminal& terminal, const std::function<int()>& run) {
  std::string what;
  try {
    return run();
  } catch (const std::exception& e) {
    what = oneLine(e.what());
  } catch (...) {
    what = oneLine(nullptr);
  }
  // Writing can throw too (memory may be what ran out): nothing more is said.
  try {
    terminal.writeError("ravlin: internal error: " + what + "\n");
  } catch (...) {
  }
  return 1;
}

int ravlinTopLevel(const Platform& platform, int argc, char* argv[]) {
  return reportingInternalErrors(platform.terminal, [&] { return ravlinMain(platform, argc, argv); });
}

}  // namespace ravlin
