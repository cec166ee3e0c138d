// Runs one program as a whole process and prints, on one line, its wall time
// in microseconds, its peak resident memory in KiB and its exit status. With
// -user UID GID the child takes those ids (and no supplementary groups)
// before it starts the program. The child's standard output goes to
// /dev/null; its standard error is this program's.
//
// The figures are the child's own: the launcher forks while it is small, and
// the peak comes from wait4, so that neither the launcher nor whatever runs
// the benchmark adds to it.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  int first = 1;
  bool switchUser = false;
  uid_t uid = 0;
  gid_t gid = 0;
  if (argc > 3 && std::strcmp(argv[1], "-user") == 0) {
    switchUser = true;
    uid = static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10));
    gid = static_cast<gid_t>(std::strtoul(argv[3], nullptr, 10));
    first = 4;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: measure_run [-user UID GID] PROGRAM [ARG...]\n");
    return 2;
  }
  timespec start{};
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("measure_run: fork");
    return 2;
  }
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0) _exit(126);
    if (switchUser &&
        (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)) {
      _exit(126);
    }
    execv(argv[first], argv + first);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("measure_run: wait4");
      return 2;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  const long long micros =
      (static_cast<long long>(end.tv_sec) - start.tv_sec) * 1000000LL + (end.tv_nsec - start.tv_nsec) / 1000;
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%lld %ld %d\n", micros, usage.ru_maxrss, exitStatus);
  return 0;
}
