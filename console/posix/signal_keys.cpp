// The signal keys acted on as a line discipline would (signal_keys.h). Only POSIX calls.
#include "signal_keys.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "signal_shared.h"

namespace console {

namespace {

constexpr unsigned key_bit(int sig) {
  return sig > 0 && sig < 32 ? 1u << sig : 0u;
}

// Set with the key mode (learn_signal_keys()) and read from the input watcher's thread too, hence
// atomic; -1 for none.
struct {
  std::atomic<int> interrupt{-1};
  std::atomic<int> quit{-1};
  std::atomic<int> suspend{-1};  // which no stop follows here
  bool on_at_start = false;
  bool learned = false;
  // The signals sent for a key read, a bit each (key_bit(); from the watcher's thread too).
  // Their handler lets output held with Ctrl-S go on, as a line discipline does when it acts on
  // those keys itself; a signal from elsewhere leaves the user's hold alone, and so does one
  // found ignored, whose key sets a bit that no handler reads.
  std::atomic<unsigned> sent{0};
} keys;
static_assert(std::atomic<unsigned>::is_always_lock_free, "read by signal handlers");
static_assert(std::atomic<int>::is_always_lock_free, "written by signal handlers");

}  // namespace

bool program_reads_signal_keys() {
  return signal_shared.controlling == 0;
}

signal_key_reading how_signal_keys_are_read() {
  if (!program_reads_signal_keys()) {
    return signal_key_reading::by_the_terminal;
  }
  // Turned on during a stop, they act as the program reads them: no watcher was started.
  return keys.on_at_start ? signal_key_reading::watched : signal_key_reading::as_read;
}

void learn_signal_keys(const struct termios& settings) {
  const bool on = (settings.c_lflag & ISIG) != 0;
  const auto key = [on](cc_t c) { return on && c != _POSIX_VDISABLE ? c : -1; };
  keys.interrupt.store(key(settings.c_cc[VINTR]));
  keys.quit.store(key(settings.c_cc[VQUIT]));
  keys.suspend.store(key(settings.c_cc[VSUSP]));
  if (!keys.learned) {
    keys.on_at_start = on;
    keys.learned = true;
  }
}

std::size_t take_signal_keys(unsigned char* bytes, std::size_t size) {
  const int interrupt = keys.interrupt.load();
  const int quit = keys.quit.load();
  const int suspend = keys.suspend.load();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char byte = bytes[i];
    if (byte == suspend) {
      continue;  // the terminal would stop its own session's job with it, never this program
    }
    if (byte == interrupt || byte == quit) {
      const int sig = byte == interrupt ? SIGINT : SIGQUIT;
      keys.sent.fetch_or(key_bit(sig));
      kill(getpid(), sig);
    } else {
      bytes[kept++] = byte;
    }
  }
  return kept;
}

bool sent_for_a_key(int sig) {
  return (keys.sent.load() & key_bit(sig)) != 0;
}

}  // namespace console
