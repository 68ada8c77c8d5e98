// The state that the POSIX console's signal handlers share with the rest of it, in one place: a
// handler may read or change any of it between any two steps of the program. Each field says
// which room changes it. The handlers' own table of the actions found at start is
// job_control.cpp's alone, and the note's columns are note.cpp's. POSIX systems only.
//
// A flag or count is a volatile std::sig_atomic_t, read and written whole. The settings are
// changed outside a handler only while no handler can run: before the handlers are installed,
// and at the end with every handled signal blocked.
#ifndef BIGCALC_SIGNAL_SHARED_H
#define BIGCALC_SIGNAL_SHARED_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <termios.h>

#include <atomic>
#include <csignal>

namespace console {

struct signal_shared_state {
  // Standard input is the controlling terminal, so job control and the terminal's own signal keys
  // reach the program. Set by the session at start, before any handler.
  volatile std::sig_atomic_t controlling;

  // The terminal's settings as found (or as the user left them while the program was stopped),
  // and the key mode made from them (key_mode.cpp: at start, and by the continue handler).
  struct termios found_settings;
  struct termios key_settings;
  // The program runs in its key mode: from the switch at the start to the give-back at the end,
  // stopped or not. While it is stopped the terminal is someone else's to set (key_mode.cpp).
  volatile std::sig_atomic_t key_mode_wanted;
  // The key mode is in place now, set by the program (key_mode.cpp).
  volatile std::sig_atomic_t key_mode_on;
  // Each time the key mode is taken again after a stop, and whether the line mode that was on
  // until then turned Enter into a line feed: the bytes waiting then were typed in that mode
  // (key_mode.cpp; read by descriptor_source.cpp).
  volatile std::sig_atomic_t retaken_count;

  // The interrupt and quit keys of the settings to give back, for the program to act on where it
  // reads them itself (signal_keys.cpp); -1 for none, or with the signal keys off. Set with the
  // key mode (key_mode.cpp: at start, and by a handler after settings changed during a stop),
  // read from the input watcher's thread too, hence atomic.
  std::atomic<int> interrupt_key;
  std::atomic<int> quit_key;
  volatile std::sig_atomic_t line_feed_was_enter;

  // Each continue: a stop that happened shows as a change (job_control.cpp).
  volatile std::sig_atomic_t continued_count;

  // The signals the program has sent itself for an interrupt or quit key it read, a bit for
  // each (signal_key_bit(); from the input watcher's thread too, hence atomic). Their handler lets
  // output held with Ctrl-S go on, as a line discipline does when it acts on those keys itself
  // (job_control.cpp); a signal from elsewhere leaves the user's hold alone, and so does one
  // found ignored, whose key sets a bit that no handler reads.
  std::atomic<unsigned> signal_keys_sent;
};
static_assert(std::atomic<unsigned>::is_always_lock_free, "read by signal handlers");
static_assert(std::atomic<int>::is_always_lock_free, "written by signal handlers");

constexpr unsigned signal_key_bit(int sig) {
  return sig > 0 && sig < 32 ? 1u << sig : 0u;
}

inline signal_shared_state signal_shared{};

}  // namespace console

#endif
