// The signal keys acted on as a line discipline would (signal_keys.h). Only POSIX calls.
#include "signal_keys.h"

#include <unistd.h>

#include <csignal>

#include "signal_shared.h"

namespace console {

void signal_keys::act_on(const unsigned char* bytes, std::size_t size) const {
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] == _POSIX_VDISABLE) {
      continue;
    }
    if (bytes[i] == interrupt || bytes[i] == quit) {
      const int sig = bytes[i] == interrupt ? SIGINT : SIGQUIT;
      signal_shared.signal_keys_sent.fetch_or(signal_key_bit(sig));
      kill(getpid(), sig);
    }
  }
}

}  // namespace console
