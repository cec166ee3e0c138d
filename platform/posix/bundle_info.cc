#include "platform/posix/file_ops.h"
#include "platform/posix/posix_services.h"
#include "plist/codec.h"

#include <sys/stat.h>

#include <string>

namespace ravlin {

namespace {

class PosixBundleInfo final : public BundleInfo {
 public:
  std::optional<plist::Value> infoValue(std::string_view bundlePath, std::string_view key) override {
    FileOps& ops = realFileOps();
    const std::string bundle(bundlePath);
    struct stat info {};
    if (bundle.empty() || ops.stat(bundle.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    // The first list that reads as a dictionary is the bundle's.
    for (const char* list : {"/Contents/Info.plist", "/Info.plist"}) {
      int error = 0;
      std::optional<std::string> bytes = readRegularFile(ops, bundle + list, error);
      if (!bytes) continue;
      Result<plist::Parsed> parsed = plist::parse(*bytes);
      if (!parsed || parsed->value.asDictionary() == nullptr) continue;
      std::optional<plist::Value> value;
      parsed->value.asDictionary()->modify(key, [&value](plist::Value& found) { value = std::move(found); });
      return value;
    }
    return std::nullopt;
  }
};

}  // namespace

BundleInfo& posixBundleInfo() {
  static PosixBundleInfo info;
  return info;
}

}  // namespace ravlin
