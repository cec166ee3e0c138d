// In-memory fakes of every platform service. Each records the calls made to
// it and can be told to fail; FakePlatform hands them down as one Platform.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ravlin::testing {

class FakePreferences final : public PreferencesStore {
 public:
  Result<std::optional<plist::Value>> copyAppValue(std::string_view key, std::string_view appId) override;
  void setAppValue(std::string_view key, plist::Value value, std::string_view appId) override;
  void removeAppValue(std::string_view key, std::string_view appId) override;
  Status appSynchronize(std::string_view appId) override;
  Result<plist::Dictionary> copyAppValues(std::string_view appId) override;
  Result<plist::Dictionary> peekAppValues(std::string_view appId) override;
  // "lock SECONDS"; false for an application in busy.
  bool lockAppValues(std::string_view appId, double maxSeconds) override;
  // "tidy".
  void removeLeftovers(std::string_view appId) override;

  // Applications whose edit lock another run holds for longer than any wait.
  std::set<std::string, std::less<>> busy;

  // Applications whose stored values cannot be read: every copy, peek and
  // synchronization fails with "APP.plist: unreadable".
  std::set<std::string, std::less<>> unreadable;

  // What is "on disk" for each application; tests seed it and read it back.
  std::map<std::string, plist::Dictionary, std::less<>> stored;
  // Every synchronization fails with "APP.plist: refused", what was set
  // dropped.
  bool failSynchronize = false;

  // "copy KEY", "copy *", "peek", "set KEY", "sync", "lock SECONDS",
  // "tidy", in call order.
  std::vector<std::string> calls;
  int synchronizations = 0;
  int writes = 0;

 private:
  static Status unreadableFailure(std::string_view appId);
  // The values set since the last synchronize, seeded from what is stored.
  plist::Dictionary& pendingFor(std::string_view appId);

  std::map<std::string, plist::Dictionary, std::less<>> pending_;
};

class FakeBundles final : public BundleInfo {
 public:
  std::optional<plist::Value> infoValue(std::string_view bundlePath, std::string_view key) override;

  // Information lists by bundle path.
  std::map<std::string, plist::Dictionary, std::less<>> bundles;
  std::vector<std::string> lookups;  // "PATH KEY"
};

struct FakeItem {
  bool directory = false;
  double modificationDate = 0;  // seconds since 2001-01-01
  bool lookable = true;         // false: exists, but no reference can be made
};

class FakeFiles final : public FileSystem {
 public:
  bool fileExists(std::string_view path) override;
  std::optional<bool> directoryAt(std::string_view path) override;
  std::string fileURLString(std::string_view path) override;
  std::optional<std::string> stringWithFileSystemRepresentation(std::string_view bytes) override;
  std::string fileSystemRepresentation(std::string_view path) override;
  std::optional<FileRef> fileRef(std::string_view path) override;
  std::optional<CatalogInfo> catalogInfo(const FileRef& ref) override;
  std::optional<std::vector<std::uint8_t>> newAlias(const FileRef& ref) override;

  // Refuses contents longer than maxBytes as the system does.
  FileContents readFile(std::string_view path, std::size_t maxBytes) override;
  Status writeFile(std::string_view path, std::string_view bytes) override;
  // Takes the file's contents as they are when it is opened.
  std::unique_ptr<OpenedFile> openFile(std::string_view path) override;
  // Fails for a path in refusedPaths, as writeFile does.
  Status checkWriteFile(std::string_view path) override;

  std::map<std::string, FakeItem, std::less<>> items;
  // Contents of the files readFile and writeFile see; a path in failFiles
  // fails either with the text given.
  std::map<std::string, std::string, std::less<>> contents;
  std::map<std::string, std::string, std::less<>> failFiles;
  // Paths that writeFile refuses, with the text given, before it writes
  // anything (a missing folder, a folder): checkWriteFile tells them too.
  std::map<std::string, std::string, std::less<>> refusedPaths;
  std::set<std::string, std::less<>> failCatalogInfo;  // paths whose catalog lookup fails
  bool failAlias = false;
  int aliasesMade = 0;
};

struct FakeProcess {
  std::int32_t pid = 0;
  std::optional<std::string> bundleIdentifier;
  bool informationReadable = true;
  bool pidReadable = true;
};

// Each walk of the table (a getNextProcess from {0, 0}) sees the next snapshot;
// the last one stays once reached.
class FakeProcesses final : public ProcessTable {
 public:
  int getNextProcess(ProcessSerialNumber& psn) override;
  std::optional<plist::Dictionary> processInformation(const ProcessSerialNumber& psn) override;
  std::optional<std::int32_t> processPID(const ProcessSerialNumber& psn) override;

  std::vector<std::vector<FakeProcess>> snapshots;
  int walks = 0;

 private:
  const std::vector<FakeProcess>* current_ = nullptr;
  const FakeProcess* at(const ProcessSerialNumber& psn) const;
};

class FakeQuitEvents final : public QuitEvents {
 public:
  int sendQuitEvent(std::uint32_t signature) override;
  int result = 0;
  std::vector<std::uint32_t> sent;
};

class FakeSignals final : public Signals {
 public:
  int sendSignal(std::int32_t pid, Signal signal) override;
  void pause(long seconds, long nanoseconds) override;
  void resumeOnInterrupt(std::int32_t pid) override;
  // "guard ends".
  void endOnInterrupt() override;
  // Moves on only when the fake pauses, by the pause's length.
  double monotonicSeconds() override { return clock; }

  double clock = 1000;
  std::set<Signal> failing;
  // Pids that have ended: a signal to one is kNoSuchProcess.
  std::set<std::int32_t> gone;
  std::vector<std::pair<std::int32_t, Signal>> sent;
  std::vector<std::pair<long, long>> pauses;
  std::int32_t guarded = 0;
  // Every call in order: "SIGSTOP 200", "pause 0 500000000", "guard 200";
  // a failed signal is still written down.
  std::vector<std::string> journal;
  // Told of every signal as it is sent, so that a test can act as the Dock.
  std::function<void(std::int32_t pid, Signal signal)> observer;
  // Told when the guard is set to end the process it guards.
  std::function<void()> endObserver;
};

class FakeUsers final : public Users {
 public:
  std::uint32_t realUserId() override { return uid; }
  std::uint32_t effectiveUserId() override { return euid; }
  std::string homeFolder() override { return home; }
  // Looks the name up in accounts only (no numeric ids); a switch that
  // succeeds takes the account's user id and home.
  BecomeResult becomeAccount(std::string_view name) override;
  std::uint32_t uid = 501;
  std::string home = "/Users/u";
  std::uint32_t euid = 501;

  struct Account {
    std::uint32_t uid = 0;
    std::string home;
  };
  std::map<std::string, Account, std::less<>> accounts;
  std::set<std::string, std::less<>> failBecome;  // accounts the switch to fails
  std::vector<std::string> becomeCalls;           // the names asked for, in order
};

class FakeTerminal final : public Terminal {
 public:
  void writeError(std::string_view text) override { err.append(text); }
  bool writeOutput(std::string_view text) override {
    if (failOutput) return false;
    out.append(text);
    return true;
  }
  FileContents readInput(std::size_t maxBytes) override {
    if (input && input->size() > maxBytes) return {std::nullopt, "File too large", true};
    return {input, input ? std::string() : std::string("Bad file descriptor")};
  }
  std::string err;
  std::string out;
  bool failOutput = false;
  std::optional<std::string> input = std::string();
};

struct FakePlatform {
  FakePreferences preferences;
  FakeBundles bundles;
  FakeFiles files;
  FakeProcesses processes;
  FakeQuitEvents quitEvents;
  FakeSignals signals;
  FakeUsers users;
  FakeTerminal terminal;

  Platform platform() {
    return Platform{preferences, bundles, files, processes, quitEvents, signals, users, terminal};
  }
};

}  // namespace ravlin::testing
