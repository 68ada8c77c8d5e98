// The note's face (note.h), the same on every system: each call made the figure's event, with
// the facts measured for it, for the deciding room (terminal_state.h), which decides and writes.
// What differs by system is note_platform.h's, in each wing's note.cpp.
#include "note.h"

#include <cstdint>

#include "note_platform.h"
#include "terminal_state.h"

namespace console {

namespace {

std::uint8_t capped(std::size_t columns) {
  return columns > UINT8_MAX ? UINT8_MAX : static_cast<std::uint8_t>(columns);
}

}  // namespace

void place_note(std::size_t column) {
  set_figure_column(column);
}

void show_note(const char* text, std::size_t size, std::size_t widest) {
  hold_handlers();
  terminal_facts facts;
  facts.size = capped(size);
  facts.room = capped(screen_room(figure_column()));
  facts.widest = capped(widest);
  facts.same_text = same_as_written(text, size);
  facts.screen_in_foreground = screen_in_foreground();
  facts.takes_now = send_owed_now() && terminal_takes_now();
  carry_out_on_the_screen(step(terminal_event::figure_asked, facts), facts, text);
  release_handlers();
}

void wipe_note() {
  hold_handlers();
  terminal_facts facts;
  facts.screen_in_foreground = screen_in_foreground();
  carry_out_on_the_screen(step(terminal_event::product_ended, facts), facts);
  release_handlers();
}

void allow_notes() {
  prepare_for_notes();
  step(terminal_event::armed, terminal_facts{});  // nothing to carry out
}

}  // namespace console
