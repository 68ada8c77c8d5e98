// The POSIX side of output.h: write_all(), which waits while a descriptor cannot take more, and
// failure_text(). Only POSIX calls.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output.h"

namespace console {

namespace {

// Until the descriptor can take more: only a non-blocking one ever makes us wait here. Its flags
// are shared with every program that has the same terminal or pipe open, so they stay as they
// are.
void wait_writable(int fd) {
  struct pollfd p {
    fd, POLLOUT, 0
  };
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, data, size);
    if (done >= 0) {
      data += done;
      size -= static_cast<std::size_t>(done);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wait_writable(fd);
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

const char* failure_text(int error) {
  return std::strerror(error);
}

}  // namespace console
