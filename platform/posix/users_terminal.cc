#include "platform/posix/posix_services.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace ravlin {

namespace {

class PosixUsers final : public Users {
 public:
  std::uint32_t realUserId() override { return ::getuid(); }
  std::uint32_t effectiveUserId() override { return ::geteuid(); }
};

class PosixTerminal final : public Terminal {
 public:
  void writeError(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stderr); }
  [[noreturn]] void exitProcess(int status) override {
    std::fflush(stderr);
    std::exit(status);
  }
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
