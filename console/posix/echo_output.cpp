// The echo's terminal and what is held back for it (echo_output.h). Only POSIX calls.
#include "echo_output.h"

#include <fcntl.h>
#include <unistd.h>

#include "above_standard.h"
#include "output.h"

namespace console {

echo_output::~echo_output() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

// Above the standard three (above_standard.h). O_NOCTTY: a process without a controlling
// terminal must not gain one by echoing. A copy of `open_fd` shares its file (and whether it is
// non-blocking, which write_all() waits on).
void echo_output::open(const char* path, int open_fd) {
  int fd = path != nullptr ? ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
  if (fd < 0 && open_fd >= 0) {
    const int mode = fcntl(open_fd, F_GETFL);
    if (mode != -1 && (mode & O_ACCMODE) != O_RDONLY) {
      fd = copy_above_standard(open_fd);
    }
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
