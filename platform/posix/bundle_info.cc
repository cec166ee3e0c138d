// PLACEHOLDER: replaced by the real lookup.
#include "platform/posix/posix_services.h"

namespace ravlin {
namespace {
class PosixBundleInfo final : public BundleInfo {
 public:
  std::optional<plist::Value> infoValue(std::string_view, std::string_view) override { return std::nullopt; }
};
}  // namespace
BundleInfo& posixBundleInfo() {
  static PosixBundleInfo info;
  return info;
}
}  // namespace ravlin
