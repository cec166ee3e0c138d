// The process table and the quit event.
#pragma once

#include "plist/value.h"

#include <cstdint>
#include <optional>

namespace ravlin {

// A walk position in the process table; {0, 0} is the place before the first
// process.
struct ProcessSerialNumber {
  std::uint32_t highLongOfPSN = 0;
  std::uint32_t lowLongOfPSN = 0;
  friend bool operator==(const ProcessSerialNumber&, const ProcessSerialNumber&) = default;
};

inline constexpr int kNoErr = 0;
inline constexpr int kProcNotFound = -600;

// Keys of a process's information dictionary.
inline constexpr const char* kProcessPIDKey = "pid";
inline constexpr const char* kProcessBundlePathKey = "BundlePath";
inline constexpr const char* kCFBundleIdentifierKey = "CFBundleIdentifier";

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;

  // Advances psn in place to the next of the caller's processes, in pid order.
  // 0 when it names one; any other result (the end of the list included) ends
  // the walk. Takes a fresh look at the system on each call from {0, 0}.
  virtual int getNextProcess(ProcessSerialNumber& psn) = 0;

  // The information of the process at psn, owned by the caller: "pid" and,
  // when its executable lies in an application bundle, "BundlePath" and
  // "CFBundleIdentifier". nullopt when the process is gone or unreadable.
  virtual std::optional<plist::Dictionary> processInformation(const ProcessSerialNumber& psn) = 0;

  // The pid of the process at psn, or nullopt when it cannot be read.
  virtual std::optional<std::int32_t> processPID(const ProcessSerialNumber& psn) = 0;
};

class QuitEvents {
 public:
  virtual ~QuitEvents() = default;

  // Asks every application whose bundle signature is the given four-character
  // code to quit. Does not wait. 0 when the event reached at least one
  // process; -600 when no such process runs; another non-zero value on any
  // other failure.
  virtual int sendQuitEvent(std::uint32_t signature) = 0;
};

}  // namespace ravlin
