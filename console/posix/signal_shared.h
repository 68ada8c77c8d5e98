// What more than one room of the POSIX console reads, where a signal handler or the input
// watcher's thread may change it between any two steps of the program. Each field says which
// room changes it and which read it; what one room alone uses is kept in that room. POSIX
// systems only.
//
// A flag or count is a volatile std::sig_atomic_t, read and written whole.
#ifndef BIGCALC_SIGNAL_SHARED_H
#define BIGCALC_SIGNAL_SHARED_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <csignal>

namespace console {

struct signal_shared_state {
  // Standard input is the controlling terminal, so job control and the terminal's own signal keys
  // reach the program. Set by the session at start, before any handler.
  volatile std::sig_atomic_t controlling;

  // Each time the key mode is set in place of other settings (key_mode.cpp), and whether the
  // settings to give back turn Enter into a line feed: bytes waiting then were typed under them
  // (read by descriptor_source.cpp).
  volatile std::sig_atomic_t retaken_count;
  volatile std::sig_atomic_t line_feed_was_enter;
};
inline signal_shared_state signal_shared{};

}  // namespace console

#endif
