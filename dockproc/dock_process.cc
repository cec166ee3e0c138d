// PLACEHOLDER: replaced by the Dock process control.
#include "tiles/rv_utility.h"

namespace ravlin {
std::int32_t RVUtility::findDockPID(const Platform&) {
  return 0;
}
bool RVUtility::sendQuitEventToDock(const Platform&) {
  return false;
}
bool RVUtility::quitAndStopDockProcess(const Platform&) {
  return true;
}
bool RVUtility::resumeAndKillDockProcess(const Platform&) {
  return false;
}
}  // namespace ravlin
