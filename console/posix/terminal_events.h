// The POSIX wing's side of the deciding room (terminal_state.h): each stop, continue and ending
// from job_control.cpp's handlers, and the session's start and end, made an event with the facts
// the machine needs, decided there, and its actions on the terminal's settings carried out
// (key_mode.h). Nothing here decides. POSIX systems only.
#ifndef BIGCALC_TERMINAL_EVENTS_H
#define BIGCALC_TERMINAL_EVENTS_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

namespace console {

// The program takes its key mode, once the handlers are in place (job_control.h), and wants it
// from now on, stopped or not, until end_key_mode().
void start_key_mode();
// The settings given back for good, with every handled signal blocked.
void end_key_mode();

// Async-signal-safe, from the handlers, which run one at a time.
//
// A stop the program saw (SIGTSTP, SIGTTIN, SIGTTOU), before it happens.
void on_stop();
// That stop never happened: the system drops the stops of an orphaned process group.
void on_stop_dropped();
// SIGCONT: after a stop the program saw, or with none seen (after SIGSTOP, or a lone `kill
// -CONT`).
void on_continue();
// The program is about to wait for the terminal, or looks at it in long work: brought to the
// foreground with no continue (bash's `fg` of a job `bg` has continued already)? Async-signal-
// safe, and only with the handled signals blocked (job_control.h).
void on_in_foreground();
// Cheap, and async-signal-safe: on_in_foreground() may have something to do (a continue came in
// the background).
bool key_mode_awaits_foreground();

// A signal about to end the program; `key_read_here` when the program read its key itself and
// sent it (signal_keys.h), so that the terminal has not let held output go on as it does for
// its own signal keys.
void on_ending_signal(bool key_read_here);

}  // namespace console

#endif
