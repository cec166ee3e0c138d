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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ravlin::testing {

namespace {

constexpr const char* kTestUser = "ravlin-test";

struct Ids {
  uid_t uid;
  gid_t gid;
};

Ids makeTestUser() {
  if (::geteuid() != 0) return {::getuid(), ::getgid()};
  if (::getpwnam(kTestUser) == nullptr) {
    RunResult r = runProgram(
        {"/usr/sbin/useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kTestUser},
        RunOptions{{}, true, 60});
    // Another test process may have made it meanwhile.
    if (r.status != 0 && ::getpwnam(kTestUser) == nullptr) {
      throw std::runtime_error("cannot create the test user: " + r.err);
    }
  }
  const passwd* pw = ::getpwnam(kTestUser);
  if (pw == nullptr) throw std::runtime_error("no test user");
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
