// The terminal's settings on standard input: the key mode the program reads keys in, made from
// the settings the user has, and the settings to give back. What is done to them; when, and what
// a stop or a continue means for them, is terminal_state.h's to decide. POSIX systems only.
#ifndef BIGCALC_KEY_MODE_H
#define BIGCALC_KEY_MODE_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

namespace console {

// Reads the settings found on standard input as the ones to give back, and makes the key mode
// from them. False when they cannot be read: the terminal is then left alone.
bool read_found_settings();

// The rest are async-signal-safe, for terminal_state.cpp, which calls them from the handlers too.

// The key mode set on the terminal; false when it could not be. Settings it replaces that were
// not the key mode count as a retake (signal_shared.h): bytes waiting were typed under them.
bool take_key_mode();
// The settings to give back set on the terminal.
void give_settings_back();
// The settings on the terminal now are exactly the key mode this copy of the program made, its
// mark included: not another copy's, made from the same settings.
bool key_mode_in_place();
// Copies the changes made from elsewhere (`stty -F /dev/pts/3 -ixon`) from the terminal's
// settings now into the settings to give back, for what the key mode leaves alone, and makes the
// key mode again from them; what it sets stays as found. Nothing when the settings cannot be
// read.
void keep_changes_from_elsewhere();
// The settings now, whatever they are, are the user's: the ones to give back from now on, and the
// key mode is made again from them. Nothing when they cannot be read.
void adopt_settings_now();

// Output held with Ctrl-S (the stop key, with IXON) goes on again, as a line discipline lets it
// go on when it acts on a signal key; output suspended by tcflow() stays so, as it does there.
// For a signal key the program reads itself. Only while no other handler can change the
// settings: it puts back the ones it found.
void restart_held_output();

}  // namespace console

#endif
