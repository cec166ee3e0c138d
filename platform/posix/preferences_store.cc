#include "platform/posix/preferences_store.h"

#include "base/text.h"
#include "platform/posix/linux_only.h"
#include "platform/posix/posix_services.h"
#include "plist/codec.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ravlin {

namespace {

using plist::Snapshot;

// An application id names one file in the folder, nothing beside or above it.
bool isFileName(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

// Reads that find the file changing under them before one does not.
constexpr int kReadAttempts = 8;

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool laterOrSame(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// Nothing wrote the file between the two looks at it.
bool unchangedBetween(const struct stat& before, const struct stat& after) {
  return before.st_ino == after.st_ino && before.st_size == after.st_size &&
         sameTime(before.st_mtim, after.st_mtim) && sameTime(before.st_ctim, after.st_ctim);
}

// True when what is open at fd still begins with bytes.
bool readsTheSame(FileOps& ops, int fd, std::string_view bytes) {
  std::vector<char> piece(std::min<std::size_t>(bytes.size(), std::size_t{1} << 16));
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t n = std::min(piece.size(), bytes.size() - at);
    const ssize_t got = ops.pread(fd, piece.data(), n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || std::memcmp(piece.data(), bytes.data() + at, static_cast<std::size_t>(got)) != 0)
      return false;
    at += static_cast<std::size_t>(got);
  }
  return true;
}

// The whole regular file at path as it was at one moment; nullptr with error
// set when it cannot be read (ENOENT when it is missing, EAGAIN when it never
// held still). Another program may be writing it in place (cp onto it does),
// so a read is checked: the file looks the same, size and times, before and
// after it. The times come from a clock that moves in ticks, so a write in
// the very tick of the last one could keep them: a file written in the tick
// the read began in is read a second time to the same bytes.
Snapshot readSnapshot(FileOps& ops, const std::string& path, int& error) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    struct timespec began {};
    ::clock_gettime(linux_only::kTickRealtimeClock, &began);
    struct stat before {};
    ScopedFd fd(ops, openRegularFile(ops, path, before, error));
    if (!fd.valid()) return nullptr;
    std::optional<std::string> bytes =
        readToEnd(ops, fd.get(), error, static_cast<std::size_t>(before.st_size));
    if (!bytes) return nullptr;
    struct stat after {};
    if (ops.fstat(fd.get(), &after) != 0) {
      error = errno;
      return nullptr;
    }
    if (!unchangedBetween(before, after) || bytes->size() != static_cast<std::size_t>(before.st_size))
      continue;
    if (laterOrSame(after.st_mtim, began) || laterOrSame(after.st_ctim, began)) {
      struct stat again {};
      if (!readsTheSame(ops, fd.get(), *bytes) || ops.fstat(fd.get(), &again) != 0 ||
          !unchangedBetween(before, again)) {
        continue;
      }
    }
    error = 0;
    return std::make_shared<const std::string>(std::move(*bytes));
  }
  error = EAGAIN;
  return nullptr;
}

// "FILE: REASON", the line every failure to read or write the file gives.
Status fileFailure(const std::string& path, std::string_view reason) {
  return Status::failure(escapeField(path) + ": " + std::string(reason));
}

// Why a file could not be read, from the error readSnapshot set: the system's
// words, except where the store itself refused the file.
std::string readErrorReason(int error) {
  switch (error) {
    case EFBIG:
      return "larger than " + std::to_string(kMaxPreferencesFileBytes >> 20) + " MiB";
    case EINVAL:
      return "not a regular file";
    case EAGAIN:
      return "it kept changing while it was read";
    default:
      return std::strerror(error);
  }
}

// The values stored at path, read whole from one snapshot: an empty
// dictionary when no file is there; a failure that names the file and why
// it could not be read, parsed, or taken as values (a top level that is not
// a dictionary).
Result<plist::Parsed> readValues(FileOps& ops, const std::string& path) {
  int error = 0;
  const Snapshot snapshot = readSnapshot(ops, path, error);
  if (!snapshot) {
    if (error == ENOENT) return plist::Parsed{plist::Value(plist::Dictionary()), plist::Format::kBinary};
    return fileFailure(path, readErrorReason(error));
  }
  Result<plist::Parsed> parsed = plist::parse(snapshot);
  if (!parsed) return fileFailure(path, parsed.message());
  if (parsed->value.asDictionary() == nullptr) return fileFailure(path, "top level is not a dictionary");
  return parsed;
}

// The folder that holds an account's preferences files.
std::string preferencesFolder(const std::string& home) {
  return home + "/Library/Preferences";
}

// The file that holds the application's values under home; a failure when
// there is no such file to name.
Result<std::string> preferencesPath(const std::string& home, std::string_view appId) {
  if (home.empty()) return Status::failure("no home folder to hold the preferences");
  if (!isFileName(appId)) return Status::failure(escapeField(appId) + ": not a name for a preferences file");
  return preferencesFolder(home) + "/" + std::string(appId) + ".plist";
}

// Takes an exclusive flock on fd, trying without blocking until seconds have
// passed; false, with the lock not taken, when another holder kept it.
bool flockWithin(FileOps& ops, int fd, double seconds) {
  constexpr long kStepNanoseconds = 20000000;
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (ops.flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const double waited = static_cast<double>(now.tv_sec - start.tv_sec) +
                          static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
    if (waited >= seconds) return false;
    const timespec step{0, kStepNanoseconds};
    ::nanosleep(&step, nullptr);
  }
}

}  // namespace

struct PosixPreferencesStore::App {
  explicit App(FileOps& ops) : lockFd(ops, -1), homeLockFd(ops, -1) {}

  std::string path;  // empty when there is no home to hold it
  std::string home;
  ScopedFd lockFd;
  // No folder held the file when it was read: the home folder's lock is
  // held instead, and the folder made only for a write.
  bool folderMissing = false;
  ScopedFd homeLockFd;
  bool opened = false;  // the lock tried for, what killed runs left removed
  bool loaded = false;  // the file read
  // Why the values could not be read; success once they were.
  Status readFailure = Status::failure("the preferences were not read");
  bool changed = false;
  plist::Format format = plist::Format::kBinary;
  // Always a dictionary. A caller's copy shares its records with it until
  // one side changes them, so that handing out a large Dock costs nothing.
  plist::Value values{plist::Dictionary()};

  plist::Dictionary& dictionary() { return *values.asDictionary(); }
};

std::string homeFromEnvironment() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
  return found->pw_dir;
}

PosixPreferencesStore::PosixPreferencesStore(std::string home, FileOps& ops)
    : home_(std::move(home)), ops_(ops) {}

PosixPreferencesStore::~PosixPreferencesStore() = default;

PosixPreferencesStore::App& PosixPreferencesStore::app(std::string_view appId) {
  auto it = apps_.find(appId);
  if (it != apps_.end()) {
    if (!it->second->loaded) load(*it->second, appId);
    return *it->second;
  }
  auto created = std::make_unique<App>(ops_);
  App& app = *created;
  apps_.emplace(std::string(appId), std::move(created));
  load(app, appId);
  return app;
}

std::string PosixPreferencesStore::home() const {
  return home_.empty() ? homeFromEnvironment() : home_;
}

bool PosixPreferencesStore::makePreferencesFolder(const std::string& home) {
  for (const std::string& folder : {home + "/Library", preferencesFolder(home)}) {
    if (ops_.mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool PosixPreferencesStore::takeLock(int fd) {
  // A wait without end is the kernel's own, woken as soon as the holder lets go.
  if (lockWait_ && std::isfinite(*lockWait_)) {
    if (flockWithin(ops_, fd, *lockWait_)) return true;
    lockBusy_ = errno == EWOULDBLOCK;
    return false;
  }
  while (ops_.flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool PosixPreferencesStore::lock(App& app, const std::string& home) {
  // A run that writes nothing makes no folder. While Library/Preferences is
  // missing, runs lock the home folder instead: the first to write makes
  // the folder and takes the lock file's lock too, and one that waited
  // finds the folder there and moves on to the lock file.
  ScopedFd homeLock(ops_, -1);
  const std::string folder = preferencesFolder(home);
  struct stat info {};
  if (!app.folderMissing && ops_.lstat(folder.c_str(), &info) != 0 && errno == ENOENT) {
    homeLock.adopt(ops_.open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (homeLock.valid()) {
      if (!takeLock(homeLock.get())) return false;
      if (ops_.lstat(folder.c_str(), &info) != 0 && errno == ENOENT) {
        app.homeLockFd.adopt(homeLock.release());
        app.folderMissing = true;
        return true;
      }
    }
  }
  // A home that cannot be opened to lock has the folder made at once.
  if (!makePreferencesFolder(home)) return false;
  const std::string lockPath = app.path + ".lock";
  ScopedFd fd(ops_, ops_.open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid() || !takeLock(fd.get())) return false;
  app.lockFd.adopt(fd.release());
  return true;
}

void PosixPreferencesStore::lockForNewFolder(App& app) {
  if (!lock(app, app.home)) return;
  // A run that found the folder made (between this run's look and its lock)
  // may have written the file: this run's change was worked out without it.
  struct stat file {};
  if (ops_.lstat(app.path.c_str(), &file) == 0 || errno != ENOENT) app.lockFd.reset();
}

bool PosixPreferencesStore::lockAppValues(std::string_view appId, double maxSeconds) {
  if (apps_.find(appId) != apps_.end()) return true;
  lockWait_ = maxSeconds;
  lockBusy_ = false;
  app(appId);
  lockWait_.reset();
  if (!lockBusy_) return true;
  apps_.erase(apps_.find(appId));
  return false;
}

void PosixPreferencesStore::removeLeftovers(std::string_view appId) {
  // A run that has used the application holds its lock already, or could
  // not have it; it has done what can be done.
  if (apps_.find(appId) != apps_.end()) return;
  Result<std::string> found = preferencesPath(home(), appId);
  if (!found) return;
  const std::string& path = *found;
  // Without a lock file no run has written here; none is made for nothing.
  ScopedFd fd(ops_, ops_.open((path + ".lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0));
  if (!fd.valid() || ops_.flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
  std::optional<LinkTarget> target = resolveLinks(ops_, path);
  if (target) removeStaleTemporaries(ops_, target->path);
}

void PosixPreferencesStore::load(App& app, std::string_view appId) {
  if (!app.opened) {
    app.opened = true;
    const std::string home = this->home();
    Result<std::string> path = preferencesPath(home, appId);
    if (!path) {
      app.loaded = true;
      app.readFailure = path.status();
      return;
    }
    app.path = *std::move(path);
    app.home = home;
    // Without the lock the run goes on; its write is refused. With it, no
    // other run is writing, so temporary files beside the preferences are
    // what runs that were killed mid-write left.
    if (lock(app, home)) {
      std::optional<LinkTarget> target = app.folderMissing ? std::nullopt : resolveLinks(ops_, app.path);
      if (target) removeStaleTemporaries(ops_, target->path);
    } else if (lockBusy_) {
      return;
    }
    // The lock taken ahead of an edit: the values are read at their first
    // use, after whatever the edit waits for (a Dock that writes as it quits).
    if (lockWait_) return;
  }
  app.loaded = true;

  Result<plist::Parsed> parsed = readValues(ops_, app.path);
  if (!parsed) {
    app.readFailure = parsed.status();
    return;
  }
  app.values = std::move(parsed->value);
  app.format = parsed->format;
  app.readFailure = Status::success();
}

Result<plist::Dictionary> PosixPreferencesStore::peekAppValues(std::string_view appId) {
  Result<std::string> path = preferencesPath(home(), appId);
  if (!path) return path.status();
  Result<plist::Parsed> parsed = readValues(ops_, *path);
  if (!parsed) return parsed.status();
  return std::move(*parsed->value.asDictionary());
}

Result<plist::Dictionary> PosixPreferencesStore::copyAppValues(std::string_view appId) {
  App& a = app(appId);
  if (!a.readFailure.ok()) return a.readFailure;
  return a.dictionary();
}

Result<std::optional<plist::Value>> PosixPreferencesStore::copyAppValue(std::string_view key,
                                                                        std::string_view appId) {
  App& a = app(appId);
  if (!a.readFailure.ok()) return a.readFailure;
  const plist::Value* value = std::as_const(a.dictionary()).find(key);
  if (value == nullptr) return std::optional<plist::Value>();
  return std::optional<plist::Value>(*value);
}

void PosixPreferencesStore::setAppValue(std::string_view key, plist::Value value, std::string_view appId) {
  App& a = app(appId);
  a.dictionary().set(std::string(key), std::move(value));
  a.changed = true;
}

void PosixPreferencesStore::removeAppValue(std::string_view key, std::string_view appId) {
  App& a = app(appId);
  if (a.dictionary().erase(key)) a.changed = true;
}

Status PosixPreferencesStore::appSynchronize(std::string_view appId) {
  auto it = apps_.find(appId);
  if (it == apps_.end()) return Status::success();
  App& a = *it->second;
  if (a.readFailure.ok() && a.changed && a.folderMissing) lockForNewFolder(a);
  // A file that could not be read is never replaced: what it holds is the
  // user's, whatever it is. Nothing of it was read either, which the caller
  // learns even when it set nothing.
  Status done = a.readFailure;
  if (done.ok() && a.changed) {
    done = a.lockFd.valid() ? writeThrough(a) : fileFailure(a.path, "the edit lock could not be taken");
  }
  // The values are dropped one synchronization late: the tool synchronizes
  // once and ends, and the system frees a large Dock's values at once, where
  // freeing them one by one would take as long as reading them did.
  retired_ = std::move(a.values);
  apps_.erase(it);
  return done;
}

Status PosixPreferencesStore::writeThrough(const App& app) {
  // The file to replace is the end of any chain of symbolic links, so that
  // the links stay.
  std::optional<LinkTarget> target = resolveLinks(ops_, app.path);
  if (!target) return fileFailure(app.path, std::strerror(errno));
  if (target->exists && !S_ISREG(target->info.st_mode))
    return fileFailure(target->path, "not a regular file");
  const mode_t mode = target->exists ? (target->info.st_mode & 07777) : 0600;

  // Values XML cannot hold (a NUL in a string, a fractional date) would be
  // lost or make the file unreadable; the binary format keeps them.
  const plist::Format format = app.format == plist::Format::kXml && plist::xmlCanHold(app.values)
                                   ? plist::Format::kXml
                                   : plist::Format::kBinary;
  if (format == plist::Format::kXml) {
    const std::string bytes = plist::writeXml(app.values);
    if (bytes.empty()) return fileFailure(target->path, "the values could not be written as XML");
    if (replaceFileAtomically(ops_, target->path, bytes, mode)) return Status::success();
    return fileFailure(target->path, std::strerror(errno));
  }
  // Why the temporary file was not filled: the system's words for a write
  // that failed, the writer's own when it refused the values.
  Status encoded;
  int writeError = 0;
  const bool replaced = replaceFileAtomically(
      ops_, target->path,
      [this, &app, &encoded, &writeError](int fd) {
        encoded = plist::writeBinary(app.values, [this, fd, &writeError](std::string_view piece) {
          if (writeAll(ops_, fd, piece)) return true;
          writeError = errno;
          return false;
        });
        return encoded.ok();
      },
      mode);
  if (replaced) return Status::success();
  const int error = errno;
  if (writeError != 0) return fileFailure(target->path, std::strerror(writeError));
  return fileFailure(target->path, encoded.ok() ? std::strerror(error) : encoded.message());
}

PreferencesStore& posixPreferencesStore() {
  // Never destroyed, so that what it still holds at the end is left to the
  // system; a lock still held goes with the process.
  static PosixPreferencesStore& store = *new PosixPreferencesStore;
  return store;
}

}  // namespace ravlin
