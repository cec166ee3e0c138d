#include "platform/paths.h"
#include "platform/posix/file_ops.h"
#include "platform/posix/linux_only.h"
#include "platform/posix/posix_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace ravlin {

namespace {

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC.
constexpr double kUnixToReferenceSeconds = 978307200.0;
// Seconds from 1904-01-01 00:00:00 UTC to the Unix epoch.
constexpr std::int64_t kClassicToUnixSeconds = 2082844800;

constexpr std::uint16_t kAliasVersion = 3;
constexpr std::int16_t kTagItemName = 14;
constexpr std::int16_t kTagVolumeName = 15;
constexpr std::int16_t kTagPathInVolume = 18;
constexpr std::int16_t kTagMountPoint = 19;
constexpr std::int16_t kTagEnd = -1;

// The folder that holds the item at path; nullopt for "/".
std::optional<std::string> holdingFolder(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return std::nullopt;
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return std::string(".");
  path = path.substr(0, slash);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path.empty() ? std::string("/") : std::string(path);
}

std::optional<std::string> realPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (resolved == nullptr) return std::nullopt;
  return std::string(resolved.get());
}

// The path with every symbolic link resolved except a final one, so that it
// still names the item itself. A path whose last component is empty (one
// that ends in "//": only one trailing "/" is ignored), "." or ".." names
// the folder it resolves to, never one beside or above it.
std::optional<std::string> resolvedItemPath(const std::string& path) {
  std::string name = paths::lastPathComponent(path);
  if (name.empty() || name == "/" || name == "." || name == "..") return realPath(path);
  auto folder = holdingFolder(path);
  if (!folder) return std::nullopt;
  auto resolvedFolder = realPath(*folder);
  if (!resolvedFolder) return std::nullopt;
  return (*resolvedFolder == "/" ? std::string() : *resolvedFolder) + "/" + name;
}

// Mount points in /proc/self/mountinfo write space, tab, newline and
// backslash as octal escapes.
std::string unescapeMountField(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      auto octal = [](char c) { return c >= '0' && c <= '7'; };
      if (octal(field[i + 1]) && octal(field[i + 2]) && octal(field[i + 3])) {
        out.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                        (field[i + 3] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

bool isWithin(std::string_view path, std::string_view mountPoint) {
  if (mountPoint == "/") return true;
  if (path.substr(0, mountPoint.size()) != mountPoint) return false;
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

struct Volume {
  std::string mountPoint = "/";
  std::string name;
};

// The mount that the resolved path lives on: the deepest mount point above
// it, the later of two at the same place (it covers the earlier).
Volume volumeOf(std::string_view resolvedPath) {
  Volume volume;
  std::ifstream mountinfo("/proc/self/mountinfo");
  std::size_t best = 0;
  bool found = false;
  std::string line;
  while (std::getline(mountinfo, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
    std::string field, fsType, source;
    while (fields >> field && field != "-") {
    }
    if (!(fields >> fsType >> source)) continue;
    mountPoint = unescapeMountField(mountPoint);
    if (!isWithin(resolvedPath, mountPoint) || (found && mountPoint.size() < best)) continue;
    found = true;
    best = mountPoint.size();
    volume.mountPoint = mountPoint;
    // The root volume has no folder name of its own; its device names it.
    volume.name = paths::lastPathComponent(mountPoint == "/" ? unescapeMountField(source) : mountPoint);
  }
  return volume;
}

// 1/65536 s since 1904-01-01; 0 when the file system keeps no birth time.
std::uint64_t birthTime(const std::string& path) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 ||
      (sx.stx_mask & STATX_BTIME) == 0) {
    return 0;
  }
  std::int64_t seconds = sx.stx_btime.tv_sec + kClassicToUnixSeconds;
  if (seconds < 0 || seconds >= (std::int64_t{1} << 47)) return 0;
  return (static_cast<std::uint64_t>(seconds) << 16) |
         ((std::uint64_t{sx.stx_btime.tv_nsec} << 16) / 1000000000u);
}

class AliasWriter {
 public:
  void u16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(v));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v >> 16));
    u16(static_cast<std::uint16_t>(v));
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v >> 32));
    u32(static_cast<std::uint32_t>(v));
  }
  void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }

  // False when the value is too long for a tagged item.
  bool item(std::int16_t tag, const std::vector<std::uint8_t>& value) {
    if (value.size() > UINT16_MAX) return false;
    u16(static_cast<std::uint16_t>(tag));
    u16(static_cast<std::uint16_t>(value.size()));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    if (value.size() % 2 != 0) bytes_.push_back(0);
    return true;
  }
  bool textItem(std::int16_t tag, std::string_view text) {
    return item(tag, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // A 16-bit count of UTF-16 code units, then the units big-endian; bytes
  // that are not UTF-8 become U+FFFD.
  bool unicodeItem(std::int16_t tag, std::string_view text) {
    std::optional<std::u16string> units = paths::toUtf16(text, paths::IllFormed::kReplace);
    if (!units || units->size() > UINT16_MAX) return false;
    std::vector<std::uint8_t> value;
    value.push_back(static_cast<std::uint8_t>(units->size() >> 8));
    value.push_back(static_cast<std::uint8_t>(units->size()));
    for (char16_t unit : *units) {
      value.push_back(static_cast<std::uint8_t>(unit >> 8));
      value.push_back(static_cast<std::uint8_t>(unit));
    }
    return item(tag, value);
  }

  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Files under /dev/ and /proc/ are the system's, never replaced: a device,
// or one of this process's own descriptors (/dev/stdout), which may be a
// shell's redirection to a regular file.
bool isSystemFile(std::string_view path) {
  return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

// What the link at path holds; nullopt with errno set when it cannot be read.
std::optional<std::string> linkText(FileOps& ops, const std::string& path) {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = ops.readlink(path.c_str(), buffer.data(), buffer.size());
  if (n < 0) return std::nullopt;
  if (static_cast<std::size_t>(n) >= buffer.size()) {
    errno = ENAMETOOLONG;
    return std::nullopt;
  }
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

// A failed call's reason: the system's text for error.
Status systemFailure(int error) {
  return Status::failure(std::strerror(error));
}

// The absolute path of the file that the descriptor link names (an opened
// descriptor's /proc entry): where the kernel's open led.
Result<std::string> openedFilePath(FileOps& ops, const std::string& descriptor) {
  std::optional<std::string> real = linkText(ops, descriptor);
  if (!real || real->empty() || real->front() != '/') return systemFailure(real ? EIO : errno);
  return *std::move(real);
}

// Writes a system file in place. Standard output or standard error, however
// it is named, is written through the descriptor itself, so that a shell's
// ">>" keeps appending and a pipe gets the bytes; any other regular file is
// emptied first, everything else written as it is.
Status writeInPlace(FileOps& ops, const std::string& path, std::string_view bytes) {
  struct stat named {};
  const bool exists = ops.stat(path.c_str(), &named) == 0;
  for (int own : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat held {};
    if (exists && ops.fstat(own, &held) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      return writeAll(ops, own, bytes) ? Status::success() : systemFailure(errno);
    }
  }
  const int truncate = exists && S_ISREG(named.st_mode) ? O_TRUNC : 0;
  ScopedFd fd(ops, ops.open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | truncate, 0666));
  if (!fd.valid() || !writeAll(ops, fd.get(), bytes)) return systemFailure(errno);
  if (!fd.reset()) return systemFailure(errno);
  return Status::success();
}

FileContents failedRead(int error) {
  return {std::nullopt, std::strerror(error), error == EFBIG};
}

class PosixOpenedFile final : public OpenedFile {
 public:
  explicit PosixOpenedFile(FileOps& ops, const std::string& path)
      : ops_(ops), fd_(ops, ops.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0)), error_(errno) {}

  FileContents read(std::size_t maxBytes) override {
    struct stat info {};
    if (!fd_.valid()) return failedRead(error_);
    if (ops_.fstat(fd_.get(), &info) != 0) return failedRead(errno);
    if (S_ISDIR(info.st_mode)) return failedRead(EISDIR);
    const std::size_t size =
        S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    if (size > maxBytes) return failedRead(EFBIG);
    int error = 0;
    std::optional<std::string> bytes = readToEnd(ops_, fd_.get(), error, size, maxBytes);
    if (!bytes) return failedRead(error);
    return {std::move(bytes), {}};
  }

 private:
  FileOps& ops_;
  ScopedFd fd_;
  int error_;
};

// Whether a new file could be made in folder: it is one, and writable.
Status folderTakesNewFile(FileOps& ops, const std::string& folder) {
  struct stat info {};
  if (ops.stat(folder.c_str(), &info) != 0) return systemFailure(errno);
  if (!S_ISDIR(info.st_mode)) return systemFailure(ENOTDIR);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return systemFailure(errno);
  return Status::success();
}

class PosixFileSystem final : public FileSystem {
 public:
  bool fileExists(std::string_view path) override { return directoryAt(path).has_value(); }

  std::optional<bool> directoryAt(std::string_view path) override {
    struct stat st {};
    if (::stat(std::string(path).c_str(), &st) != 0) return std::nullopt;
    return S_ISDIR(st.st_mode);
  }

  std::string fileURLString(std::string_view path) override {
    return paths::fileURLStringForPath(path, directoryAt(path).value_or(false));
  }

  // Linux file names are bytes; they are kept as they are.
  std::optional<std::string> stringWithFileSystemRepresentation(std::string_view bytes) override {
    return std::string(bytes);
  }

  std::string fileSystemRepresentation(std::string_view path) override { return std::string(path); }

  std::optional<FileRef> fileRef(std::string_view path) override {
    std::string p(path);
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
    return FileRef{std::move(p)};
  }

  std::optional<CatalogInfo> catalogInfo(const FileRef& ref) override {
    struct stat st {};
    if (::lstat(ref.path.c_str(), &st) != 0) return std::nullopt;
    CatalogInfo info;
    info.contentModificationDate = static_cast<double>(st.st_mtim.tv_sec) - kUnixToReferenceSeconds +
                                   static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    // The folder itself, not a symbolic link on the way to it, nor the item
    // again when the path ends in "." or "..".
    if (auto resolved = resolvedItemPath(ref.path)) {
      if (auto folder = holdingFolder(*resolved)) info.parent = FileRef{*folder};
    } else if (auto folder = holdingFolder(ref.path)) {
      info.parent = FileRef{realPath(*folder).value_or(*folder)};
    }
    return info;
  }

  FileContents readFile(std::string_view path, std::size_t maxBytes) override {
    return openFile(path)->read(maxBytes);
  }

  std::unique_ptr<OpenedFile> openFile(std::string_view path) override {
    return std::make_unique<PosixOpenedFile>(realFileOps(), std::string(path));
  }

  Status checkWriteFile(std::string_view path) override {
    FileOps& ops = realFileOps();
    const std::string file(path);
    if (isSystemFile(file)) return Status::success();
    ScopedFd target(ops, ops.open(file.c_str(), linux_only::kOpenPathOnly | O_CLOEXEC, 0));
    if (!target.valid()) {
      struct stat link {};
      if (errno != ENOENT) return systemFailure(errno);
      // A link to nothing yet: the kernel would make the file it leads to.
      if (ops.lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return Status::success();
      return folderTakesNewFile(ops, holdingFolder(file).value_or("/"));
    }
    struct stat info {};
    if (ops.fstat(target.get(), &info) != 0) return systemFailure(errno);
    if (S_ISDIR(info.st_mode)) return systemFailure(EISDIR);
    if (!S_ISREG(info.st_mode)) return Status::success();
    Result<std::string> real = openedFilePath(ops, linux_only::descriptorPath(target.get()));
    if (!real) return real.status();
    return folderTakesNewFile(ops, holdingFolder(*real).value_or("/"));
  }

  Status writeFile(std::string_view path, std::string_view bytes) override {
    FileOps& ops = realFileOps();
    const std::string file(path);
    if (isSystemFile(file)) return writeInPlace(ops, file, bytes);

    // Opened by the kernel, not resolved by hand, so that its protections of
    // links (a link planted in a shared sticky folder) hold; a path-only
    // descriptor neither opens a device nor waits on a FIFO.
    ScopedFd target(ops, ops.open(file.c_str(), linux_only::kOpenPathOnly | O_CLOEXEC, 0));
    bool made = false;
    if (!target.valid()) {
      struct stat link {};
      if (errno != ENOENT) return systemFailure(errno);
      if (ops.lstat(file.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        // Nothing there: the new file is made at the path itself.
        removeStaleTemporaries(ops, file);
        if (!replaceFileAtomically(ops, file, bytes, std::nullopt)) return systemFailure(errno);
        return Status::success();
      }
      // A link to nothing yet: the kernel makes the file it leads to, as a
      // shell's redirection would, and that file is then replaced.
      target.adopt(ops.open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
      if (!target.valid()) return systemFailure(errno);
      made = true;
    }
    struct stat info {};
    if (ops.fstat(target.get(), &info) != 0) return systemFailure(errno);
    if (S_ISDIR(info.st_mode)) return systemFailure(EISDIR);
    const std::string opened = linux_only::descriptorPath(target.get());
    if (!S_ISREG(info.st_mode)) {
      ScopedFd out(ops, ops.open(opened.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0));
      if (!out.valid() || !writeAll(ops, out.get(), bytes)) return systemFailure(errno);
      if (!out.reset()) return systemFailure(errno);
      return Status::success();
    }
    // The file the kernel opened, wherever the links led: the temporary
    // file goes beside it and is renamed over it.
    Result<std::string> real = openedFilePath(ops, opened);
    if (!real) return real.status();
    // The name must still be the file that was opened, or the rename would
    // replace something else (the file was moved or removed meanwhile).
    struct stat named {};
    if (ops.lstat(real->c_str(), &named) != 0 || named.st_dev != info.st_dev || named.st_ino != info.st_ino) {
      return systemFailure(ESTALE);
    }
    removeStaleTemporaries(ops, *real);
    if (!replaceFileAtomically(ops, *real, bytes, std::nullopt)) {
      const int error = errno;
      if (made) ops.unlink(real->c_str());
      return systemFailure(error);
    }
    return Status::success();
  }

  std::optional<std::vector<std::uint8_t>> newAlias(const FileRef& ref) override {
    struct stat st {};
    if (::lstat(ref.path.c_str(), &st) != 0) return std::nullopt;
    auto resolved = resolvedItemPath(ref.path);
    if (!resolved) return std::nullopt;
    std::uint32_t parentId = 0;
    if (auto folder = holdingFolder(*resolved)) {
      struct stat parent {};
      if (::stat(folder->c_str(), &parent) == 0) parentId = static_cast<std::uint32_t>(parent.st_ino);
    }
    Volume volume = volumeOf(*resolved);
    struct statfs fs {};
    std::uint32_t fsType = 0;
    if (::statfs(volume.mountPoint.c_str(), &fs) == 0) fsType = static_cast<std::uint32_t>(fs.f_type);
    std::string_view inVolume = std::string_view(*resolved).substr(volume.mountPoint.size());
    while (!inVolume.empty() && inVolume.front() == '/') inVolume.remove_prefix(1);

    AliasWriter w;
    w.u32(0);  // application code
    w.u16(0);  // size, filled in below
    w.u16(kAliasVersion);
    w.u16(S_ISDIR(st.st_mode) ? 1 : 0);
    w.u64(birthTime(volume.mountPoint));
    w.u32(fsType);
    w.u16(0);  // disk type: fixed
    w.u32(parentId);
    w.u32(static_cast<std::uint32_t>(st.st_ino));
    w.u64(birthTime(*resolved));
    w.u32(0);  // volume attributes
    w.zeros(14);
    if (!w.unicodeItem(kTagItemName, paths::lastPathComponent(*resolved)) ||
        !w.unicodeItem(kTagVolumeName, volume.name) || !w.textItem(kTagPathInVolume, inVolume) ||
        !w.textItem(kTagMountPoint, volume.mountPoint) || !w.item(kTagEnd, {})) {
      return std::nullopt;
    }
    std::vector<std::uint8_t>& bytes = w.bytes();
    if (bytes.size() > UINT16_MAX) return std::nullopt;
    bytes[4] = static_cast<std::uint8_t>(bytes.size() >> 8);
    bytes[5] = static_cast<std::uint8_t>(bytes.size());
    return std::move(bytes);
  }
};

}  // namespace

FileSystem& posixFileSystem() {
  static PosixFileSystem files;
  return files;
}

}  // namespace ravlin
