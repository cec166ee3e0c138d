// Signals to other processes, the pause, and the guard that keeps a frozen
// process from staying frozen when the run that froze it ends or is parked.
#pragma once

#include <cstdint>

namespace ravlin {

enum class Signal { kStop, kContinue, kHangup };

// What sendSignal gives when no process has the pid (it has ended).
inline constexpr int kNoSuchProcess = 1;

class Signals {
 public:
  virtual ~Signals() = default;

  // Sends the signal to pid. 0 on success; kNoSuchProcess when pid is gone;
  // anything else is a failure.
  virtual int sendSignal(std::int32_t pid, Signal signal) = 0;

  // Blocks for about the given time. Never fails.
  virtual void pause(long seconds, long nanoseconds) = 0;

  // Seconds on a clock that never goes back; only differences between two
  // readings mean anything. Never fails.
  virtual double monotonicSeconds() = 0;

  // While pid is positive, pid is let run again (SIGCONT) should this
  // process end before the guard is disarmed, however it ends: a signal
  // that can be caught (an interrupt, SIGPIPE, a crash) lets pid run first,
  // and a guardian process, in a session of its own and told when the guard
  // is disarmed, lets it run once this process is gone without a word
  // (SIGKILL). While it is armed the terminal's stop signals (SIGTSTP,
  // SIGTTIN, SIGTTOU) are ignored, so that the run cannot be parked with pid
  // frozen. Arming it again moves it to the new pid; 0 disarms it, ends the
  // guardian and puts the signals back as they were. A signal the process
  // ignores stays ignored. Never fails: should no guardian process be made,
  // the rest of the guard still holds. The guardian does not carry this
  // process's name, so that ending every process of that name leaves it.
  virtual void resumeOnInterrupt(std::int32_t pid) = 0;

  // From now until the guard is moved or disarmed, what lets pid run again
  // then ends it (SIGCONT, then SIGHUP), the interrupt's handler and the
  // guardian alike: once an edit is on disk, the process it froze must not
  // go on showing what was there before. Does nothing while disarmed.
  virtual void endOnInterrupt() = 0;
};

}  // namespace ravlin
