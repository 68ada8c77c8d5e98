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

#include <atomic>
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

  // The interrupt and quit keys of the settings to give back, for the program to act on where it
  // reads them itself (signal_keys.cpp); -1 for none, or with the signal keys off. Set with the
  // key mode (key_mode.cpp), read from the input watcher's thread too, hence atomic.
  std::atomic<int> interrupt_key;
  std::atomic<int> quit_key;
  // Its suspend key likewise, which no stop follows there.
  std::atomic<int> suspend_key;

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
