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
// are its settings, unless they are still this copy's key mode: a shell that leaves the terminal
// alone when a job stops (dash, after a SIGSTOP the program could not catch), or a job that
// never set any, has them from us, whoever leads the session (a shell nested in another, under
// `su` or `script`, does not). Another job's settings are its own, another copy's key mode too.
void give_back(terminal_step& s, const terminal_facts& f) {
  if (s.next.key_mode != key_mode_state::in_place) {
    return;
  }
  if (f.in_foreground) {
    s.actions |= action::keep_changes;  // no one but the user has had the terminal
  }
  if (f.in_foreground || f.key_mode_in_place) {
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

// The columns a wipe at the cursor must reach: the figure that stands, and what a terminal that
// clips may keep of one wiped for a narrowing.
std::uint8_t to_wipe(const terminal_belief& b) {
  return b.shown > b.kept ? b.shown : b.kept;
}

// From the background the shell has written below the figure, and its bytes would land on the
// shell's line: what stood is no longer the program's to wipe.
void forget_the_screen(terminal_step& s) {
  s.next.shown = 0;
  s.next.kept = 0;
  s.next.kept_at_room = 0;
}

// A wipe from a handler, in the foreground: the rest of a write cut short, then as much as stood
// (nothing, where nothing did), written only if the terminal takes it at once. The figure is gone
// from the record either way.
void wipe_from_a_handler(terminal_step& s, const terminal_facts& f) {
  if (f.screen_in_foreground) {
    s.actions |= action::wipe_at_once;
    s.columns = to_wipe(s.next);
  }
  forget_the_screen(s);
}

// The wipe before the product: still shown until the wipe is written (figure_wiped), since
// output held with Ctrl-S makes the write wait as the product's own would, and the Ctrl-C or
// Ctrl-Z that ends the wait (it lets output go on) must find the figure to wipe. A wipe written
// twice over the same columns leaves them as once. Past the right edge of a terminal still
// narrowed nothing reaches.
void wipe_before_the_product(terminal_step& s) {
  if (to_wipe(s.next) > 0) {
    s.actions |= action::wipe_figure;
    s.columns = to_wipe(s.next);
    s.next.kept = 0;
    s.next.kept_at_room = 0;
  }
}

// The figure no longer fits: wiped, never waiting (still shown until figure_wiped, and so owed
// to the next look while the terminal does not take it). What a terminal that clips may keep
// past its edge is wiped again as it widens, until the room reaches all of it.
void wipe_for_the_room(terminal_step& s, const terminal_facts& f) {
  const bool widened = s.next.kept > 0 && f.room > s.next.kept_at_room;
  if (s.next.shown == 0 && !widened) {
    return;
  }
  const std::uint8_t columns = to_wipe(s.next);
  s.actions |= action::wipe_now;
  s.columns = columns;
  const bool all_in_reach = columns <= f.room + 1;  // the cursor's column and the room after it
  s.next.kept = all_in_reach ? 0 : columns;
  s.next.kept_at_room = all_in_reach ? 0 : f.room;
}

void figure_asked(terminal_step& s, const terminal_facts& f) {
  if (s.next.figure != figure_state::live) {
    return;
  }
  // It waits for the foreground, where it goes on at the cursor.
  if (!f.screen_in_foreground) {
    forget_the_screen(s);
    return;
  }
  if (!f.takes_now) {
    return;  // output is held: this figure is missed, and a wipe stays owed
  }
  if (f.room < f.widest || f.size > f.room || f.size > longest_figure) {
    wipe_for_the_room(s, f);  // the terminal has narrowed
    return;
  }
  if ((s.next.shown > 0 && s.next.kept == 0 && f.same_text) || f.size == 0) {
    return;  // already on the screen
  }
  // A signal that comes while this is written wipes as much as either figure covers; its clear
  // reaches what a clipping terminal kept, now the room is back.
  s.actions |= action::write_figure;
  s.columns = to_wipe(s.next);
  s.next.shown = f.size > s.columns ? f.size : s.columns;
  s.next.kept = 0;
  s.next.kept_at_room = 0;
}

void figure_written(terminal_step& s, const terminal_facts& f) {
  if (s.next.figure == figure_state::unarmed) {
    return;
  }
  if (!f.screen_in_foreground) {
    forget_the_screen(s);  // found in the background at the write: nothing written
    return;
  }
  // None of it taken: what stood stands, within the most either covers, as recorded.
  if (f.size > 0) {
    s.next.shown = f.size;
  }
  // Stopped or ending meanwhile, and this figure may have landed after the handler's wipe: it
  // goes too. (A figure written when the stop came is counted as shown, as if written after.)
  if (s.next.figure != figure_state::live) {
    wipe_before_the_product(s);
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
      if (f.screen_in_foreground) {
        s.next.shown = 0;
      } else {
        forget_the_screen(s);
      }
      break;
    case event::product_ended:
      if (f.screen_in_foreground) {
        wipe_before_the_product(s);
      } else {
        forget_the_screen(s);
      }
      break;
    case event::stop_seen:  // rule 3 decides at the continue
      if (figure == figure_state::live) {
        figure = s.next.shown > 0 ? figure_state::held : figure_state::paused;
        wipe_from_a_handler(s, f);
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
        forget_the_screen(s);
      } else if (figure == figure_state::paused) {
        figure = figure_state::live;
      }
      break;
    case event::ending_signal:
    case event::end:
      figure = figure_state::over;
      wipe_from_a_handler(s, f);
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
