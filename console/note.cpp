// A note's bytes and its wipe (note.h), the same on every system: what is on the screen, kept
// where the signal handlers (or Windows' control handler) can wipe it too, and whether notes
// are paused. What differs by system is note_platform.h's, in each wing's note.cpp.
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
std::atomic<bool> paused{false};

}  // namespace

bool notes_ended() {
  return paused.load();
}

bool note_shown() {
  return shown_columns.load() > 0;
}

void show_note(const char* text, std::size_t size) {
  if (paused.load() || size > longest_note) {
    return;
  }
  const std::size_t old_size = static_cast<std::size_t>(shown_columns.load());
  // The new note, what is left of the old one cleared, and back to where it started.
  char bytes[2 * longest_note + longest_clear];
  std::size_t used = 0;
  for (std::size_t i = 0; i < size; ++i) {
    bytes[used++] = text[i];
  }
  used += clear_ahead(bytes + used, old_size > size ? old_size - size : 0);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[used++] = '\b';
  }
  if (!terminal_takes_now()) {
    return;
  }
  // A signal that comes while this is written wipes as much as either note covers.
  shown_columns.store(static_cast<int>(size > old_size ? size : old_size));
  const bool written = write_all(note_descriptor, bytes, used) == 0;
  shown_columns.store(written ? static_cast<int>(size) : 0);
  if (written) {
    on_note_shown();
  }
  // Paused meanwhile (a stop came), and this note may have been written after the pause's wipe:
  // it goes too.
  if (paused.load()) {
    wipe_note();
  }
}

void wipe_note() {
  // Still shown until the wipe is written: output held with Ctrl-S makes the write wait, and the
  // Ctrl-C or Ctrl-Z that ends the wait (it lets output go on) must find the note to wipe. A wipe
  // written twice over the same columns leaves them as once.
  const int columns = shown_columns.load();
  if (columns > 0) {
    char bytes[longest_clear];
    write_all(note_descriptor, bytes, clear_ahead(bytes, static_cast<std::size_t>(columns)));
    shown_columns.store(0);
  }
}

void wipe_note_on_signal() {
  paused.store(true);
  const int columns = shown_columns.exchange(0);
  if (columns > 0) {
    char bytes[longest_clear];
    write_note_at_once(bytes, clear_ahead(bytes, static_cast<std::size_t>(columns)));
  }
}

// A note being written when the pause came may land after its wipe: it stands at the cursor and
// is counted as shown, as if written after this. One wiped before it was written is wiped again
// later, which changes nothing.
void resume_notes() {
  paused.store(false);
}

void forget_note() {
  paused.store(true);
  shown_columns.store(0);
}

}  // namespace console
