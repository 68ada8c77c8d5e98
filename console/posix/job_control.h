// Stops and signals on a POSIX terminal: the handlers that give the terminal back before a signal
// ends the program or a stop suspends it, and take it again on the continue; and the program
// brought to the foreground of its controlling terminal before it reads it, stopping as a
// background read would. POSIX systems only.
#ifndef BIGCALC_JOB_CONTROL_H
#define BIGCALC_JOB_CONTROL_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

namespace console {

// At start, for keys from a terminal, before its settings are read. SIGCONT is unblocked if it
// was found blocked (a continue must reach its handler, or after `fg` the program would go on in
// the shell's line mode); on the controlling terminal a continue handler is put in place and the
// program waits to be brought to the foreground (wait_for_foreground()). False when it cannot
// get there: the continue handler is gone again, and the terminal is not the program's to set.
bool come_to_foreground_at_start();
// The continue handler of come_to_foreground_at_start() taken away again: the terminal's settings
// could not be read after all.
void drop_continue_handler();

// Handlers for every signal that ends the program and every stop a handler can catch, and the
// continue handler afresh; a signal found ignored stays ignored. From now on each of them gives
// the terminal back (and wipes the note) on its way.
void install_handlers();
// Every handler, and the blocking of SIGCONT, as found at start; the key mode given back for good
// (terminal_state.h's end_key_mode()) with the signals held off, so that none finds the terminal
// given back and the program's handler still in place, or the reverse.
void restore_signals();

// A program in the background of its controlling terminal stops, the way job-control programs
// do, until the shell brings it to the foreground. False when it cannot be stopped (SIGTTIN
// ignored or blocked, or an orphaned process group): it stays in the background.
bool wait_for_foreground();
// True once the program is in the foreground of standard input's terminal, waiting for it if it
// is not (wait_for_foreground()); false where it never can be, and a read of the terminal fails.
// Takes the key mode again there if a stop gave it back and no continue has taken it since.
bool reach_foreground();
// From long work, now and then: the key mode taken again, if the shell has brought the program
// back to the foreground with no continue since a stop gave it back. Costs next to nothing.
void look_at_the_foreground();

}  // namespace console

#endif
