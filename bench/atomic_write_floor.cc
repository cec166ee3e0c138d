// The floor of a whole edit: the durable atomic replacement that the
// preferences store makes, and nothing else. Reads the file, writes the same
// bytes to a new temporary file beside it, flushes that, renames it over the
// file and flushes the folder. Plain system calls, no property-list work.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool fail(const char* what) {
  std::fprintf(stderr, "atomic_write_floor: %s: %s\n", what, std::strerror(errno));
  return false;
}

bool run(const std::string& path) {
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail("open");
  struct stat info {};
  if (fstat(in, &info) != 0) return fail("fstat");
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(in, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("read");
    done += static_cast<std::size_t>(n);
  }
  close(in);

  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string temp = folder + "/.floor." + std::to_string(getpid());
  const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
  if (out < 0) return fail("open temporary");
  done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(out, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("write");
    done += static_cast<std::size_t>(n);
  }
  if (fsync(out) != 0) return fail("fsync");
  if (close(out) != 0) return fail("close");
  if (rename(temp.c_str(), path.c_str()) != 0) return fail("rename");
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) return fail("fsync folder");
  close(dir);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: atomic_write_floor FILE\n");
    return 2;
  }
  return run(argv[1]) ? 0 : 1;
}
