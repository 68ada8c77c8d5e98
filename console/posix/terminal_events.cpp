// Events for the deciding room, from the POSIX wing (terminal_events.h): the facts each needs
// looked at first (whether the program is in the foreground, whether the key mode is still on),
// the step decided (terminal_machine.cpp keeps the rules), and the actions on the settings carried
// out in the machine's order. Only POSIX calls.
#include "terminal_events.h"

#include "foreground.h"
#include "key_mode.h"
#include "note_platform.h"
#include "terminal_state.h"

namespace console {

namespace {

terminal_facts looked_at() {
  terminal_facts facts;
  facts.in_foreground = input_in_foreground();
  facts.screen_in_foreground = screen_in_foreground();
  facts.key_mode_in_place = key_mode_in_place();
  return facts;
}

// The settings' actions of `s`. Callers hold SIGTTOU off (a handler by its mask, the end by
// blocking it), so that setting them from the background does not stop the program.
void carry_out_on_the_settings(const terminal_step& s) {
  if ((s.actions & action::restart_held_output) != 0) {
    restart_held_output();
  }
  if ((s.actions & action::keep_changes) != 0) {
    keep_changes_from_elsewhere();
  }
  if ((s.actions & action::adopt_settings) != 0) {
    adopt_settings_now();
  }
  if ((s.actions & action::give_settings_back) != 0) {
    give_settings_back();
  }
  if ((s.actions & action::take_key_mode) != 0 && !take_key_mode()) {
    step(terminal_event::take_refused, terminal_facts{});  // nothing to carry out
  }
}

void happened(terminal_event event, const terminal_facts& facts) {
  const terminal_step s = step(event, facts);
  carry_out_on_the_settings(s);
  carry_out_at_once(s, facts);
}

}  // namespace

void start_key_mode() {
  happened(terminal_event::start, looked_at());
}

void end_key_mode() {
  happened(terminal_event::end, looked_at());
}

void on_stop() {
  happened(terminal_event::stop_seen, looked_at());
}

void on_stop_dropped() {
  happened(terminal_event::stop_dropped, looked_at());
}

void on_continue() {
  happened(terminal_event::continued, looked_at());
}

void on_in_foreground() {
  happened(terminal_event::in_foreground, looked_at());
}

bool key_mode_awaits_foreground() {
  return current_belief().continued_away;
}

void on_ending_signal(bool key_read_here) {
  terminal_facts facts = looked_at();
  facts.key_read_here = key_read_here;
  happened(terminal_event::ending_signal, facts);
}

}  // namespace console
