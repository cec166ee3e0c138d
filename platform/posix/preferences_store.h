// The POSIX preferences store: the values of application A live in the
// property list $HOME/Library/Preferences/A.plist. Internal to platform/posix;
// the rest of the tool reaches it through posixPreferencesStore().
#pragma once

#include "platform/posix/file_ops.h"
#include "platform/preferences.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ravlin {

// HOME when it is an absolute path, else the home folder of the caller's
// passwd entry; empty when neither gives one.
std::string homeFromEnvironment();

// Not thread-safe: the tool has one thread. Prints nothing; a failure shows
// only in a result.
class PosixPreferencesStore final : public PreferencesStore {
 public:
  // home: the folder that holds Library/Preferences. Empty: taken from
  // homeFromEnvironment() when an application is first used (again after
  // each appSynchronize). ops must outlive the store.
  explicit PosixPreferencesStore(std::string home = {}, FileOps& ops = realFileOps());
  ~PosixPreferencesStore() override;
  PosixPreferencesStore(const PosixPreferencesStore&) = delete;
  PosixPreferencesStore& operator=(const PosixPreferencesStore&) = delete;

  // The first use of an application takes the lock (the lock file beside
  // the preferences file made when missing; while Library/Preferences is
  // missing, the home folder is locked instead and nothing is made until
  // appSynchronize writes: then the folders are made, 0700, and the lock
  // file's lock taken as well) (blocking until no other run holds it, or for the
  // time lockAppValues gives), removes the temporary files that runs killed
  // mid-write left beside the file (its own pattern only, the user's
  // unlocked regular files only, and only with the lock held) and reads the
  // file, whole and once: every value, data included, comes from that one
  // snapshot. A missing file reads as empty; an unreadable or malformed one,
  // one larger than kMaxPreferencesFileBytes (16 MiB), one that never held
  // still while it was read, or one whose top level is not a dictionary,
  // fails every read with that reason. A change is seen by the file's size and times:
  // a program that changes the file through a shared memory map without
  // moving its times is beyond what a read can see.
  Result<std::optional<plist::Value>> copyAppValue(std::string_view key, std::string_view appId) override;
  void setAppValue(std::string_view key, plist::Value value, std::string_view appId) override;
  void removeAppValue(std::string_view key, std::string_view appId) override;
  Result<plist::Dictionary> peekAppValues(std::string_view appId) override;
  Result<plist::Dictionary> copyAppValues(std::string_view appId) override;
  // Polls the lock without blocking, so that the wait ends on time; a wait
  // without end (infinity) blocks in the kernel instead.
  bool lockAppValues(std::string_view appId, double maxSeconds) override;
  void removeLeftovers(std::string_view appId) override;

  // Replaces the file atomically (a temporary file in the same folder,
  // written, flushed, renamed over it, and the folder flushed), keeping its
  // format and permission bits and writing through a symbolic link to its
  // target; a new file is binary with mode 0600. Success without a write
  // when nothing was set. The read's failure, with nothing written, when the
  // file was unreadable or malformed (even when nothing was set); a failure,
  // with nothing written, when something was set and the lock could not be
  // taken; a failure naming the step's reason when any step fails, and then the old file is as it was and no
  // temporary file is left (except when only the final flush of the folder
  // fails: the new file is in place, but not known to be on the disk). Then
  // releases the lock and forgets the values, so that the next use reads the
  // file afresh.
  Status appSynchronize(std::string_view appId) override;

 private:
  struct App;

  App& app(std::string_view appId);
  void load(App& app, std::string_view appId);
  bool lock(App& app, const std::string& home);
  // flock(LOCK_EX) on fd, for at most lockWait_ when it is set.
  bool takeLock(int fd);
  // For a write where no folder held the file: makes the folders and takes
  // the lock file's lock, left untaken when the file has appeared.
  void lockForNewFolder(App& app);
  Status writeThrough(const App& app);
  bool makePreferencesFolder(const std::string& home);
  // The home given, else the environment's now.
  std::string home() const;

  std::string home_;
  FileOps& ops_;
  // While set, how long lock() waits for the lock; lockBusy_ tells that it
  // waited that long in vain.
  std::optional<double> lockWait_;
  bool lockBusy_ = false;
  std::map<std::string, std::unique_ptr<App>, std::less<>> apps_;
  plist::Value retired_;  // the values the last synchronization forgot
};

}  // namespace ravlin
