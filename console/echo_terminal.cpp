// The echo's terminal and what is held back for it (echo_terminal.h). Only POSIX calls.
#include "echo_terminal.h"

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
// terminal must not gain one by echoing.
void echo_output::open(const char* path) {
  const int fd = path != nullptr ? ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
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
