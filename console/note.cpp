// A note's bytes and its wipe (note.h), the same on every system: what is on the screen, kept
// where the signal handlers (or Windows' control handler) can wipe it too, and whether notes
// are over. What differs by system is note_platform.h's, in each wing's note.cpp.
#include "note.h"

#include <atomic>

#include "note_platform.h"
#include "output.h"

namespace console {

namespace {

// Read and changed by signal handlers (POSIX) and the console's control handler thread
// (Windows) as well as by the program itself.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "notes are wiped from signal handlers");
std::atomic<int> shown_columns{0};  // the note on the screen, with the cursor at its left end
std::atomic<bool> notes_over{false};

// Blanks, then back over them: the 2 × n bytes about the middle wipe a note n columns wide.
struct wipe_text {
  char bytes[2 * longest_note];
  constexpr wipe_text() : bytes() {
    for (std::size_t i = 0; i < longest_note; ++i) {
      bytes[i] = ' ';
      bytes[longest_note + i] = '\b';
    }
  }
};
constexpr wipe_text wipe;

// The bytes that wipe a note `columns` wide, as far as the line still reaches.
const char* wipe_for(int& columns) {
  const std::size_t room = wipe_room();
  if (static_cast<std::size_t>(columns) > room) {
    columns = static_cast<int>(room);
  }
  return wipe.bytes + longest_note - static_cast<std::size_t>(columns);
}

}  // namespace

bool notes_ended() {
  return notes_over.load();
}

void show_note(const char* text, std::size_t size, std::size_t column) {
  if (notes_over.load() || size > longest_note) {
    return;
  }
  const std::size_t old_size = static_cast<std::size_t>(shown_columns.load());
  const std::size_t covered = size > old_size ? size : old_size;
  // The new note, blanks over what is left of the old one, and back to where it started.
  char bytes[2 * longest_note];
  std::size_t used = 0;
  for (std::size_t i = 0; i < size; ++i) {
    bytes[used++] = text[i];
  }
  for (std::size_t i = size; i < covered; ++i) {
    bytes[used++] = ' ';
  }
  for (std::size_t i = 0; i < covered; ++i) {
    bytes[used++] = '\b';
  }
  if (!terminal_takes_now()) {
    return;
  }
  // A signal that comes while this is written wipes as much as either note covers.
  note_placed(column);
  shown_columns.store(static_cast<int>(covered));
  const bool written = write_all(note_descriptor, bytes, used) == 0;
  shown_columns.store(written ? static_cast<int>(size) : 0);
  if (written) {
    on_note_shown();
  }
  // A stop came meanwhile, and this note may have been written after it: it goes too.
  if (notes_over.load()) {
    wipe_note();
  }
}

void wipe_note() {
  // Still shown until the wipe is written: output held with Ctrl-S makes the write wait, and the
  // Ctrl-C or Ctrl-Z that ends the wait (it lets output go on) must find the note to wipe. A wipe
  // written twice over the same columns leaves them as once.
  int columns = shown_columns.load();
  if (columns > 0) {
    const char* const bytes = wipe_for(columns);
    write_all(note_descriptor, bytes, 2 * static_cast<std::size_t>(columns));
    shown_columns.store(0);
  }
}

bool wipe_note_on_signal() {
  const bool were_over = notes_over.exchange(true);
  int columns = shown_columns.exchange(0);
  if (columns > 0) {
    const char* const bytes = wipe_for(columns);
    write_note_at_once(bytes, 2 * static_cast<std::size_t>(columns));
  }
  return !were_over;
}

void drop_note_on_continue() {
  notes_over.store(true);
  shown_columns.store(0);
}

// A note being written when the signal came may land after the wipe: it stands at the cursor
// and is counted as shown, as if written after this. One wiped before it was written is wiped
// again later, blanks over blanks, which changes nothing.
void go_on_after_no_stop(bool notes_were_shown) {
  if (notes_were_shown) {
    notes_over.store(false);
  }
}

}  // namespace console
