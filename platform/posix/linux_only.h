// What the POSIX platform takes from Linux rather than POSIX, in one place, so
// that a port to another Unix (macOS among them) knows what it must replace:
// opening a path without opening the file, the path of an open descriptor,
// closing every descriptor above one, naming a process, and a clock read at
// the kernel's tick. The process table (/proc/PID/exe, /proc/PID/stat) and
// the mount table (/proc/self/mountinfo) are Linux's too; they are read where
// they are used, in processes.cc and file_system.cc.
#pragma once

#include <fcntl.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace ravlin::linux_only {

// open(2)'s flag for a descriptor that names a path without opening what is
// there: it neither opens a device nor waits on a FIFO, and the kernel still
// applies its protections of links while it resolves the path.
inline constexpr int kOpenPathOnly = O_PATH;

// The path through which a descriptor's file can be opened again, wherever
// the links that led to it pointed.
inline std::string descriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// Closes every descriptor from `first` up; async-signal-safe, so a child
// may call it between fork and exec or exit.
inline void closeDescriptorsFrom(unsigned first) {
  ::close_range(first, ~0U, 0);
}

// Sets the name that process listings and killall/pkill match (the
// calling thread's name, at most 15 bytes kept). Async-signal-safe.
inline void nameThisProcess(const char* name) {
  ::prctl(PR_SET_NAME, name, 0, 0, 0);
}

// A wall clock read at the kernel's tick, as file times are stamped: a time
// from it is never later than a file time stamped after it.
inline constexpr clockid_t kTickRealtimeClock = CLOCK_REALTIME_COARSE;

}  // namespace ravlin::linux_only
