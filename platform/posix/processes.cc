// The process table from /proc, the quit event as SIGTERM, signals, the pause,
// and the interrupt guard.
#include "platform/posix/posix_services.h"

#include <dirent.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ravlin {

namespace {

using Pid = std::int32_t;
constexpr std::uint32_t kMaxPid = 0x7FFFFFFF;
constexpr const char* kCFBundleSignatureKey = "CFBundleSignature";

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::string procPath(Pid pid, std::string_view entry) {
  return "/proc/" + std::to_string(pid) + "/" + std::string(entry);
}

// A /proc entry name that is a pid: digits only, fits in 32 bits, positive.
std::optional<Pid> pidOfEntry(std::string_view name) {
  Pid pid = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (ec != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

// The real user id of the process, from the first field of its "Uid:" line.
std::optional<uid_t> realUserIdOf(Pid pid) {
  std::ifstream status(procPath(pid, "status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::size_t start = line.find_first_of("0123456789");
    if (start == std::string::npos) return std::nullopt;
    uid_t uid = 0;
    auto [end, ec] = std::from_chars(line.data() + start, line.data() + line.size(), uid);
    if (ec != std::errc()) return std::nullopt;
    return uid;
  }
  return std::nullopt;
}

// The pids of the caller's processes, ascending.
std::vector<Pid> listOwnProcesses() {
  std::vector<Pid> pids;
  DirHandle proc(::opendir("/proc"));
  if (!proc) return pids;
  const uid_t self = ::getuid();
  while (const dirent* entry = ::readdir(proc.get())) {
    std::optional<Pid> pid = pidOfEntry(entry->d_name);
    if (!pid) continue;
    // A process that ends meanwhile has no status and drops out.
    if (realUserIdOf(*pid) == self) pids.push_back(*pid);
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

std::optional<std::string> executableOf(Pid pid) {
  std::string link = procPath(pid, "exe");
  std::string target(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;  // a zombie, or not ours to read
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// B.app when executable is B.app/Contents/MacOS/NAME.
std::optional<std::string> bundleOfExecutable(std::string_view executable) {
  auto parent = [](std::string_view path) -> std::optional<std::string_view> {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    return path.substr(0, slash);
  };
  auto lastComponent = [](std::string_view path) { return path.substr(path.rfind('/') + 1); };

  std::optional<std::string_view> macos = parent(executable);
  if (!macos || lastComponent(executable).empty() || lastComponent(*macos) != "MacOS") return std::nullopt;
  std::optional<std::string_view> contents = parent(*macos);
  if (!contents || lastComponent(*contents) != "Contents") return std::nullopt;
  std::optional<std::string_view> bundle = parent(*contents);
  if (!bundle) return std::nullopt;
  std::string_view name = lastComponent(*bundle);
  if (name.size() <= 4 || !name.ends_with(".app")) return std::nullopt;
  return std::string(*bundle);
}

class PosixProcessTable final : public ProcessTable {
 public:
  int getNextProcess(ProcessSerialNumber& psn) override {
    // One listing per walk: a step is then a search, not another scan of /proc.
    if (psn == ProcessSerialNumber{0, 0}) walk_ = listOwnProcesses();
    if (psn.highLongOfPSN != 0 || psn.lowLongOfPSN > kMaxPid) return kProcNotFound;
    auto next = std::upper_bound(walk_.begin(), walk_.end(), static_cast<Pid>(psn.lowLongOfPSN));
    if (next == walk_.end()) return kProcNotFound;
    psn.lowLongOfPSN = static_cast<std::uint32_t>(*next);
    return kNoErr;
  }

  std::optional<plist::Dictionary> processInformation(const ProcessSerialNumber& psn) override {
    std::optional<Pid> pid = pidAt(psn);
    if (!pid) return std::nullopt;
    // Gone since the listing, or its pid taken by someone else's process.
    if (realUserIdOf(*pid) != ::getuid()) return std::nullopt;
    plist::Dictionary information;
    information.set(kProcessPIDKey, plist::Value::integer(*pid));
    std::optional<std::string> executable = executableOf(*pid);
    if (!executable) return information;
    std::optional<std::string> bundle = bundleOfExecutable(*executable);
    if (!bundle) return information;
    information.set(kProcessBundlePathKey, *bundle);
    std::optional<plist::Value> identifier = posixBundleInfo().infoValue(*bundle, kCFBundleIdentifierKey);
    if (identifier && identifier->asString() != nullptr) information.set(kCFBundleIdentifierKey, *identifier);
    return information;
  }

  std::optional<std::int32_t> processPID(const ProcessSerialNumber& psn) override { return pidAt(psn); }

 private:
  static std::optional<Pid> pidAt(const ProcessSerialNumber& psn) {
    if (psn.highLongOfPSN != 0 || psn.lowLongOfPSN == 0 || psn.lowLongOfPSN > kMaxPid) return std::nullopt;
    return static_cast<Pid>(psn.lowLongOfPSN);
  }

  std::vector<Pid> walk_;
};

// The four characters of a signature, first character in the high byte.
std::string fourCharacters(std::uint32_t code) {
  std::string text(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) text[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFFu);
  return text;
}

class PosixQuitEvents final : public QuitEvents {
 public:
  int sendQuitEvent(std::uint32_t signature) override {
    const std::string wanted = fourCharacters(signature);
    PosixProcessTable table;
    int delivered = 0;
    ProcessSerialNumber psn{0, 0};
    while (table.getNextProcess(psn) == kNoErr) {
      std::optional<plist::Dictionary> information = table.processInformation(psn);
      if (!information) continue;
      const plist::Value* bundle = information->find(kProcessBundlePathKey);
      if (bundle == nullptr || bundle->asString() == nullptr) continue;
      std::optional<plist::Value> found =
          posixBundleInfo().infoValue(*bundle->asString(), kCFBundleSignatureKey);
      if (!found || found->asString() == nullptr || *found->asString() != wanted) continue;
      std::optional<std::int32_t> pid = table.processPID(psn);
      if (pid && ::kill(*pid, SIGTERM) == 0) ++delivered;
    }
    return delivered > 0 ? kNoErr : kProcNotFound;
  }
};

// The interrupt guard's state lives where a signal handler can reach it.
volatile sig_atomic_t guardedPid = 0;
// Every signal that can end this process and can be caught: an interrupt, a
// closed standard error (SIGPIPE) or a crash must not leave the Dock frozen.
constexpr std::array kInterrupts = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM, SIGUSR1,
                                    SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGABRT, SIGBUS,
                                    SIGFPE,  SIGILL,  SIGSEGV, SIGSYS,    SIGTRAP};
struct sigaction previousActions[kInterrupts.size()];
bool guardInstalled = false;

extern "C" void resumeGuardedThenDie(int signal) {
  const int savedErrno = errno;
  const pid_t pid = guardedPid;
  if (pid > 0) ::kill(pid, SIGCONT);
  // End the way the signal would have ended us; it is blocked in here, so
  // the re-raised one (or, for a fault, the faulting instruction run again)
  // meets the default action on return.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  ::raise(signal);
  errno = savedErrno;
}

void installGuard() {
  struct sigaction action {};
  action.sa_handler = resumeGuardedThenDie;
  sigemptyset(&action.sa_mask);
  // Every interrupt is held off while one is handled, so two cannot race.
  for (int s : kInterrupts) sigaddset(&action.sa_mask, s);
  for (std::size_t i = 0; i < kInterrupts.size(); ++i) {
    ::sigaction(kInterrupts[i], nullptr, &previousActions[i]);
    // An interrupt the caller ignores cannot end this process; it stays ignored.
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kInterrupts[i], &action, nullptr);
  }
  guardInstalled = true;
}

void removeGuard() {
  for (std::size_t i = 0; i < kInterrupts.size(); ++i) {
    ::sigaction(kInterrupts[i], &previousActions[i], nullptr);
  }
  guardInstalled = false;
}

int posixSignalNumber(Signal signal) {
  switch (signal) {
    case Signal::kStop:
      return SIGSTOP;
    case Signal::kContinue:
      return SIGCONT;
    case Signal::kHangup:
      return SIGHUP;
  }
  return 0;
}

class PosixSignals final : public Signals {
 public:
  int sendSignal(std::int32_t pid, Signal signal) override {
    return ::kill(pid, posixSignalNumber(signal)) == 0 ? 0 : -1;
  }

  void pause(long seconds, long nanoseconds) override {
    const timespec duration{seconds, nanoseconds};
    ::nanosleep(&duration, nullptr);
  }

  double monotonicSeconds() override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  }

  void resumeOnInterrupt(std::int32_t pid) override {
    if (pid > 0) {
      guardedPid = pid;
      if (!guardInstalled) installGuard();
      return;
    }
    if (guardInstalled) removeGuard();
    guardedPid = 0;
  }
};

}  // namespace

ProcessTable& posixProcessTable() {
  static PosixProcessTable table;
  return table;
}

QuitEvents& posixQuitEvents() {
  static PosixQuitEvents events;
  return events;
}

Signals& posixSignals() {
  static PosixSignals signals;
  return signals;
}

}  // namespace ravlin
