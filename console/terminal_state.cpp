// The one record of what the program believes about its terminal and its screen
// (terminal_state.h), stepped by the pure machine, and the figure's actions carried out.
//
// The signal handlers call the machine themselves rather than record events for later: a stop
// must give the terminal back before the program stops, and an ending signal before it ends, so
// no later, safer place exists to decide in. So the machine is plain data and arithmetic, and the
// record one word swapped whole, lock-free (a handler may not wait for a lock the code it
// interrupted holds): a step that a handler (or, on Windows, the console's control handler
// thread) overtakes decides again from what it left.
#include "terminal_state.h"

#include <atomic>
#include <cstdint>

#include "note_platform.h"
#include "output.h"

namespace console {

namespace {

static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "stepped from signal handlers");

constexpr std::uint32_t pack(const terminal_belief& b) {
  return static_cast<std::uint32_t>(b.key_mode) | (b.continued_away ? 1u : 0u) << 2 |
         static_cast<std::uint32_t>(b.figure) << 3 | static_cast<std::uint32_t>(b.shown) << 8;
}

terminal_belief unpack(std::uint32_t word) {
  terminal_belief b;
  b.key_mode = static_cast<key_mode_state>(word & 3u);
  b.continued_away = (word >> 2 & 1u) != 0;
  b.figure = static_cast<figure_state>(word >> 3 & 7u);
  b.shown = static_cast<std::uint8_t>(word >> 8 & 0xFFu);
  return b;
}

struct screen_record {
  std::atomic<std::uint32_t> belief{pack(terminal_belief{})};
  // The program's own thread's alone: where the figures stand, and the last one written.
  std::size_t column = 0;
  char text[longest_figure] = {};
  std::size_t text_size = 0;
};
screen_record record;

// The new figure, what is left of the one before (`columns` wide) cleared, and back to where it
// started, in one write. True once written whole.
bool write_over(const char* text, std::size_t size, std::size_t columns) {
  char bytes[2 * longest_figure + longest_clear];
  std::size_t used = 0;
  for (std::size_t i = 0; i < size; ++i) {
    bytes[used++] = text[i];
  }
  used += clear_ahead(bytes + used, columns > size ? columns - size : 0);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[used++] = '\b';
  }
  return write_all(note_descriptor, bytes, used) == 0;
}

}  // namespace

terminal_belief current_belief() {
  return unpack(record.belief.load());
}

terminal_step step(terminal_event event, const terminal_facts& facts) {
  std::uint32_t seen = record.belief.load();
  terminal_step s;
  do {
    s = decide(unpack(seen), event, facts);
  } while (!record.belief.compare_exchange_weak(seen, pack(s.next)));
  return s;
}

void carry_out_on_the_screen(const terminal_step& s, const terminal_facts& facts,
                             const char* text) {
  char bytes[longest_clear];
  if ((s.actions & action::wipe_at_once) != 0) {
    write_note_at_once(bytes, clear_ahead(bytes, s.columns));
  }
  if ((s.actions & action::wipe_figure) != 0) {
    write_all(note_descriptor, bytes, clear_ahead(bytes, s.columns));
    const terminal_facts none;
    carry_out_on_the_screen(step(terminal_event::figure_wiped, none), none);
  }
  if ((s.actions & action::write_figure) != 0) {
    const bool written = write_over(text, facts.size, s.columns);
    terminal_facts outcome;
    outcome.size = written ? facts.size : 0;
    if (written) {
      for (std::size_t i = 0; i < facts.size; ++i) {
        record.text[i] = text[i];
      }
      record.text_size = facts.size;
      on_note_shown();
    }
    carry_out_on_the_screen(step(terminal_event::figure_written, outcome), outcome);
  }
}

void set_figure_column(std::size_t column) {
  record.column = column;
}

std::size_t figure_column() {
  return record.column;
}

bool same_as_written(const char* text, std::size_t size) {
  if (size != record.text_size) {
    return false;
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] != record.text[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace console
