// PLACEHOLDER: replaced by the real store.
#include "platform/posix/posix_services.h"

namespace ravlin {
namespace {
class PosixPreferencesStore final : public PreferencesStore {
 public:
  std::optional<plist::Value> copyAppValue(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  void setAppValue(std::string_view, plist::Value, std::string_view) override {}
  bool appSynchronize(std::string_view) override { return false; }
};
}  // namespace
PreferencesStore& posixPreferencesStore() {
  static PosixPreferencesStore store;
  return store;
}
}  // namespace ravlin
