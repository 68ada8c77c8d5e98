// What a note (note.h) needs from each system: for note.cpp, and posix/note.cpp or
// windows/note.cpp, which supply it, only.
#ifndef BIGCALC_NOTE_PLATFORM_H
#define BIGCALC_NOTE_PLATFORM_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <cstddef>

#include "note.h"

namespace console {

// Notes go to standard error.
inline constexpr int note_descriptor = 2;

// The most bytes clear_ahead() writes.
inline constexpr std::size_t longest_clear = 2 * longest_note;

// Writes to `bytes` what clears a note `columns` wide from the cursor on, leaving the cursor
// where it was, and returns how many bytes that is (none for none). Async-signal-safe.
std::size_t clear_ahead(char* bytes, std::size_t columns);
// True when the terminal would take a note at once, without making the program wait.
bool terminal_takes_now();
// One attempt to write without waiting, for signal handlers: async-signal-safe.
void write_note_at_once(const char* bytes, std::size_t size);
// After each note written.
void on_note_shown();

}  // namespace console

#endif
