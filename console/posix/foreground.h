// Whether the program is in the foreground of standard input's terminal: job control's look at
// it, apart from job_control.h so that the key mode, which job control's handlers call, can look
// too. POSIX systems only.
#ifndef BIGCALC_FOREGROUND_H
#define BIGCALC_FOREGROUND_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <unistd.h>

#include "signal_shared.h"

namespace console {

// Async-signal-safe. Standard input's terminal has the program in its foreground, or is not its
// controlling terminal (where no foreground is the program's to be in).
inline bool input_in_foreground() {
  return signal_shared.controlling == 0 || tcgetpgrp(STDIN_FILENO) == getpgrp();
}

}  // namespace console

#endif
