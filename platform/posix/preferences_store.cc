#include "platform/posix/preferences_store.h"

#include "platform/plist/codec.h"
#include "platform/posix/posix_services.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <set>
#include <vector>

namespace ravlin {

namespace {

// Allocations up to this size come from, and go back to, the process's own
// heap; larger ones are mapped and unmapped alone.
constexpr int kKeptAllocation = 256 << 20;

// An application id names one file in the folder, nothing beside or above it.
bool isFileName(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

// The values a file's bytes hold; nullopt when they are not a property list
// whose top level is a dictionary.
std::optional<plist::ParseResult> parseValues(const std::string& bytes) {
  plist::ParseResult parsed = plist::parse(bytes);
  if (!parsed.value || parsed.value->asDictionary() == nullptr) return std::nullopt;
  return parsed;
}

// A large file's values are many small allocations, some four times the
// file's size in all, and each page of them would be faulted in alone (which
// takes longer than filling it). The heap is grown for them up front, marked
// for pages of the huge size where the system has them. It takes effect where
// the process keeps large allocations on its heap, as the process-wide store
// has it do; elsewhere the room is mapped and unmapped again, and nothing
// changes.
void makeRoomForValues(std::uint64_t fileBytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (fileBytes < kHugePage / 2) return;
  const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(4 * fileBytes, kKeptAllocation));
  void* room = std::malloc(bytes);
  if (room == nullptr) return;
  const auto start = reinterpret_cast<std::uintptr_t>(room);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  std::free(room);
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
  // A value read from the file is handed to the first caller who asks for
  // it rather than copied (a Dock's sections are nearly all of the file, and
  // a copy of them costs as much time and memory as the read). Its place in
  // values then holds nothing until it is set; the file's bytes are kept
  // meanwhile, to read it again should the store need it.
  std::string bytes;
  std::set<std::string, std::less<>> lent;
  std::set<std::string, std::less<>> set;  // keys set since the read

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
  // Without the lock the run goes on; its write is refused. With it, no
  // other run is writing, so temporary files beside the preferences are
  // what runs that were killed mid-write left.
  if (lock(app, home)) {
    std::optional<LinkTarget> target = resolveLinks(ops_, app.path);
    if (target) {
      removeStaleTemporaries(ops_, target->path);
      if (target->exists && S_ISREG(target->info.st_mode)) {
        makeRoomForValues(static_cast<std::uint64_t>(target->info.st_size));
      }
    }
  }

  int error = 0;
  std::optional<std::string> bytes = readRegularFile(ops_, app.path, error);
  if (!bytes) {
    app.readable = error == ENOENT;
    return;
  }
  std::optional<plist::ParseResult> parsed = parseValues(*bytes);
  if (!parsed) return;
  app.values = std::move(*parsed->value);
  app.format = parsed->format;
  app.readable = true;
  app.bytes = std::move(*bytes);
}

plist::Value PosixPreferencesStore::readAgain(const App& app, std::string_view key) {
  // The bytes parsed once, so they parse again, to the same values.
  plist::ParseResult parsed = plist::parse(app.bytes);
  return std::move(*parsed.value->asDictionary()->find(key));
}

void PosixPreferencesStore::takeBack(App& app) {
  if (!app.lent.empty()) {
    plist::ParseResult parsed = plist::parse(app.bytes);
    for (const std::string& key : app.lent) {
      *app.dictionary().find(key) = std::move(*parsed.value->asDictionary()->find(key));
    }
    app.lent.clear();
  }
  std::string().swap(app.bytes);
}

std::optional<plist::Dictionary> PosixPreferencesStore::peekAppValues(std::string_view appId) {
  const std::string home = home_.empty() ? homeFromEnvironment() : home_;
  if (home.empty() || !isFileName(appId)) return std::nullopt;
  int error = 0;
  std::optional<std::string> bytes =
      readRegularFile(ops_, home + "/Library/Preferences/" + std::string(appId) + ".plist", error);
  if (!bytes) {
    if (error == ENOENT) return plist::Dictionary();
    return std::nullopt;
  }
  std::optional<plist::ParseResult> parsed = parseValues(*bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed->value->asDictionary());
}

std::optional<plist::Dictionary> PosixPreferencesStore::copyAppValues(std::string_view appId) {
  App& a = app(appId);
  if (!a.readable) return std::nullopt;
  takeBack(a);
  return a.dictionary();
}

std::optional<plist::Value> PosixPreferencesStore::copyAppValue(std::string_view key,
                                                                std::string_view appId) {
  App& a = app(appId);
  if (!a.readable) return std::nullopt;
  plist::Value* value = a.dictionary().find(key);
  if (value == nullptr) return std::nullopt;
  if (a.lent.count(key) != 0) return readAgain(a, key);
  if (a.bytes.empty() || a.set.count(key) != 0) return *value;
  a.lent.emplace(key);
  return std::move(*value);
}

void PosixPreferencesStore::setAppValue(std::string_view key, plist::Value value, std::string_view appId) {
  App& a = app(appId);
  a.dictionary().set(std::string(key), std::move(value));
  a.changed = true;
  a.set.emplace(key);
  // Once every value handed out is back, the bytes are no longer needed.
  if (auto lent = a.lent.find(key); lent != a.lent.end()) {
    a.lent.erase(lent);
    if (a.lent.empty()) std::string().swap(a.bytes);
  }
}

bool PosixPreferencesStore::appSynchronize(std::string_view appId) {
  auto it = apps_.find(appId);
  if (it == apps_.end()) return true;
  App& a = *it->second;
  if (a.changed) takeBack(a);
  // A file that could not be read is never replaced: what it holds is the
  // user's, whatever it is. Nothing of it was read either, which the caller
  // learns even when it set nothing.
  const bool ok = a.readable && (!a.changed || (a.lockFd.valid() && writeThrough(a)));
  // The values are dropped one synchronization late: the tool synchronizes
  // once and ends, and the system frees a large Dock's values at once, where
  // freeing them one by one would take as long as reading them did.
  retired_ = std::move(a.values);
  apps_.erase(it);
  return ok;
}

bool PosixPreferencesStore::writeThrough(const App& app) {
  // The file to replace is the end of any chain of symbolic links, so that
  // the links stay.
  std::optional<LinkTarget> target = resolveLinks(ops_, app.path);
  if (!target || (target->exists && !S_ISREG(target->info.st_mode))) return false;
  const mode_t mode = target->exists ? (target->info.st_mode & 07777) : 0600;

  // Values XML cannot hold (a NUL in a string, a fractional date) would be
  // lost or make the file unreadable; the binary format keeps them.
  const plist::Format format = app.format == plist::Format::kXml && plist::xmlCanHold(app.values)
                                   ? plist::Format::kXml
                                   : plist::Format::kBinary;
  if (format == plist::Format::kXml) {
    return replaceFileAtomically(ops_, target->path, plist::writeXml(app.values), mode);
  }
  return replaceFileAtomically(
      ops_, target->path,
      [this, &app](int fd) {
        return plist::writeBinary(app.values,
                                  [this, fd](std::string_view piece) { return writeAll(ops_, fd, piece); });
      },
      mode);
}

PreferencesStore& posixPreferencesStore() {
  static PosixPreferencesStore& store = []() -> PosixPreferencesStore& {
    // A run reads one file, builds its values and writes them, each step
    // about as large as the file: memory one step frees is kept for the next
    // instead of going back to the system, to be faulted in again page by
    // page (which takes longer than the work done in it).
    ::mallopt(M_MMAP_THRESHOLD, kKeptAllocation);
    ::mallopt(M_TRIM_THRESHOLD, kKeptAllocation);
    // Never destroyed, so that what it still holds at the end is left to the
    // system; a lock still held goes with the process.
    return *new PosixPreferencesStore;
  }();
  return store;
}

}  // namespace ravlin
