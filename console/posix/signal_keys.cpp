// The signal keys acted on as a line discipline would (signal_keys.h). Only POSIX calls.
#include "signal_keys.h"

#include <unistd.h>

#include <csignal>

#include "signal_shared.h"

namespace console {

std::size_t take_signal_keys(unsigned char* bytes, std::size_t size) {
  const int interrupt = signal_shared.interrupt_key.load();
  const int quit = signal_shared.quit_key.load();
  const int suspend = signal_shared.suspend_key.load();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char byte = bytes[i];
    if (byte == suspend) {
      continue;  // the terminal would stop its own session's job with it, never this program
    }
    if (byte == interrupt || byte == quit) {
      const int sig = byte == interrupt ? SIGINT : SIGQUIT;
      signal_shared.signal_keys_sent.fetch_or(signal_key_bit(sig));
      kill(getpid(), sig);
    } else {
      bytes[kept++] = byte;
    }
  }
  return kept;
}

}  // namespace console
