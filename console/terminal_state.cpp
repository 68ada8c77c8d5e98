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
#include <cstring>

#include "note_platform.h"
#include "output.h"

namespace console {

namespace {

static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "stepped from signal handlers");

// The record's word: the key mode in bits 0 and 1, the continue in the background in bit 2, the
// figure's state in bits 3 to 5, then a byte each for the columns shown, kept, and the room at
// the wipe that kept them.
constexpr unsigned key_mode_bits = 2;
constexpr unsigned figure_bits = 3;
static_assert(key_mode_state_count <= 1 << key_mode_bits, "every key mode state fits");
static_assert(figure_state_count <= 1 << figure_bits, "every figure state fits");
static_assert(sizeof(terminal_belief::shown) == 1 && sizeof(terminal_belief::kept) == 1 &&
                  sizeof(terminal_belief::kept_at_room) == 1,
              "the columns a byte each");

constexpr std::uint32_t pack(const terminal_belief& b) {
  return static_cast<std::uint32_t>(b.key_mode) | (b.continued_away ? 1u : 0u) << 2 |
         static_cast<std::uint32_t>(b.figure) << 3 | static_cast<std::uint32_t>(b.shown) << 8 |
         static_cast<std::uint32_t>(b.kept) << 16 |
         static_cast<std::uint32_t>(b.kept_at_room) << 24;
}

constexpr terminal_belief unpack(std::uint32_t word) {
  terminal_belief b;
  b.key_mode = static_cast<key_mode_state>(word & 3u);
  b.continued_away = (word >> 2 & 1u) != 0;
  b.figure = static_cast<figure_state>(word >> 3 & 7u);
  b.shown = static_cast<std::uint8_t>(word >> 8 & 0xFFu);
  b.kept = static_cast<std::uint8_t>(word >> 16 & 0xFFu);
  b.kept_at_room = static_cast<std::uint8_t>(word >> 24 & 0xFFu);
  return b;
}

// The last state of each, and every byte at its most, come back from the word as they went in.
constexpr terminal_belief fullest_belief() {
  terminal_belief b;
  b.key_mode = static_cast<key_mode_state>(key_mode_state_count - 1);
  b.continued_away = true;
  b.figure = static_cast<figure_state>(figure_state_count - 1);
  b.shown = b.kept = b.kept_at_room = UINT8_MAX;
  return b;
}
static_assert(unpack(pack(fullest_belief())) == fullest_belief(), "every state fits the word");

struct screen_record {
  std::atomic<std::uint32_t> belief{pack(terminal_belief{})};
  // The program's own thread's alone: where the figures stand, and the last one written.
  std::size_t column = 0;
  char text[longest_figure] = {};
  std::size_t text_size = 0;
  // The rest of a write of the program's that the terminal cut short (a reader that stalled, its
  // buffer all but full): it goes before any other byte on the screen, or the cursor would not
  // be where the figures stand. Changed only with the handlers held off, or by a handler.
  char owed[2 * longest_figure + 2 * longest_clear] = {};
  std::size_t owed_size = 0;
};
screen_record record;

// How the program's own write went: checked for the foreground with the handlers held off, so
// that no stop comes between the look and the write.
enum class sent { whole, cut_short, none, away };

sent send_now(const char* bytes, std::size_t size) {
  if (!screen_in_foreground()) {
    record.owed_size = 0;
    return sent::away;
  }
  const std::size_t taken = write_note_now(bytes, size);
  if (taken == 0) {
    return sent::none;
  }
  record.owed_size = size - taken;
  std::memmove(record.owed, bytes + taken, record.owed_size);
  return record.owed_size == 0 ? sent::whole : sent::cut_short;
}

// The new figure, what is left of the one before (`columns` wide) cleared, and back to where it
// started, in one write.
sent write_over(const char* text, std::size_t size, std::size_t columns) {
  char bytes[sizeof record.owed];
  std::size_t used = 0;
  for (std::size_t i = 0; i < size; ++i) {
    bytes[used++] = text[i];
  }
  used += clear_ahead(bytes + used, columns > size ? columns - size : 0);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[used++] = '\b';
  }
  return send_now(bytes, used);
}

void report_wiped(sent how) {
  terminal_facts outcome;
  outcome.screen_in_foreground = how != sent::away;
  step(terminal_event::figure_wiped, outcome);  // nothing to carry out
}

sent send_owed() {
  if (record.owed_size == 0) {
    return sent::whole;
  }
  char rest[sizeof record.owed];
  const std::size_t size = record.owed_size;
  std::memcpy(rest, record.owed, size);
  return send_now(rest, size);
}

// The wipe before the product waits as the product's own write would, but with the handlers let
// in while it waits: Ctrl-C, or a signal from elsewhere, ends the wait as it ends the program. A
// handler that comes meanwhile writes what is owed itself.
void wipe_waiting(std::size_t columns) {
  const std::size_t before = record.owed_size;
  record.owed_size += clear_ahead(record.owed + before, columns);
  sent how = send_owed();
  while (how == sent::none || how == sent::cut_short) {
    release_handlers();
    wait_until_the_terminal_takes();
    hold_handlers();
    how = send_owed();
  }
  report_wiped(how);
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

bool send_owed_now() {
  const sent how = send_owed();
  return how == sent::whole || how == sent::away;
}

void carry_out_on_the_screen(const terminal_step& s, const terminal_facts& facts,
                             const char* text) {
  if ((s.actions & action::wipe_now) != 0) {
    char bytes[longest_clear];
    const sent how = send_now(bytes, clear_ahead(bytes, s.columns));
    if (how != sent::none) {  // else still owed, as the record has it
      report_wiped(how);
    }
  }
  if ((s.actions & action::wipe_figure) != 0) {
    wipe_waiting(s.columns);
  }
  if ((s.actions & action::write_figure) != 0) {
    const sent how = write_over(text, facts.size, s.columns);
    terminal_facts outcome;
    outcome.screen_in_foreground = how != sent::away;
    outcome.size = how == sent::whole || how == sent::cut_short ? facts.size : 0;
    if (outcome.size > 0) {
      for (std::size_t i = 0; i < facts.size; ++i) {
        record.text[i] = text[i];
      }
      record.text_size = facts.size;
      on_note_shown();
    }
    carry_out_on_the_screen(step(terminal_event::figure_written, outcome), outcome);
  }
}

void carry_out_at_once(const terminal_step& s, const terminal_facts& facts) {
  if (!facts.screen_in_foreground) {
    record.owed_size = 0;  // the shell's screen now: forgotten, as the record forgets the figure
    return;
  }
  if ((s.actions & action::wipe_at_once) == 0) {
    return;
  }
  char bytes[sizeof record.owed + longest_clear];
  std::size_t used = record.owed_size;
  std::memcpy(bytes, record.owed, used);
  used += clear_ahead(bytes + used, s.columns);
  if (used > 0) {
    write_note_at_once(bytes, used);
  }
  record.owed_size = 0;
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
