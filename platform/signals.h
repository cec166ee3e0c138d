// Signals to other processes, the pause, and the guard that keeps a frozen
// process from outliving an interrupted run.
#pragma once

#include <cstdint>

namespace ravlin {

enum class Signal { kStop, kContinue, kHangup };

class Signals {
 public:
  virtual ~Signals() = default;

  // Sends the signal to pid. 0 on success, anything else is a failure.
  virtual int sendSignal(std::int32_t pid, Signal signal) = 0;

  // Blocks for about the given time. Never fails.
  virtual void pause(long seconds, long nanoseconds) = 0;

  // Seconds on a clock that never goes back; only differences between two
  // readings mean anything. Never fails.
  virtual double monotonicSeconds() = 0;

  // While pid is positive, a signal that ends this process (an interrupt,
  // SIGPIPE, a crash; SIGKILL excepted) first lets pid run again; 0 disarms
  // it. A signal the process ignores stays ignored. Never fails.
  virtual void resumeOnInterrupt(std::int32_t pid) = 0;
};

}  // namespace ravlin
