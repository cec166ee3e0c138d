#include "platform/posix/accounts.h"
#include "platform/posix/file_ops.h"
#include "platform/posix/posix_services.h"
#include "platform/posix/preferences_store.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ravlin {

namespace {

class PosixUsers final : public Users {
 public:
  std::uint32_t realUserId() override { return ::getuid(); }
  std::uint32_t effectiveUserId() override { return ::geteuid(); }
  std::string homeFolder() override { return homeFromEnvironment(); }
  BecomeResult becomeAccount(std::string_view name) override {
    return ravlin::becomeAccount(realAccountCalls(), name);
  }
};

class PosixTerminal final : public Terminal {
 public:
  void writeError(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stderr); }

  bool writeOutput(std::string_view text) override {
    // A reader that went away is a failed write to report, not a reason to
    // die where the caller cannot say so.
    if (!pipeIgnored_) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGPIPE, &ignore, nullptr);
      // The setting holds for the whole process from the first output on, so one call is enough.
      pipeIgnored_ = true;
    }
    return writeAll(realFileOps(), STDOUT_FILENO, text);
  }

  FileContents readInput(std::size_t maxBytes) override {
    int error = 0;
    std::optional<std::string> bytes = readToEnd(realFileOps(), STDIN_FILENO, error, 0, maxBytes);
    // EFBIG means the input exceeded maxBytes, and its own flag lets a caller tell that from other
    // errors.
    if (!bytes) return {std::nullopt, std::strerror(error), error == EFBIG};
    return {std::move(bytes), {}};
  }

 private:
  bool pipeIgnored_ = false;
};

}  // namespace

Users& posixUsers() {
  static PosixUsers users;
  return users;
}

Terminal& posixTerminal() {
  static PosixTerminal terminal;
  return terminal;
}

}  // namespace ravlin
