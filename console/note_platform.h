// What a note (note.h) needs from each system: for note.cpp, and posix/note.cpp or
// windows/note.cpp, which supply it, only.
#ifndef BIGCALC_NOTE_PLATFORM_H
#define BIGCALC_NOTE_PLATFORM_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <cstddef>

namespace console {

// Notes go to standard error.
inline constexpr int note_descriptor = 2;

// True when the terminal would take a note at once, without making the program wait.
bool terminal_takes_now();
// One attempt to write without waiting, for signal handlers: async-signal-safe.
void write_note_at_once(const char* bytes, std::size_t size);
// Before each note is written: the column it starts at, which wipe_room() counts from.
void note_placed(std::size_t column);
// After each note written.
void on_note_shown();
// How many columns a wipe may cover now without passing the line's right edge: the terminal may
// have narrowed since the note was shown. Async-signal-safe.
std::size_t wipe_room();

}  // namespace console

#endif
