// What each system supplies for the figure on the screen: its measure of the room, and the bytes
// and writes that show and wipe it. For terminal_state.cpp and note.cpp, which use it, and
// posix/note.cpp or windows/note.cpp, which supply it, only. It depends on nothing above it: the
// note's face (note.h) and the deciding room (terminal_state.h) stand on it.
#ifndef BIGCALC_NOTE_PLATFORM_H
#define BIGCALC_NOTE_PLATFORM_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <cstddef>

#include "terminal_machine.h"

namespace console {

// Notes go to standard error.
inline constexpr int note_descriptor = 2;

// The most bytes clear_ahead() writes.
inline constexpr std::size_t longest_clear = 2 * longest_figure;

// True when the program is in the foreground of standard error's terminal, or that terminal has
// no foreground for it to be in: from the background a note's bytes would land on the shell's
// line. Async-signal-safe.
bool screen_in_foreground();
// How many columns the screen has for a note with the cursor `column` columns from the left edge
// of the line (on Windows the console's own cursor position counts instead): 0 where none can be
// shown and wiped again safely, since standard error is not a terminal, standard output is not
// that same terminal (so the cursor's line is not output's), or the width is unknown. The last
// column is never counted, so that a note never makes the line wrap. Whether a note may show at all
// is the deciding room's.
std::size_t screen_room(std::size_t column);
// Writes to `bytes` what clears a note `columns` wide from the cursor on, leaving the cursor
// where it was, and returns how many bytes that is (none for none). Async-signal-safe.
std::size_t clear_ahead(char* bytes, std::size_t columns);
// True when the terminal would take a note at once, without making the program wait.
bool terminal_takes_now();
// Writes what the terminal takes of `bytes` at once, never waiting, and returns how many bytes
// it took: all of them where the write failed for good, since no wait would mend that.
// Async-signal-safe.
std::size_t write_note_now(const char* bytes, std::size_t size);
// One attempt to write without waiting, for signal handlers: async-signal-safe.
void write_note_at_once(const char* bytes, std::size_t size);
// Until the terminal may take more of a note, or a signal has come.
void wait_until_the_terminal_takes();
// From hold_handlers() to release_handlers() (not nested), the program's handlers of signals
// and console events wait, where the system lets them: what the program decides about the
// screen and writes there is one step to them.
void hold_handlers();
void release_handlers();
// Before notes are allowed: what a handler's write of a wipe needs.
void prepare_for_notes();
// After each note written.
void on_note_shown();

}  // namespace console

#endif
