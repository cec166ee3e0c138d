// PLACEHOLDER: replaced by the real file system.
#include "platform/posix/posix_services.h"

namespace ravlin {
namespace {
class PosixFileSystem final : public FileSystem {
 public:
  bool fileExists(std::string_view) override { return false; }
  std::optional<bool> directoryAt(std::string_view) override { return std::nullopt; }
  std::string fileURLString(std::string_view) override { return {}; }
  std::optional<std::string> stringWithFileSystemRepresentation(std::string_view bytes) override {
    return std::string(bytes);
  }
  std::string fileSystemRepresentation(std::string_view path) override { return std::string(path); }
  std::optional<FileRef> fileRef(std::string_view) override { return std::nullopt; }
  std::optional<CatalogInfo> catalogInfo(const FileRef&) override { return std::nullopt; }
  std::optional<std::vector<std::uint8_t>> newAlias(const FileRef&) override { return std::nullopt; }
};
}  // namespace
FileSystem& posixFileSystem() {
  static PosixFileSystem files;
  return files;
}
}  // namespace ravlin
