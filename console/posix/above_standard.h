// The program's own descriptors (the echo's terminal, the input watcher's pipe) kept clear of the
// standard three. POSIX systems only.
#ifndef BIGCALC_ABOVE_STANDARD_H
#define BIGCALC_ABOVE_STANDARD_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <fcntl.h>
#include <unistd.h>

namespace console {

// A new descriptor for `fd`'s file, above the standard three and closed on exec; `fd` stays as
// it is. -1 when none could be made. Opened while one of the standard three is closed, a
// descriptor of ours would otherwise take its place, and output meant for a closed standard
// output would land in it as if written.
inline int copy_above_standard(int fd) {
  return fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
}

// The same in place of `fd`, which is closed; -1 when `fd` is.
inline int above_standard(int fd) {
  if (fd < 0) {
    return fd;
  }
  const int moved = copy_above_standard(fd);
  close(fd);
  return moved;
}

}  // namespace console

#endif
