#include "tests/support/e2e.h"

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace ravlin::testing {

namespace {

// As root, each test process makes an account of its own, named after the
// process, and removes it as the process ends: processes run in parallel
// (ctest -j) then never see each other's Docks, and a run leaves no account
// behind. The comment field says which process made it; an account whose
// process is gone (a run that was killed) is removed by the next one made,
// here or by the scripts, which make theirs the same way (scripts/accounts.sh).
constexpr std::string_view kAccountPrefix = "ravlin-test-";
constexpr std::string_view kScratchPrefix = "ravlin-";
constexpr std::string_view kAccountComment = "ravlin scratch account of process ";

struct Ids {
  uid_t uid;
  gid_t gid;
};

// The start time of a process in clock ticks since boot, which tells it apart
// from a later process that got the same id; empty when there is none.
std::string startTime(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(f, stat);
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos) return {};
  std::istringstream fields(stat.substr(end + 1));
  std::string field;
  // The fields after the name start at the third; the start time is the 22nd.
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return {};
  }
  return field;
}

std::string accountComment(pid_t pid, const std::string& started) {
  return std::string(kAccountComment) + std::to_string(pid) + " started at " + started;
}

// useradd and userdel give up at once, with status 1 (the account files) or
// 10 (the group files), when another of them holds the lock on those files,
// as one in another test process often does; any other failure is final.
bool runAccountTool(const std::vector<std::string>& argv, std::string* err) {
  for (int attempt = 0;; ++attempt) {
    RunResult r = runProgram(argv, RunOptions{{}, true, 60});
    if (r.status == 0) return true;
    if (err != nullptr) *err = r.err;
    if ((r.status != 1 && r.status != 10) || attempt == 100) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10 + attempt));
  }
}

void removeAccount(const std::string& name) {
  std::string err;
  if (::getpwnam(name.c_str()) != nullptr && !runAccountTool({"/usr/sbin/userdel", name}, &err) &&
      ::getpwnam(name.c_str()) != nullptr) {
    std::fprintf(stderr, "e2e: cannot remove the test account %s: %s", name.c_str(), err.c_str());
  }
}

// The accounts of processes that ended without removing theirs.
void removeOrphanedAccounts() {
  std::vector<std::string> orphans;
  ::setpwent();
  while (const passwd* pw = ::getpwent()) {
    std::string_view name(pw->pw_name);
    std::string_view comment(pw->pw_gecos != nullptr ? pw->pw_gecos : "");
    if (name.substr(0, kScratchPrefix.size()) != kScratchPrefix ||
        comment.substr(0, kAccountComment.size()) != kAccountComment) {
      continue;
    }
    std::istringstream rest{std::string(comment.substr(kAccountComment.size()))};
    long pid = 0;
    std::string started, at, ticks;
    if (!(rest >> pid >> started >> at >> ticks) || pid <= 0) continue;
    if (startTime(static_cast<pid_t>(pid)) != ticks) orphans.emplace_back(name);
  }
  ::endpwent();
  for (const std::string& name : orphans) removeAccount(name);
}

struct Account {
  std::string name;
  pid_t owner;
};

std::optional<Account> ownAccount;

void removeOwnAccount() {
  // A forked child that ends without exec leaves the account to its parent.
  if (ownAccount && ::getpid() == ownAccount->owner) removeAccount(ownAccount->name);
}

Ids makeTestUser() {
  if (::geteuid() != 0) return {::getuid(), ::getgid()};
  removeOrphanedAccounts();
  const pid_t self = ::getpid();
  std::string name = std::string(kAccountPrefix) + std::to_string(self);
  // An account of that name that the sweep kept is someone else's.
  for (int n = 1; ::getpwnam(name.c_str()) != nullptr; ++n) {
    name = std::string(kAccountPrefix) + std::to_string(self) + "-" + std::to_string(n);
  }
  std::string err;
  if (!runAccountTool(
          {"/usr/sbin/useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
           "/usr/sbin/nologin", "--comment", accountComment(self, startTime(self)), name},
          &err)) {
    throw std::runtime_error("cannot create the test account " + name + ": " + err);
  }
  ownAccount = Account{name, self};
  std::atexit(removeOwnAccount);
  const passwd* pw = ::getpwnam(name.c_str());
  if (pw == nullptr) throw std::runtime_error("no test account " + name);
  return {pw->pw_uid, pw->pw_gid};
}

const Ids& testIds() {
  static const Ids ids = makeTestUser();
  return ids;
}

std::string makeTempFolder(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  return pattern;
}

void readAll(int outFd, int errFd, std::string& out, std::string& err, pid_t child, int timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  bool killed = false;
  while (open > 0) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 && !killed) {
      ::kill(child, SIGKILL);
      killed = true;
    }
    int n = ::poll(fds, 2, killed ? 1000 : static_cast<int>(std::min<long>(left.count(), 1000)));
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        (i == 0 ? out : err).append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

int lchownTarget(const char* path, const struct stat*, int, FTW*) {
  // Best effort: a file that vanished meanwhile needs no owner. (A fortified
  // lchown must be used, and GCC takes no (void) for a use.)
  [[maybe_unused]] int status = ::lchown(path, testIds().uid, testIds().gid);
  return 0;
}

int removeEntry(const char* path, const struct stat*, int, FTW*) {
  ::remove(path);
  return 0;
}

}  // namespace

uid_t testUserId() {
  return testIds().uid;
}

gid_t testGroupId() {
  return testIds().gid;
}

std::string reachableCopy(const std::string& builtPath) {
  static std::mutex mu;
  static std::map<std::string, std::string> copies;
  // Removed when the test process ends, so that runs leave no copies behind;
  // a forked child that ends without exec must not take it with it.
  static const struct CopyFolder {
    CopyFolder() : path(makeTempFolder("ravlin-bin-")), owner(::getpid()) { ::chmod(path.c_str(), 0755); }
    ~CopyFolder() {
      std::error_code ignored;
      if (::getpid() == owner) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
    pid_t owner;
  } copyFolder;
  const std::string& folder = copyFolder.path;
  std::lock_guard<std::mutex> lock(mu);
  auto it = copies.find(builtPath);
  if (it != copies.end()) return it->second;
  std::filesystem::path source(builtPath);
  std::string target = folder + "/" + source.filename().string();
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  ::chmod(target.c_str(), 0755);
  copies[builtPath] = target;
  return target;
}

const std::string& ravlinBinary() {
  static const std::string path = reachableCopy(RAVLIN_BINARY);
  return path;
}

RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> envStrings = {"PATH=/usr/bin:/bin"};
  for (const auto& [k, v] : options.env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);
  bool switchUser = !options.asRoot && ::geteuid() == 0;
  Ids ids{0, 0};
  if (switchUser) ids = testIds();

  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    ::setpgid(0, 0);
    if (switchUser) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(ids.gid, ids.gid, ids.gid) != 0 ||
          ::setresuid(ids.uid, ids.uid, ids.uid) != 0) {
        ::_exit(126);
      }
    }
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (options.killAfter.count() >= 0) {
    std::this_thread::sleep_for(options.killAfter);
    ::kill(child, SIGKILL);
  }
  readAll(outPipe[0], errPipe[0], result.out, result.err, child, options.timeoutSeconds);
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

Sandbox::Sandbox() : home_(makeTempFolder("ravlin-home-")) {
  ::chmod(home_.c_str(), 0755);
  handOver();
}

Sandbox::~Sandbox() {
  ::nftw(home_.c_str(), removeEntry, 32, FTW_DEPTH | FTW_PHYS);
}

std::string Sandbox::path(std::string_view relative) const {
  return home_ + "/" + std::string(relative);
}

std::string Sandbox::preferencesFile(std::string_view appId) const {
  return path("Library/Preferences/" + std::string(appId) + ".plist");
}

void Sandbox::makeDirectories(std::string_view relative) const {
  std::filesystem::create_directories(path(relative));
}

void Sandbox::writeFile(std::string_view relative, std::string_view bytes) const {
  std::filesystem::path p(path(relative));
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + p.string());
}

std::string Sandbox::readFile(std::string_view relative) const {
  std::ifstream f(path(relative), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void Sandbox::handOver() const {
  if (::geteuid() == 0) ::nftw(home_.c_str(), lchownTarget, 32, FTW_PHYS);
}

RunResult Sandbox::run(const std::vector<std::string>& args, RunOptions options) const {
  std::vector<std::string> argv = {ravlinBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runAsUser(argv, std::move(options));
}

RunResult Sandbox::runAsUser(const std::vector<std::string>& argv, RunOptions options) const {
  handOver();
  options.env["HOME"] = home_;
  return runProgram(argv, options);
}

namespace {

// useradd and userdel take the account files' lock and give up at once when
// another test process holds it.
RunResult runAccountTool(const std::vector<std::string>& argv) {
  RunResult r;
  for (int attempt = 0; attempt < 200; ++attempt) {
    r = runProgram(argv, RunOptions{{}, true, 60});
    if (r.status == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return r;
}

}  // namespace

TestAccount::TestAccount()
    : home_(makeTempFolder("ravlin-account-")), callerHome_(makeTempFolder("ravlin-root-")) {
  static int made = 0;
  name_ = "ravlin-u" + std::to_string(::getpid()) + "-" + std::to_string(++made);
  RunResult r = runAccountTool({"/usr/sbin/useradd", "--system", "--user-group", "--no-create-home",
                                "--home-dir", home_, "--shell", "/usr/sbin/nologin", name_});
  if (r.status != 0) throw std::runtime_error("cannot create " + name_ + ": " + r.err);
  const passwd* pw = ::getpwnam(name_.c_str());
  if (pw == nullptr) throw std::runtime_error("no account " + name_);
  uid_ = pw->pw_uid;
  gid_ = pw->pw_gid;
  if (::chown(home_.c_str(), uid_, gid_) != 0 || ::chmod(home_.c_str(), 0700) != 0) {
    throw std::runtime_error("cannot hand " + home_ + " to " + name_);
  }
}

TestAccount::~TestAccount() {
  runAccountTool({"/usr/sbin/userdel", name_});
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
  std::filesystem::remove_all(callerHome_, ignored);
}

RunResult TestAccount::runForAccount(const std::vector<std::string>& args) const {
  std::vector<std::string> all = {"-user", name_};
  all.insert(all.end(), args.begin(), args.end());
  return runAsRoot(all);
}

RunResult TestAccount::runAsRoot(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {ravlinBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv,
                    RunOptions{{{"HOME", callerHome_}, {"USER", "root"}, {"LOGNAME", "root"}}, true, 60});
}

RunResult runPython(std::string_view script, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", std::string(script)};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, RunOptions{{}, true, 60});
}

}  // namespace ravlin::testing
