#include "dockproc/dock_process.h"

#include "dock/constants.h"
#include "platform/processes.h"
#include "platform/signals.h"
#include "platform/terminal.h"

#include <string>

namespace ravlin {

namespace {

constexpr std::uint32_t kDockSignature = 0x646F636B;  // 'dock'
constexpr int kRelaunchTries = 15;
constexpr long kPollPauseSeconds = 0;
constexpr long kPollPauseNanoseconds = 500000000;
// How long a frozen Dock waits for another run to let the edit lock go.
constexpr double kLockWaitSeconds = 10;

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

Status quitAndStopDock(const Platform& platform) {
  const std::int32_t firstDock = findDockPid(platform);
  if (firstDock <= 0) return Status::success();

  // A Dock that ignores the event is caught by the wait below.
  sendDockQuitEvent(platform);

  std::int32_t newDock = 0;
  for (int tries = 0;;) {
    newDock = findDockPid(platform);
    if (newDock > 0 && newDock != firstDock) break;
    ++tries;
    platform.signals.pause(kPollPauseSeconds, kPollPauseNanoseconds);
    if (tries == kRelaunchTries) return Status::failure(kDidNotRelaunch);
  }

  // Armed before the stop, so that no interrupt can fall between a frozen
  // Dock and the guard that lets it run again; a continue sent to a Dock
  // that was never stopped does no harm.
  platform.signals.resumeOnInterrupt(newDock);
  if (platform.signals.sendSignal(newDock, Signal::kStop) != 0) return Status::failure(kUnableToStop);
  // The edit's lock is taken now, while the Dock is frozen, so that another
  // run holding it keeps the Dock frozen for a bounded time only; then the
  // Dock goes on as after any edit, and nothing is written.
  if (!platform.preferences.lockAppValues(kDockBundleIdentifier, kLockWaitSeconds)) {
    Result<bool> resumed = resumeAndKillDock(platform);
    if (!resumed) return resumed.status();
    return Status::failure(kBusy);
  }
  return Status::success();
}

Result<bool> resumeAndKillDock(const Platform& platform) {
  const std::int32_t dock = findDockPid(platform);
  if (dock <= 0) {
    platform.signals.resumeOnInterrupt(0);
    return false;
  }
  if (platform.signals.sendSignal(dock, Signal::kContinue) != 0) return Status::failure(kUnableToResume);
  platform.signals.resumeOnInterrupt(0);
  if (platform.signals.sendSignal(dock, Signal::kHangup) != 0) return Status::failure(kUnableToKill);
  return true;
}

int runInDockBracket(const Platform& platform, bool noKill, const std::function<bool()>& edit) {
  if (noKill) return edit() ? 0 : 1;
  if (Status stopped = quitAndStopDock(platform); !stopped) {
    reportFailure(platform.terminal, stopped);
    return 1;
  }
  const bool result = edit();
  Result<bool> restarted = resumeAndKillDock(platform);
  if (!restarted) reportFailure(platform.terminal, restarted.status());
  if (!restarted || !*restarted) return 1;
  return result ? 0 : 1;
}

}  // namespace ravlin
