#include "platform/posix/preferences_store.h"

#include "platform/plist/codec.h"
#include "platform/posix/posix_services.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <vector>

namespace ravlin {

namespace {

constexpr int kMaxLinks = 40;
constexpr int kTempAttempts = 100;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An application id names one file in the folder, nothing beside or above it.
bool isFileName(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

std::string randomSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  std::uint64_t bits = generator();
  for (int i = 0; i < 10; ++i) {
    suffix.push_back(kLetters[bits % 62]);
    bits /= 62;
  }
  return suffix;
}

bool writeAll(FileOps& ops, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ops.write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

struct PosixPreferencesStore::App {
  explicit App(FileOps& ops) : lockFd(ops, -1) {}

  std::string path;  // empty when there is no home to hold it
  ScopedFd lockFd;
  bool readable = false;
  bool changed = false;
  plist::Format format = plist::Format::kBinary;
  plist::Value values{plist::Dictionary()};  // always a dictionary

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
  if (it != apps_.end()) return *it->second;
  auto created = std::make_unique<App>(ops_);
  App& app = *created;
  apps_.emplace(std::string(appId), std::move(created));
  load(app, appId);
  return app;
}

bool PosixPreferencesStore::makePreferencesFolder(const std::string& home) {
  for (const std::string& folder : {home + "/Library", home + "/Library/Preferences"}) {
    if (ops_.mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool PosixPreferencesStore::lock(App& app, const std::string& home) {
  if (!makePreferencesFolder(home)) return false;
  const std::string lockPath = app.path + ".lock";
  ScopedFd fd(ops_, ops_.open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return false;
  while (ops_.flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  app.lockFd.adopt(fd.release());
  return true;
}

void PosixPreferencesStore::load(App& app, std::string_view appId) {
  const std::string home = home_.empty() ? homeFromEnvironment() : home_;
  if (home.empty() || !isFileName(appId)) return;
  app.path = home + "/Library/Preferences/" + std::string(appId) + ".plist";
  // Without the lock the run goes on; its write is refused.
  lock(app, home);

  int error = 0;
  std::optional<std::string> bytes = readRegularFile(ops_, app.path, error);
  if (!bytes) {
    app.readable = error == ENOENT;
    return;
  }
  plist::ParseResult parsed = plist::parse(*bytes);
  if (!parsed.value || parsed.value->asDictionary() == nullptr) return;
  app.values = std::move(*parsed.value);
  app.format = parsed.format;
  app.readable = true;
}

std::optional<plist::Value> PosixPreferencesStore::copyAppValue(std::string_view key,
                                                                std::string_view appId) {
  App& a = app(appId);
  if (!a.readable) return std::nullopt;
  const plist::Value* value = a.dictionary().find(key);
  if (value == nullptr) return std::nullopt;
  return *value;
}

void PosixPreferencesStore::setAppValue(std::string_view key, plist::Value value, std::string_view appId) {
  App& a = app(appId);
  a.dictionary().set(std::string(key), std::move(value));
  a.changed = true;
}

bool PosixPreferencesStore::appSynchronize(std::string_view appId) {
  auto it = apps_.find(appId);
  if (it == apps_.end()) return true;
  const App& a = *it->second;
  // A file that could not be read is never replaced: what it holds is the
  // user's, whatever it is.
  const bool ok = !a.changed || (a.readable && a.lockFd.valid() && writeThrough(a));
  apps_.erase(it);
  return ok;
}

bool PosixPreferencesStore::writeThrough(const App& app) {
  // The file to replace is the end of any chain of symbolic links, so that
  // the links stay.
  std::string target = app.path;
  struct stat info {};
  bool exists = false;
  for (int hops = 0;; ++hops) {
    if (ops_.lstat(target.c_str(), &info) != 0) {
      if (errno != ENOENT) return false;
      break;
    }
    if (!S_ISLNK(info.st_mode)) {
      exists = true;
      break;
    }
    if (hops == kMaxLinks) return false;
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t n = ops_.readlink(target.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return false;
    std::string link(buffer.data(), static_cast<std::size_t>(n));
    target = link.front() == '/' ? link : folderOf(target) + "/" + link;
  }
  if (exists && !S_ISREG(info.st_mode)) return false;
  const mode_t mode = exists ? (info.st_mode & 07777) : 0600;

  // Values XML cannot hold (a NUL in a string, a fractional date) would be
  // lost or make the file unreadable; the binary format keeps them.
  const plist::Format format = app.format == plist::Format::kXml && plist::xmlCanHold(app.values)
                                   ? plist::Format::kXml
                                   : plist::Format::kBinary;
  const std::string bytes = plist::write(app.values, format);

  const std::string folder = folderOf(target);
  std::string temp;
  ScopedFd fd(ops_, -1);
  for (int attempt = 0; attempt < kTempAttempts && !fd.valid(); ++attempt) {
    temp = folder + "/." + nameOf(target) + "." + randomSuffix();
    fd.adopt(ops_.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid() && errno != EEXIST) return false;
  }
  if (!fd.valid()) return false;

  const bool written = writeAll(ops_, fd.get(), bytes) && ops_.fchmod(fd.get(), mode) == 0 &&
                       ops_.fsync(fd.get()) == 0 && fd.reset();
  if (!written || ops_.rename(temp.c_str(), target.c_str()) != 0) {
    fd.reset();
    ops_.unlink(temp.c_str());
    return false;
  }
  // The rename reaches the disk only with the folder.
  ScopedFd folderFd(ops_, ops_.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  return folderFd.valid() && ops_.fsync(folderFd.get()) == 0;
}

PreferencesStore& posixPreferencesStore() {
  static PosixPreferencesStore store;
  return store;
}

}  // namespace ravlin
