// Files: existence, kinds, file URLs, modification dates and alias records.
#pragma once

#include "base/status.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

// A reference to an item that could be looked up (without following a final
// symbolic link). Opaque to callers outside the platform.
struct FileRef {
  std::string path;
  friend bool operator==(const FileRef&, const FileRef&) = default;
};

struct CatalogInfo {
  // Content-modification date, in seconds relative to 2001-01-01 00:00:00 UTC.
  double contentModificationDate = 0;
  // The folder that holds the item; nullopt for "/".
  std::optional<FileRef> parent;
};

// What reading a whole file gave.
struct FileContents {
  std::optional<std::string> bytes;  // nullopt on failure
  std::string error;                 // the system's text for the failure
  bool tooLarge = false;             // the failure: more bytes than were asked for at most
};

// A file opened now and read later, once: readFile in two steps, so that
// the rights that open a file need not be those that read it.
class OpenedFile {
 public:
  virtual ~OpenedFile() = default;
  // As readFile, from the file opened; a failure to open it shows here.
  virtual FileContents read(std::size_t maxBytes) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Whether something exists at path, following symbolic links. Never fails.
  virtual bool fileExists(std::string_view path) = 0;

  // nullopt when nothing exists at path; else whether it is a folder
  // (following symbolic links).
  virtual std::optional<bool> directoryAt(std::string_view path) = 0;

  // The absolute string of the file URL for path: escaped, with a closing "/"
  // for a folder. Never fails.
  virtual std::string fileURLString(std::string_view path) = 0;

  // The string made from a path's file-system bytes; nullopt when the bytes
  // cannot be read as a string.
  virtual std::optional<std::string> stringWithFileSystemRepresentation(std::string_view bytes) = 0;

  // The path's bytes as the file system takes them.
  virtual std::string fileSystemRepresentation(std::string_view path) = 0;

  // A reference to the item at path, or nullopt when the path itself cannot
  // be looked up.
  virtual std::optional<FileRef> fileRef(std::string_view path) = 0;

  // The item's content-modification date and its holding folder; nullopt when
  // the item can no longer be looked up.
  virtual std::optional<CatalogInfo> catalogInfo(const FileRef& ref) = 0;

  // The bytes of a new alias record for the item; nullopt when it cannot be
  // made. The caller owns the bytes.
  virtual std::optional<std::vector<std::uint8_t>> newAlias(const FileRef& ref) = 0;

  // The whole content of the file at path, following symbolic links: a
  // regular file, a pipe or a device, read to its end. Fails for a folder;
  // fails with the system's text for EFBIG ("File too large") when it holds
  // more than maxBytes, having read no more than maxBytes + 1 of them, so
  // that an endless source fails at once. May block (a FIFO waits for its
  // writer).
  virtual FileContents readFile(std::string_view path, std::size_t maxBytes) = 0;
  // Opens the file at path as readFile does, to be read later. Never null;
  // may block as readFile does.
  virtual std::unique_ptr<OpenedFile> openFile(std::string_view path) = 0;

  // Puts bytes in the file at path. The path is opened by the system, so
  // that its protections of symbolic links hold (a link it refuses to follow
  // fails with its reason). The regular file it opened, or a new one where
  // nothing is (at path, or where a link to nothing leads), is replaced
  // atomically by a new file with mode 0666 less the umask, the temporary
  // file made beside it and locked while it is written; such temporary files
  // that killed runs left there are removed first. Anything else (a device,
  // a FIFO) is written in place, and so is anything under /dev/ or /proc/,
  // never replaced: this process's standard output or standard error,
  // however named, through its own descriptor (a shell's ">>" keeps
  // appending), another regular file emptied first. A failure's message is
  // the system's text; a file that was replaced is then as it was, and no
  // temporary file is left. Blocks on disk I/O (a FIFO waits for its reader).
  virtual Status writeFile(std::string_view path, std::string_view bytes) = 0;
  // The checks writeFile makes before it writes anything (the path looked
  // up by the system, a folder refused, the folder that would hold the new
  // file there and writable), with its messages; opens nothing for reading
  // or writing and writes nothing. What only the write itself can tell (a
  // full disk, a device) is not known here.
  virtual Status checkWriteFile(std::string_view path) = 0;
};

}  // namespace ravlin
