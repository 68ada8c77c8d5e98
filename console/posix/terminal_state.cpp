// The program's belief about its terminal (terminal_state.h), as two named states, and what each
// event does to them. Nothing else decides what a stop or a continue meant: key_mode.cpp and the
// note do what they are told here.
//
// The rules, each kept once, here:
//   1. The settings to give back are those found at start. Changes made to the key mode from
//      elsewhere while the program runs (`stty -F`) are kept in them, for what the key mode
//      leaves alone, whenever the program finds them: at a stop, at the end, and at a continue
//      with no stop seen. What the key mode sets is the program's while it runs, and goes back
//      as it was found.
//   2. After a stop the program saw, the terminal was the user's: the settings found at the
//      continue are the ones to give back, whole.
//   3. A continue with no stop seen (SIGSTOP, which no handler sees, or a lone `kill -CONT`)
//      finds the cursor where the program left it: the figure goes on. After a stop it saw
//      while a figure stood on the screen, the shell has written below it: the figure, wiped by
//      the stop already, shows no more in this run. One not yet shown goes on after the stop.
//   4. A stop the system dropped (an orphaned process group) changed nothing: the key mode and
//      the figure are as they were before it.
// A continue that comes in the background means what it means once the program is in the
// foreground: at the continue that follows a stop there, or, where the shell brings a job that
// runs already to the foreground with no continue (bash's `fg` after `bg`), at its next look
// (on_in_foreground()). A stop in the background that finds the settings are not the key
// mode gives nothing back: they are the foreground job's, or the key mode changed from
// elsewhere, and either way the key mode stays, for rule 1, what the program believes is on.
// Output held with Ctrl-S is no belief: the note looks whether the terminal takes a byte each
// time it writes. A resize is no event either: the figure's next look measures the room again,
// and its wipe reaches whatever a re-wrapping terminal has moved below the cursor. Only POSIX
// calls.
#include "terminal_state.h"

#include <csignal>

#include "foreground.h"
#include "key_mode.h"
#include "note.h"

namespace console {

namespace {

enum key_mode_state : std::sig_atomic_t {
  not_wanted,  // before the start, and after the end
  in_place,    // the program's key mode is on the terminal
  given_back,  // wanted, but the settings to give back are on: a stop, or a take that failed
};

enum figure_state : std::sig_atomic_t {
  live,       // a note may show, and one shown stands at the cursor
  paused,     // none was showing at a stop: notes wait for the continue
  held,       // wiped for a stop that may yet be dropped
  forgotten,  // the shell has written below a figure: none for the rest of the run
  over,       // the program is ending
};

volatile std::sig_atomic_t key_mode = not_wanted;
volatile std::sig_atomic_t figure = live;
// A continue came while the program was in the background: what it means for the key mode waits
// until the program is in the foreground.
volatile std::sig_atomic_t continued_away = 0;

// In the background the terminal is the foreground job's, and so are its settings, unless they
// are still the key mode: a shell that leaves the terminal alone when a job stops (dash, after a
// SIGSTOP the program could not catch) has them from us. Callers hold SIGTTOU off (a handler by
// its mask, the end by blocking it), so that setting them from the background does not stop the
// program.
void give_key_mode_back() {
  if (key_mode != in_place) {
    return;
  }
  const bool in_foreground = input_in_foreground();
  if (in_foreground) {
    keep_changes_to_key_mode();  // rule 1: no one but the user has had the terminal
  }
  if (in_foreground || key_mode_in_place()) {
    give_settings_back();
    key_mode = given_back;
  }
}

void take_key_mode_again() {
  if (take_key_mode()) {
    key_mode = in_place;
  }
}

}  // namespace

void start_key_mode() {
  key_mode = given_back;
  take_key_mode_again();
}

void end_key_mode() {
  give_key_mode_back();
  key_mode = not_wanted;
}

void on_stop() {
  give_key_mode_back();
  if (figure == live) {
    figure = note_shown() ? held : paused;
    wipe_note_on_signal();
  }
}

void on_stop_dropped() {
  // Rule 4. In the background (an orphaned group's read) the terminal is not ours to set.
  if (key_mode == given_back && input_in_foreground()) {
    adopt_settings_now();  // the ones just given back
    take_key_mode_again();
  }
  if (figure == held || figure == paused) {
    resume_notes();
    figure = live;
  }
}

// What a continue means for the key mode, once the program is in the foreground.
void continue_in_the_foreground() {
  switch (key_mode) {
    case given_back:  // rule 2
      adopt_settings_now();
      take_key_mode_again();
      break;
    case in_place:  // rule 1: no stop seen, but the settings may have changed
      if (!key_mode_in_place()) {
        keep_changes_to_key_mode();
        take_key_mode_again();
      }
      break;
    default:
      break;
  }
}

void on_continue() {
  // Continued in the background, the program takes the terminal once it is in the foreground:
  // at the continue that follows the stop its next read makes there, or at its next look, where
  // the shell brings a running job to the foreground with no continue (bash's `fg` after `bg`).
  continued_away = input_in_foreground() ? 0 : 1;
  if (continued_away == 0) {
    continue_in_the_foreground();
  }
  if (figure == held) {  // rule 3
    forget_note();
    figure = forgotten;
  } else if (figure == paused) {
    resume_notes();
    figure = live;
  }
}

void on_in_foreground() {
  if (continued_away != 0 && input_in_foreground()) {
    continued_away = 0;
    continue_in_the_foreground();
  }
}

bool key_mode_awaits_foreground() {
  return continued_away != 0;
}

void on_ending_signal(bool key_read_here) {
  if (key_read_here) {
    restart_held_output();
  }
  give_key_mode_back();
  key_mode = not_wanted;
  wipe_note_on_signal();
  figure = over;
}

}  // namespace console
