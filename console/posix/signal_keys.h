// The terminal's interrupt and quit keys, acted on by the program itself where the terminal does
// not: on a terminal that is not the controlling one, its signals go to another session, so the
// program reads those keys as bytes. POSIX systems only.
#ifndef BIGCALC_SIGNAL_KEYS_H
#define BIGCALC_SIGNAL_KEYS_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <cstddef>

namespace console {

// Sends the process SIGINT for each interrupt key in `bytes` and SIGQUIT for each quit key, and
// takes those keys out of `bytes`, as a terminal's line discipline does with its signal keys on:
// they are never keys to read, even where the signal is ignored. The suspend key (Ctrl-Z) is
// taken out too, and does nothing: no stop can reach a program in a session of its own, and the
// terminal's would stop another session's job. As it does too, has output held
// with Ctrl-S go on (the handler does it: restart_held_output()). The keys are those of the
// settings to give back at the moment (none with the signal keys off), so that settings changed
// during a stop count from the continue on. Returns how many bytes are left, in their order. From
// any thread: the signal goes to the process, and its handler runs on a thread that does not
// block it.
std::size_t take_signal_keys(unsigned char* bytes, std::size_t size);

}  // namespace console

#endif
