// Whether the program is in the foreground of a terminal, decided here alone: for the key mode
// (standard input's), the waits for the foreground (job_control.cpp) and the figure (standard
// error's). Apart from job_control.h so that what job control's handlers call can look too. POSIX
// systems only.
#ifndef BIGCALC_FOREGROUND_H
#define BIGCALC_FOREGROUND_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <unistd.h>

#include "signal_shared.h"

namespace console {

// Async-signal-safe. The terminal on `fd` has the program's process group in its foreground, or
// has no foreground for the program to be in: it is not the program's controlling terminal.
inline bool in_foreground_of(int fd) {
  const pid_t owner = tcgetpgrp(fd);
  return owner == -1 || owner == getpgrp();
}

// Async-signal-safe. Standard input's terminal, where the program is its controlling one.
inline bool input_in_foreground() {
  return signal_shared.controlling == 0 || in_foreground_of(STDIN_FILENO);
}

}  // namespace console

#endif
