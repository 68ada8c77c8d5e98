// The echo's terminal and what is held back for it (echo_output.h). Only POSIX calls.
#include "echo_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "above_standard.h"
#include "output.h"

namespace console {

echo_output::~echo_output() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

namespace {

// A copy, above the standard three, of the first standard descriptor that is open for writing on
// `terminal`'s own device; -1 when none is. A terminal on standard output or standard error
// that is not that one is not where the keys are typed.
int writable_copy_of(int terminal) {
  struct stat wanted;
  if (fstat(terminal, &wanted) != 0 || !S_ISCHR(wanted.st_mode)) {
    return -1;
  }
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    const int mode = fcntl(fd, F_GETFL);
    struct stat found;
    if (mode != -1 && (mode & O_ACCMODE) != O_RDONLY && isatty(fd) != 0 && fstat(fd, &found) == 0 &&
        S_ISCHR(found.st_mode) && found.st_rdev == wanted.st_rdev) {
      return copy_above_standard(fd);
    }
  }
  return -1;
}

}  // namespace

// Above the standard three (above_standard.h). O_NOCTTY: a process without a controlling
// terminal must not gain one by echoing. A copy of a descriptor given shares its file (and
// whether it is non-blocking, which write_all() waits on).
void echo_output::open(const char* path, int open_fd) {
  int fd = path != nullptr ? ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
  if (fd < 0 && open_fd >= 0) {
    fd = writable_copy_of(open_fd);
  }
  fd_ = fd > STDERR_FILENO ? fd : above_standard(fd);
}

void echo_output::add(char c) {
  if (fd_ < 0) {
    return;
  }
  if (used_ == sizeof held_) {
    flush();
  }
  held_[used_++] = c;
}

void echo_output::flush() {
  if (used_ > 0) {
    write_all(fd_, held_, used_);
    used_ = 0;
  }
}

}  // namespace console
