// The end-to-end harness: runs built programs as an unprivileged user with HOME
// at a fresh temporary folder, and captures what they print and their status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin::testing {

struct RunResult {
  int status = -1;  // exit status; 128 + signal number when killed by one
  std::string out;
  std::string err;
};

struct RunOptions {
  std::map<std::string, std::string> env;  // beyond PATH; HOME is the sandbox's
  bool asRoot = false;                     // keep the caller's ids even when root
  int timeoutSeconds = 60;                 // killed after that, status 128 + SIGKILL
  // When not negative, the program is sent SIGKILL this long after it is
  // started, wherever it is; for tests of crashes.
  std::chrono::microseconds killAfter{-1};
};

// The user the tools run as: the caller when unprivileged; when the tests run
// as root, a system user made on first use.
uid_t testUserId();
gid_t testGroupId();

// The built tool, copied once per test process to a folder the test user can
// reach (a build folder under /root is not).
const std::string& ravlinBinary();
// Any built program, copied the same way; builtPath is its path in the build.
std::string reachableCopy(const std::string& builtPath);

// Runs argv[0] with the rest as arguments; PATH is /usr/bin:/bin.
RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// A fresh HOME, owned by the test user, removed with everything in it at the
// end of the test.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& home() const { return home_; }
  // home + "/" + relative.
  std::string path(std::string_view relative) const;
  // $HOME/Library/Preferences/<appId>.plist
  std::string preferencesFile(std::string_view appId = "com.apple.dock") const;

  // Makes the folder and its parents below home.
  void makeDirectories(std::string_view relative) const;
  void writeFile(std::string_view relative, std::string_view bytes) const;
  std::string readFile(std::string_view relative) const;

  // Hands everything below home to the test user; run() does it first.
  void handOver() const;

  // Runs ravlin with args as the test user, HOME set to the sandbox.
  RunResult run(const std::vector<std::string>& args, RunOptions options = {}) const;
  // Runs any program the same way.
  RunResult runAsUser(const std::vector<std::string>& argv, RunOptions options = {}) const;

 private:
  std::string home_;
};

// An account of the test's own, for runs of the tool as root with -user: its
// home in the account database is a fresh folder that it owns. Needs root;
// the account, its group and the folder are removed at the end of the test.
class TestAccount {
 public:
  TestAccount();
  ~TestAccount();
  TestAccount(const TestAccount&) = delete;
  TestAccount& operator=(const TestAccount&) = delete;

  const std::string& name() const { return name_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }
  const std::string& home() const { return home_; }
  // A folder of root's, empty until a test puts something there, that the
  // runs below have as HOME; the account's own home must come from the
  // account database, not from here.
  const std::string& callerHome() const { return callerHome_; }

  // Runs ravlin as root (both ids 0) with "-user NAME" first, then args.
  RunResult runForAccount(const std::vector<std::string>& args) const;
  // Runs ravlin as root with exactly args.
  RunResult runAsRoot(const std::vector<std::string>& args) const;

 private:
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string home_;
  std::string callerHome_;
};

// Runs Debian's python3 with the script (a program text), as the caller, and
// with the given arguments in sys.argv[1:].
RunResult runPython(std::string_view script, const std::vector<std::string>& args = {});

}  // namespace ravlin::testing
