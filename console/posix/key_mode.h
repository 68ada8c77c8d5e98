// The terminal's settings on standard input: the key mode the program reads keys in, made from
// the settings the user has; taken at the start, given back on every way out and at every stop,
// taken again after one. POSIX systems only.
#ifndef BIGCALC_KEY_MODE_H
#define BIGCALC_KEY_MODE_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

namespace console {

// Reads the settings found on standard input and makes the key mode from them. False when they
// cannot be read: the terminal is then left alone.
bool read_found_settings();
// The settings found have the terminal's signal keys on (off after `stty -isig`, when Ctrl-C is
// a key like the rest).
bool found_signal_keys_on();

// The program wants its key mode from now on, stopped or not, until end_key_mode(): takes it.
void start_key_mode();
// The settings found given back for good. Called with the handled signals blocked.
void end_key_mode();

// Async-signal-safe. The settings found (or the user's, changed while the program was stopped)
// given back, if the key mode is in place: before the program ends by a signal or stops.
void give_key_mode_back();
// Async-signal-safe. After a stop (or a continue with no stop before it): the key mode taken again,
// if it is wanted and the program is in the foreground. Settings that are no longer the key mode
// are the user's, made while the program was stopped: the ones to give back from then on, whole
// after a stop the program saw (`stop_seen`: it gave its key mode back then); otherwise, where
// they are still nearer the key mode than the line mode, only the user's changes to what the key
// mode leaves alone. True when the program is in the foreground and, no stop seen, the key mode
// was still in place, changed or not: no shell has had the terminal in its line mode since.
bool retake_key_mode_after_stop(bool stop_seen);

// Async-signal-safe. Output held with Ctrl-S (the stop key, with IXON) goes on again, as a line
// discipline lets it go on when it acts on a signal key; output suspended by tcflow() stays so,
// as it does there. For a signal key the program reads itself. Only while no other handler can
// change the settings: it puts back the ones it found.
void restart_held_output();

}  // namespace console

#endif
