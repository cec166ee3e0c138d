// The process table from /proc, the quit event as SIGTERM, signals, the pause,
// and the guard of a frozen process.
#include "platform/posix/linux_only.h"
#include "platform/posix/posix_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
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
// Set once the edit is written: the guarded process is then ended, not only
// let run, so that the next one reads the edit.
volatile sig_atomic_t guardEnds = 0;
// Every signal that can end this process and can be caught: an interrupt, a
// closed standard error (SIGPIPE) or a crash must not leave the Dock frozen.
constexpr std::array kInterrupts = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM, SIGUSR1,
                                    SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGABRT, SIGBUS,
                                    SIGFPE,  SIGILL,  SIGSEGV, SIGSYS,    SIGTRAP};
struct sigaction previousActions[kInterrupts.size()];
// The terminal's stop signals, held off while a process is frozen: a run
// parked by Ctrl-Z would keep it frozen as long as the run stays parked.
constexpr std::array kTerminalStops = {SIGTSTP, SIGTTIN, SIGTTOU};
struct sigaction previousStops[kTerminalStops.size()];
bool guardInstalled = false;

// The guardian: a child in a session of its own (so that the terminal's
// signals to this run's group never reach it) that holds one end of a
// socket pair. Told "done" it ends; told "written" it will end the frozen
// process as well; finding the other end closed without "done" (this process
// is gone, SIGKILL included) it lets the frozen process run, and ends it
// once told "written". A socket rather than a pipe, so that telling it never
// raises SIGPIPE.
pid_t guardianPid = -1;
int guardianSocket = -1;
constexpr char kDone = 'd';
constexpr char kWritten = 'w';
constexpr char kReady = 'r';
// Not this program's name: a command that ends every ravlin by name must
// leave the guardian to do its work. Shorter than the 15 bytes the kernel
// keeps, so that tools that compare a full-length name with the command
// line never fall back to ravlin's.
constexpr const char* kGuardianName = "dock-guardian";

// Lets the guarded process run, and ends it when told to.
void releaseFrozen(pid_t frozen, bool end) {
  ::kill(frozen, SIGCONT);
  if (end) ::kill(frozen, SIGHUP);
}

[[noreturn]] void runGuardian(int socket, pid_t frozen) {
  // Only async-signal-safe calls between fork and exit. The socket is above
  // the standard descriptors (startGuardian sees to it), so that putting
  // /dev/null on them cannot close it.
  ::setsid();
  linux_only::nameThisProcess(kGuardianName);
  const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devnull >= 0) {
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
  }
  // Nothing of the run stays open in it: not its standard output (a reader
  // of the pipe would wait on it), not the edit lock.
  if (::dup2(socket, 3) == 3) linux_only::closeDescriptorsFrom(4);
  // Named and in place: the run may freeze the Dock now.
  (void)!::write(3, &kReady, 1);
  bool end = false;
  for (;;) {
    char said = 0;
    const ssize_t got = ::read(3, &said, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got == 1 && said == kWritten) {
      end = true;
      continue;
    }
    if (got != 1 || said != kDone) releaseFrozen(frozen, end);
    ::_exit(0);
  }
}

// A copy of fd above the standard descriptors, fd itself closed; -1 when no
// copy can be made.
int aboveStandard(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

void startGuardian(pid_t frozen) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  ends[0] = aboveStandard(ends[0]);
  ends[1] = aboveStandard(ends[1]);
  if (ends[0] < 0 || ends[1] < 0) {
    if (ends[0] >= 0) ::close(ends[0]);
    if (ends[1] >= 0) ::close(ends[1]);
    return;
  }
  const pid_t child = ::fork();
  if (child == 0) runGuardian(ends[1], frozen);
  ::close(ends[1]);
  if (child < 0) {
    ::close(ends[0]);
    return;
  }
  guardianPid = child;
  guardianSocket = ends[0];
  // Waited for, so that the Dock is never frozen while the guardian still
  // goes by this program's name or has yet to take its end of the socket.
  char said = 0;
  while (::read(guardianSocket, &said, 1) < 0 && errno == EINTR) {
  }
}

void endGuardian() {
  if (guardianPid <= 0) return;
  ::send(guardianSocket, &kDone, 1, MSG_NOSIGNAL);
  ::shutdown(guardianSocket, SHUT_WR);
  // It ends as soon as it reads the word, and its end of the socket closes
  // as it exits: that end of file is waited for, a second at most, and then
  // the guardian reaped. A guardian that somebody stopped is not waited for
  // longer; the system reaps it when this run ends.
  pollfd ended{guardianSocket, POLLIN, 0};
  char rest = 0;
  int ready = 0;
  while ((ready = ::poll(&ended, 1, 1000)) < 0 && errno == EINTR) {
  }
  if (ready == 1 && ::recv(guardianSocket, &rest, 1, MSG_DONTWAIT) == 0) {
    while (::waitpid(guardianPid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(guardianSocket);
  guardianPid = -1;
  guardianSocket = -1;
}

extern "C" void resumeGuardedThenDie(int signal) {
  const int savedErrno = errno;
  const pid_t pid = guardedPid;
  if (pid > 0) releaseFrozen(pid, guardEnds != 0);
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
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < kTerminalStops.size(); ++i) {
    ::sigaction(kTerminalStops[i], &ignore, &previousStops[i]);
  }
  guardInstalled = true;
}

void removeGuard() {
  for (std::size_t i = 0; i < kTerminalStops.size(); ++i) {
    ::sigaction(kTerminalStops[i], &previousStops[i], nullptr);
  }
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
    if (::kill(pid, posixSignalNumber(signal)) == 0) return 0;
    return errno == ESRCH ? kNoSuchProcess : -1;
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
      if (pid != guardedPid) {
        guardEnds = 0;
        endGuardian();
        startGuardian(pid);
      }
      guardedPid = pid;
      if (!guardInstalled) installGuard();
      return;
    }
    endGuardian();
    if (guardInstalled) removeGuard();
    guardedPid = 0;
    guardEnds = 0;
  }

  void endOnInterrupt() override {
    if (guardedPid <= 0) return;
    guardEnds = 1;
    if (guardianPid > 0) ::send(guardianSocket, &kWritten, 1, MSG_NOSIGNAL);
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
