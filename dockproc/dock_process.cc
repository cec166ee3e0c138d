#include "dockproc/dock_process.h"

#include "dock/constants.h"
#include "platform/processes.h"
#include "platform/signals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace ravlin {

namespace {

constexpr std::uint32_t kDockSignature = 0x646F636B;  // 'dock'
constexpr int kRelaunchTries = 15;
constexpr long kPollPauseNanoseconds = 500000000;
// How long a frozen Dock waits for another run to let the edit lock go.
constexpr double kLockWaitSeconds = 10;
// The relaunch is the system's (tens of milliseconds); a look costs a walk
// of the process table, so looking more often than this buys nothing.
constexpr long long kPromptStepNanoseconds = 10000000;
constexpr long long kPromptBoundNanoseconds = 7500000000;

constexpr const char* kDidNotRelaunch = "ravlin: Dock did not relaunch";
constexpr const char* kUnableToStop = "ravlin: unable to stop the Dock process";
constexpr const char* kUnableToResume = "ravlin: unable to resume the Dock process";
constexpr const char* kUnableToKill = "ravlin: unable to kill the Dock process";
constexpr const char* kBusy = "ravlin: the Dock preferences are busy";

bool isDock(const plist::Dictionary& information) {
  const plist::Value* identifier = information.find(kCFBundleIdentifierKey);
  if (identifier == nullptr) return false;
  const plist::String* text = identifier->asString();
  return text != nullptr && *text == kDockBundleIdentifier;
}

}  // namespace

std::int32_t findDockPid(const Platform& platform) {
  ProcessTable& table = platform.processes;
  ProcessSerialNumber psn{0, 0};
  while (table.getNextProcess(psn) == kNoErr) {
    std::optional<plist::Dictionary> information = table.processInformation(psn);
    if (!information || !isDock(*information)) continue;
    // A Dock whose pid cannot be read is passed over; a later one may do.
    if (std::optional<std::int32_t> pid = table.processPID(psn)) return *pid;
  }
  return 0;
}

bool sendDockQuitEvent(const Platform& platform) {
  return platform.quitEvents.sendQuitEvent(kDockSignature) == kNoErr;
}

namespace {

// The first Dock other than firstDock to be seen, looking as restart says;
// 0 when none came in time.
std::int32_t relaunchedDock(const Platform& platform, std::int32_t firstDock, DockRestart restart) {
  auto seen = [&]() -> std::int32_t {
    const std::int32_t dock = findDockPid(platform);
    return dock > 0 && dock != firstDock ? dock : 0;
  };
  if (restart == DockRestart::kFirstRelease) {
    for (int tries = 0;;) {
      if (const std::int32_t dock = seen()) return dock;
      ++tries;
      platform.signals.pause(0, kPollPauseNanoseconds);
      if (tries == kRelaunchTries) return 0;
    }
  }
  // Bounded by the clock, not by a count of looks: a look on a loaded
  // machine can take longer than the step. A look starts every step, the
  // time the last one took coming off the pause after it.
  auto since = [&](double then) { return std::llround((platform.signals.monotonicSeconds() - then) * 1e9); };
  const double start = platform.signals.monotonicSeconds();
  for (;;) {
    const double look = platform.signals.monotonicSeconds();
    if (const std::int32_t dock = seen()) return dock;
    const long long left = kPromptBoundNanoseconds - since(start);
    if (left <= 0) return 0;
    const long long step = std::max(0LL, kPromptStepNanoseconds - since(look));
    platform.signals.pause(0, static_cast<long>(std::min(step, left)));
  }
}

}  // namespace

Status quitAndStopDock(const Platform& platform, DockRestart restart) {
  // Waited for while the Dock still runs: however long another run keeps
  // the lock, the user keeps a Dock.
  if (restart == DockRestart::kPrompt &&
      !platform.preferences.lockAppValues(kDockBundleIdentifier, std::numeric_limits<double>::infinity())) {
    return Status::failure(kBusy);
  }
  const std::int32_t firstDock = findDockPid(platform);
  if (firstDock <= 0) return Status::success();

  // A Dock that ignores the event is caught by the wait below.
  sendDockQuitEvent(platform);

  const std::int32_t newDock = relaunchedDock(platform, firstDock, restart);
  if (newDock <= 0) return Status::failure(kDidNotRelaunch);

  // Armed before the stop, so that no interrupt can fall between a frozen
  // Dock and the guard that lets it run again; a continue sent to a Dock
  // that was never stopped does no harm.
  platform.signals.resumeOnInterrupt(newDock);
  if (platform.signals.sendSignal(newDock, Signal::kStop) != 0) return Status::failure(kUnableToStop);
  if (restart == DockRestart::kPrompt) return Status::success();
  // The first release takes the edit's lock now, while the Dock is frozen,
  // so that another run holding it keeps the Dock frozen for a bounded time
  // only; then the Dock goes on as after any edit, and nothing is written.
  if (!platform.preferences.lockAppValues(kDockBundleIdentifier, kLockWaitSeconds)) {
    Result<bool> resumed = resumeAndKillDock(platform);
    if (!resumed) return resumed.status();
    return Status::failure(kBusy);
  }
  return Status::success();
}

void dockEditWriting(const Platform& platform) {
  platform.signals.endOnInterrupt();
}

Result<bool> resumeAndKillDock(const Platform& platform) {
  const std::int32_t dock = findDockPid(platform);
  if (dock <= 0) {
    platform.signals.resumeOnInterrupt(0);
    return false;
  }
  // Another run may end this Dock between the look and either signal; the
  // Dock the system starts next reads the edit all the same. The guard stays
  // armed until the Dock is ended, so that an interrupt between the two
  // signals still ends it once the edit is written.
  const int resumed = platform.signals.sendSignal(dock, Signal::kContinue);
  if (resumed != 0 && resumed != kNoSuchProcess) return Status::failure(kUnableToResume);
  const int ended = resumed == kNoSuchProcess ? resumed : platform.signals.sendSignal(dock, Signal::kHangup);
  platform.signals.resumeOnInterrupt(0);
  if (ended != 0 && ended != kNoSuchProcess) return Status::failure(kUnableToKill);
  return true;
}

Status runInDockBracket(const Platform& platform, bool noKill, const std::function<Status()>& edit) {
  if (noKill) return edit();
  if (Status stopped = quitAndStopDock(platform); !stopped) return stopped;
  const Status edited = edit();
  const Result<bool> restarted = resumeAndKillDock(platform);
  if (restarted && *restarted) return edited;
  std::string told = edited.message();
  if (!restarted) told += (told.empty() ? "" : "\n") + restarted.message();
  return Status::failure(std::move(told));
}

}  // namespace ravlin
