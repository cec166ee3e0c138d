// PLACEHOLDER: replaced by the real process table, quit event and signals.
#include "platform/posix/posix_services.h"

namespace ravlin {
namespace {
class PosixProcessTable final : public ProcessTable {
 public:
  int getNextProcess(ProcessSerialNumber&) override { return kProcNotFound; }
  std::optional<plist::Dictionary> processInformation(const ProcessSerialNumber&) override {
    return std::nullopt;
  }
  std::optional<std::int32_t> processPID(const ProcessSerialNumber&) override { return std::nullopt; }
};
class PosixQuitEvents final : public QuitEvents {
 public:
  int sendQuitEvent(std::uint32_t) override { return kProcNotFound; }
};
class PosixSignals final : public Signals {
 public:
  int sendSignal(std::int32_t, Signal) override { return -1; }
  void pause(long, long) override {}
  void resumeOnInterrupt(std::int32_t) override {}
};
}  // namespace
ProcessTable& posixProcessTable() {
  static PosixProcessTable table;
  return table;
}
QuitEvents& posixQuitEvents() {
  static PosixQuitEvents events;
  return events;
}
Signals& posixSignals() {
  static PosixSignals signals;
  return signals;
}
}  // namespace ravlin
