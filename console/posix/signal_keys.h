// The terminal's interrupt and quit keys, acted on by the program itself where the terminal does
// not: on a terminal that is not the controlling one, its signals go to another session, so the
// program reads those keys as bytes. Everything about those keys is decided here: whether the
// program reads them, whether it watches for them while busy, which bytes they are, what each
// does, and whether a signal came from one. POSIX systems only.
#ifndef BIGCALC_SIGNAL_KEYS_H
#define BIGCALC_SIGNAL_KEYS_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <termios.h>

#include <cstddef>

namespace console {

// The program reads the signal keys itself, and so the key mode turns the terminal's off: standard
// input is a terminal that is not its controlling one.
bool program_reads_signal_keys();

// How the keys are read, once the settings found at start are known.
enum class signal_key_reading {
  by_the_terminal,  // the terminal's own signals reach the program
  as_read,          // the program acts on them as it reads them: they were off at start
  watched,          // and a watcher reads the input while the program is busy, to act at once
};
signal_key_reading how_signal_keys_are_read();

// The keys of `settings`, the settings to give back (none with the signal keys off), from now
// on: settings changed during a stop count from the continue on. Async-signal-safe.
void learn_signal_keys(const struct termios& settings);

// Sends the process SIGINT for each interrupt key in `bytes` and SIGQUIT for each quit key, and
// takes those keys out of `bytes`, as a terminal's line discipline does with its signal keys on:
// they are never keys to read, even where the signal is ignored. The suspend key (Ctrl-Z) is
// taken out too, and does nothing: no stop can reach a program in a session of its own, and the
// terminal's would stop another session's job. As it does too, has output held with Ctrl-S go on
// (the handler does it, told by sent_for_a_key()). Returns how many bytes are left, in their
// order. From any thread: the signal goes to the process, and its handler runs on a thread that
// does not block it.
std::size_t take_signal_keys(unsigned char* bytes, std::size_t size);

// `sig` was sent by take_signal_keys() for a key the program read. Async-signal-safe.
bool sent_for_a_key(int sig);

}  // namespace console

#endif
