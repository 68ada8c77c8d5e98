// The decisions (terminal_machine.h): what each event means for the key mode, and for the
// figure, as two halves of one step, since a stop, a continue and an ending mean something for
// both. Each rule of doc/terminal.md's stops and continues is kept once, here:
//   1. The settings to give back are those found at start. Changes made to the key mode from
//      elsewhere while the program runs (`stty -F`) are kept in them, for what the key mode
//      leaves alone, whenever the program finds them: at a stop, at the end, and at a continue
//      with no stop seen. What the key mode sets is the program's while it runs, and goes back
//      as it was found. (give_back(), continue_in_the_foreground())
//   2. After a stop the program saw, the terminal was the user's: the settings found at the
//      continue are the ones to give back, whole. (continue_in_the_foreground())
//   3. A continue with no stop seen (SIGSTOP, which no handler sees, or a lone `kill -CONT`)
//      finds the cursor where the program left it: the figure goes on. After a stop it saw
//      while a figure stood on the screen, the shell has written below it: the figure, wiped by
//      the stop already, shows no more in this run. One not yet shown goes on after the stop.
//      (figure_step())
//   4. A stop the system dropped (an orphaned process group) changed nothing: the key mode and
//      the figure are as they were before it. (key_mode_step(), figure_step())
// A continue that comes in the background means what it means once the program is in the
// foreground: at the continue that follows a stop there, or, where the shell brings a job that
// runs already to the foreground with no continue (bash's `fg` after `bg`), at its next look. A
// stop in the background that finds the settings are not the key mode gives nothing back: they
// are the foreground job's, or the key mode changed from elsewhere, and either way the key mode
// stays, for rule 1, what the program believes is on.
//
// Output held with Ctrl-S is no belief: the figure is written only when the terminal takes it at
// once, looked at each time. A resize is no event either: each figure asked for measures the
// room again, and its wipe reaches whatever a re-wrapping terminal has moved below the cursor.
#include "terminal_machine.h"

namespace console {

namespace {

using event = terminal_event;

// Rule 1 at a stop or the end. In the background the terminal is the foreground job's, and so
// are its settings, unless the shell has it back and they are still the key mode: a shell that
// leaves the terminal alone when a job stops (dash, after a SIGSTOP the program could not catch)
// has them from us. Another job in the foreground has its settings from itself, the same key
// mode too where it is another copy of this program.
void give_back(terminal_step& s, const terminal_facts& f) {
  if (s.next.key_mode != key_mode_state::in_place) {
    return;
  }
  if (f.in_foreground) {
    s.actions |= action::keep_changes;  // no one but the user has had the terminal
  }
  if (f.in_foreground || (f.key_mode_in_place && f.leader_in_foreground)) {
    s.actions |= action::give_settings_back;
    s.next.key_mode = key_mode_state::given_back;
  }
}

void take(terminal_step& s) {
  s.actions |= action::take_key_mode;
  s.next.key_mode = key_mode_state::in_place;
}

// What a continue means for the key mode, once the program is in the foreground.
void continue_in_the_foreground(terminal_step& s, const terminal_facts& f) {
  switch (s.next.key_mode) {
    case key_mode_state::given_back:  // rule 2
      s.actions |= action::adopt_settings;
      take(s);
      break;
    case key_mode_state::in_place:  // rule 1: no stop seen, but the settings may have changed
      if (!f.key_mode_in_place) {
        s.actions |= action::keep_changes;
        take(s);
      }
      break;
    case key_mode_state::not_wanted:
      break;
  }
}

void key_mode_step(terminal_step& s, event e, const terminal_facts& f) {
  switch (e) {
    case event::start:
      take(s);
      break;
    case event::end:
      give_back(s, f);
      s.next.key_mode = key_mode_state::not_wanted;
      break;
    case event::stop_seen:
      give_back(s, f);
      break;
    case event::stop_dropped:
      // Rule 4. In the background (an orphaned group's read) the terminal is not ours to set.
      if (s.next.key_mode == key_mode_state::given_back && f.in_foreground) {
        s.actions |= action::adopt_settings;  // the ones just given back
        take(s);
      }
      break;
    case event::continued:
      // Continued in the background, the program takes the terminal once it is in the
      // foreground: at the continue that follows the stop its next read makes there, or at its
      // next look, where the shell brings a running job to the foreground with no continue.
      s.next.continued_away = !f.in_foreground;
      if (f.in_foreground) {
        continue_in_the_foreground(s, f);
      }
      break;
    case event::in_foreground:
      if (s.next.continued_away && f.in_foreground) {
        s.next.continued_away = false;
        continue_in_the_foreground(s, f);
      }
      break;
    case event::ending_signal:
      if (f.key_read_here) {
        s.actions |= action::restart_held_output;
      }
      give_back(s, f);
      s.next.key_mode = key_mode_state::not_wanted;
      break;
    case event::take_refused:
      if (s.next.key_mode == key_mode_state::in_place) {
        s.next.key_mode = key_mode_state::given_back;
      }
      break;
    default:  // the figure's
      break;
  }
}

// A wipe from a handler: the figure is gone from the record at once, whether or not the terminal
// takes the bytes.
void wipe_from_a_handler(terminal_step& s) {
  if (s.next.shown > 0) {
    s.actions |= action::wipe_at_once;
    s.columns = s.next.shown;
    s.next.shown = 0;
  }
}

// A wipe from the program: still shown until the wipe is written (figure_wiped), since output
// held with Ctrl-S makes the write wait, and the Ctrl-C or Ctrl-Z that ends the wait (it lets
// output go on) must find the figure to wipe. A wipe written twice over the same columns leaves
// them as once.
void wipe_from_the_program(terminal_step& s) {
  if (s.next.shown > 0) {
    s.actions |= action::wipe_figure;
    s.columns = s.next.shown;
  }
}

void figure_asked(terminal_step& s, const terminal_facts& f) {
  // From the background the figure's bytes, a wipe's too, would land on the shell's line: it
  // waits for the foreground, where it goes on at the cursor.
  if (s.next.figure != figure_state::live || !f.in_foreground) {
    return;
  }
  if (f.room < f.widest || f.size > f.room || f.size > longest_figure) {
    wipe_from_the_program(s);  // the terminal has narrowed
    return;
  }
  if ((s.next.shown > 0 && f.same_text) || !f.takes_now || f.size == 0) {
    return;  // already on the screen; or output is held, and this figure is missed
  }
  // A signal that comes while this is written wipes as much as either figure covers.
  s.actions |= action::write_figure;
  s.columns = s.next.shown;
  s.next.shown = f.size > s.next.shown ? f.size : s.next.shown;
}

void figure_written(terminal_step& s, const terminal_facts& f) {
  if (s.next.figure == figure_state::unarmed) {
    return;
  }
  s.next.shown = f.size;
  // Stopped or ending meanwhile, and this figure may have landed after the handler's wipe: it
  // goes too. (A figure written when the stop came is counted as shown, as if written after.)
  if (s.next.figure != figure_state::live) {
    wipe_from_the_program(s);
  }
}

void figure_step(terminal_step& s, event e, const terminal_facts& f) {
  figure_state& figure = s.next.figure;
  switch (e) {
    case event::armed:
      if (figure == figure_state::unarmed) {
        figure = figure_state::live;
      }
      break;
    case event::figure_asked:
      figure_asked(s, f);
      break;
    case event::figure_written:
      figure_written(s, f);
      break;
    case event::figure_wiped:
      s.next.shown = 0;
      break;
    case event::product_ended:
      // In the background, the shell has written below the figure since: no wipe at the cursor
      // reaches it, and one would clear the shell's line.
      if (f.in_foreground) {
        wipe_from_the_program(s);
      } else {
        s.next.shown = 0;
      }
      break;
    case event::stop_seen:  // rule 3 decides at the continue
      if (figure == figure_state::live) {
        figure = s.next.shown > 0 ? figure_state::held : figure_state::paused;
        wipe_from_a_handler(s);
      }
      break;
    case event::stop_dropped:  // rule 4
      if (figure == figure_state::held || figure == figure_state::paused) {
        figure = figure_state::live;
      }
      break;
    case event::continued:  // rule 3
      if (figure == figure_state::held) {
        figure = figure_state::forgotten;
        s.next.shown = 0;
      } else if (figure == figure_state::paused) {
        figure = figure_state::live;
      }
      break;
    case event::ending_signal:
    case event::end:
      figure = figure_state::over;
      wipe_from_a_handler(s);
      break;
    default:  // the key mode's alone
      break;
  }
}

}  // namespace

terminal_step decide(const terminal_belief& belief, terminal_event e, const terminal_facts& f) {
  terminal_step s;
  s.next = belief;
  key_mode_step(s, e, f);
  figure_step(s, e, f);
  return s;
}

}  // namespace console
