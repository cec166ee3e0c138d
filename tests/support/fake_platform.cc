#include "tests/support/fake_platform.h"

#include "platform/paths.h"

#include <cstdio>

namespace ravlin::testing {

Status FakePreferences::unreadableFailure(std::string_view appId) {
  return Status::failure(std::string(appId) + ".plist: unreadable");
}

Result<std::optional<plist::Value>> FakePreferences::copyAppValue(std::string_view key,
                                                                  std::string_view appId) {
  calls.push_back("copy " + std::string(key));
  if (unreadable.count(appId) != 0) return unreadableFailure(appId);
  auto pending = pending_.find(appId);
  const plist::Dictionary* values = nullptr;
  if (pending != pending_.end()) {
    values = &pending->second;
  } else if (auto it = stored.find(appId); it != stored.end()) {
    values = &it->second;
  }
  const plist::Value* v = values == nullptr ? nullptr : values->find(key);
  if (v == nullptr) return std::optional<plist::Value>();
  return std::optional<plist::Value>(*v);
}

plist::Dictionary& FakePreferences::pendingFor(std::string_view appId) {
  auto it = pending_.find(appId);
  if (it == pending_.end()) {
    auto s = stored.find(appId);
    it = pending_.emplace(std::string(appId), s == stored.end() ? plist::Dictionary() : s->second).first;
  }
  return it->second;
}

void FakePreferences::setAppValue(std::string_view key, plist::Value value, std::string_view appId) {
  calls.push_back("set " + std::string(key));
  pendingFor(appId).set(std::string(key), std::move(value));
}

void FakePreferences::removeAppValue(std::string_view key, std::string_view appId) {
  calls.push_back("remove " + std::string(key));
  pendingFor(appId).erase(key);
}

Result<plist::Dictionary> FakePreferences::copyAppValues(std::string_view appId) {
  calls.emplace_back("copy *");
  if (unreadable.count(appId) != 0) return unreadableFailure(appId);
  if (auto pending = pending_.find(appId); pending != pending_.end()) return pending->second;
  auto it = stored.find(appId);
  return it == stored.end() ? plist::Dictionary() : it->second;
}

Result<plist::Dictionary> FakePreferences::peekAppValues(std::string_view appId) {
  calls.emplace_back("peek");
  if (unreadable.count(appId) != 0) return unreadableFailure(appId);
  auto it = stored.find(appId);
  return it == stored.end() ? plist::Dictionary() : it->second;
}

bool FakePreferences::lockAppValues(std::string_view appId, double maxSeconds) {
  char seconds[32];
  // %g drops trailing zeros, so the entry for 5.0 is "lock 5" and for 0.5 "lock 0.5".
  std::snprintf(seconds, sizeof seconds, "%g", maxSeconds);
  calls.push_back(std::string("lock ") + seconds);
  return busy.count(appId) == 0;
}

void FakePreferences::removeLeftovers(std::string_view /*appId*/) {
  calls.emplace_back("tidy");
}

Status FakePreferences::appSynchronize(std::string_view appId) {
  calls.emplace_back("sync");
  ++synchronizations;
  if (unreadable.count(appId) != 0) {
    pending_.erase(std::string(appId));
    return unreadableFailure(appId);
  }
  const Status refused = Status::failure(std::string(appId) + ".plist: refused");
  auto it = pending_.find(appId);
  if (it == pending_.end()) return failSynchronize ? refused : Status::success();
  if (failSynchronize) {
    pending_.erase(it);
    return refused;
  }
  ++writes;
  stored[std::string(appId)] = std::move(it->second);
  pending_.erase(it);
  return Status::success();
}

std::optional<plist::Value> FakeBundles::infoValue(std::string_view bundlePath, std::string_view key) {
  lookups.push_back(std::string(bundlePath) + " " + std::string(key));
  auto it = bundles.find(bundlePath);
  if (it == bundles.end()) return std::nullopt;
  const plist::Value* v = it->second.find(key);
  if (v == nullptr) return std::nullopt;
  return *v;
}

bool FakeFiles::fileExists(std::string_view path) {
  return items.find(path) != items.end();
}

std::optional<bool> FakeFiles::directoryAt(std::string_view path) {
  auto it = items.find(path);
  if (it == items.end()) return std::nullopt;
  return it->second.directory;
}

std::string FakeFiles::fileURLString(std::string_view path) {
  auto it = items.find(path);
  // A path with no item is treated as a file, not a folder.
  return paths::fileURLStringForPath(path, it != items.end() && it->second.directory);
}

std::optional<std::string> FakeFiles::stringWithFileSystemRepresentation(std::string_view bytes) {
  return std::string(bytes);
}

std::string FakeFiles::fileSystemRepresentation(std::string_view path) {
  return std::string(path);
}

std::optional<FileRef> FakeFiles::fileRef(std::string_view path) {
  auto it = items.find(path);
  if (it == items.end() || !it->second.lookable) return std::nullopt;
  return FileRef{std::string(path)};
}

std::optional<CatalogInfo> FakeFiles::catalogInfo(const FileRef& ref) {
  if (failCatalogInfo.count(ref.path) != 0) return std::nullopt;
  auto it = items.find(ref.path);
  if (it == items.end()) return std::nullopt;
  CatalogInfo info;
  info.contentModificationDate = it->second.modificationDate;
  if (ref.path != "/") {
    auto slash = ref.path.find_last_of('/');
    // "/a/b" has its last slash at 2 and gives "/a"; "/a" has it at 0, where substr would give an
    // empty string, so the root is named outright. "/" itself gets no parent, which ends a climb
    // through the parents.
    std::string parent = slash == 0 ? "/" : ref.path.substr(0, slash);
    info.parent = FileRef{parent};
  }
  return info;
}

std::optional<std::vector<std::uint8_t>> FakeFiles::newAlias(const FileRef& ref) {
  if (failAlias) return std::nullopt;
  ++aliasesMade;
  // The alias is just the bytes of the path, so a test can tell which file it was made for.
  return std::vector<std::uint8_t>(ref.path.begin(), ref.path.end());
}

FileContents FakeFiles::readFile(std::string_view path, std::size_t maxBytes) {
  if (auto failure = failFiles.find(path); failure != failFiles.end()) return {std::nullopt, failure->second};
  auto it = contents.find(path);
  if (it == contents.end()) return {std::nullopt, "No such file or directory"};
  // Contents of exactly maxBytes still pass.
  if (it->second.size() > maxBytes) return {std::nullopt, "File too large", true};
  return {it->second, {}};
}

namespace {

class FakeOpenedFile final : public OpenedFile {
 public:
  explicit FakeOpenedFile(FileContents whole) : whole_(std::move(whole)) {}
  FileContents read(std::size_t maxBytes) override {
    if (whole_.bytes && whole_.bytes->size() > maxBytes) return {std::nullopt, "File too large", true};
    return whole_;
  }

 private:
  FileContents whole_;
};

}  // namespace

std::unique_ptr<OpenedFile> FakeFiles::openFile(std::string_view path) {
  return std::make_unique<FakeOpenedFile>(readFile(path, std::string::npos));
}

Status FakeFiles::checkWriteFile(std::string_view path) {
  if (auto refused = refusedPaths.find(path); refused != refusedPaths.end())
    return Status::failure(refused->second);
  return Status::success();
}

Status FakeFiles::writeFile(std::string_view path, std::string_view bytes) {
  if (Status checked = checkWriteFile(path); !checked) return checked;
  if (auto failure = failFiles.find(path); failure != failFiles.end())
    return Status::failure(failure->second);
  contents[std::string(path)] = std::string(bytes);
  return Status::success();
}

int FakeProcesses::getNextProcess(ProcessSerialNumber& psn) {
  if (psn == ProcessSerialNumber{0, 0}) {
    if (snapshots.empty()) return kProcNotFound;
    // The empty check above keeps size() - 1 from wrapping round. With two snapshots, successive
    // walks use indexes 0, 1, 1.
    std::size_t index = std::min(static_cast<std::size_t>(walks), snapshots.size() - 1);
    // Points into snapshots, so a test must not add or remove snapshots while serial numbers from
    // this walk are in use.
    current_ = &snapshots[index];
    ++walks;
    if (current_->empty()) return kProcNotFound;
    psn.lowLongOfPSN = 1;
    return kNoErr;
  }
  // Serial numbers count from 1, so the one equal to the size is the last process. With two
  // processes the walk gives 1, then 2, then kProcNotFound with psn left at 2.
  if (current_ == nullptr || psn.lowLongOfPSN >= current_->size()) return kProcNotFound;
  ++psn.lowLongOfPSN;
  return kNoErr;
}

const FakeProcess* FakeProcesses::at(const ProcessSerialNumber& psn) const {
  if (current_ == nullptr || psn.lowLongOfPSN == 0 || psn.lowLongOfPSN > current_->size()) return nullptr;
  return &(*current_)[psn.lowLongOfPSN - 1];
}

std::optional<plist::Dictionary> FakeProcesses::processInformation(const ProcessSerialNumber& psn) {
  const FakeProcess* p = at(psn);
  if (p == nullptr || !p->informationReadable) return std::nullopt;
  plist::Dictionary info;
  info.set(kProcessPIDKey, plist::Value::integer(p->pid));
  if (p->bundleIdentifier) info.set(kCFBundleIdentifierKey, *p->bundleIdentifier);
  return info;
}

std::optional<std::int32_t> FakeProcesses::processPID(const ProcessSerialNumber& psn) {
  const FakeProcess* p = at(psn);
  if (p == nullptr || !p->pidReadable) return std::nullopt;
  return p->pid;
}

int FakeQuitEvents::sendQuitEvent(std::uint32_t signature) {
  sent.push_back(signature);
  return result;
}

int FakeSignals::sendSignal(std::int32_t pid, Signal signal) {
  static const char* const names[] = {"SIGSTOP", "SIGCONT", "SIGHUP"};
  sent.emplace_back(pid, signal);
  journal.push_back(std::string(names[static_cast<int>(signal)]) + " " + std::to_string(pid));
  if (observer) observer(pid, signal);
  if (gone.count(pid) != 0) return kNoSuchProcess;
  return failing.count(signal) != 0 ? -1 : 0;
}

void FakeSignals::pause(long seconds, long nanoseconds) {
  pauses.emplace_back(seconds, nanoseconds);
  // pause(0, 500000000) moves the clock from 1000 to 1000.5.
  clock += static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9;
  journal.push_back("pause " + std::to_string(seconds) + " " + std::to_string(nanoseconds));
}

void FakeSignals::resumeOnInterrupt(std::int32_t pid) {
  guarded = pid;
  journal.push_back("guard " + std::to_string(pid));
}

void FakeSignals::endOnInterrupt() {
  journal.emplace_back("guard ends");
  if (endObserver) endObserver();
}

BecomeResult FakeUsers::becomeAccount(std::string_view name) {
  becomeCalls.emplace_back(name);
  auto it = accounts.find(name);
  if (it == accounts.end()) return BecomeResult::kNoAccount;
  // Checked before failBecome, so user id 0 wins over a set failure. An account seeded without a
  // uid has 0 and ends here too. The current ids and home change only on kBecame.
  if (it->second.uid == 0) return BecomeResult::kSuperAccount;
  if (failBecome.count(name) != 0) return BecomeResult::kFailed;
  uid = euid = it->second.uid;
  home = it->second.home;
  return BecomeResult::kBecame;
}

}  // namespace ravlin::testing
