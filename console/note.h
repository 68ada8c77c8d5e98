// A passing note on the terminal: a few words shown at the cursor, on the line standard output
// has left it on, rewritten in place while the program works and wiped before standard output
// goes on, so that the screen ends as if it had never been there. A sign of life during long
// work, written to standard error.
#ifndef BIGCALC_NOTE_H
#define BIGCALC_NOTE_H

#include <cstddef>

namespace console {

// The longest note show_note() takes.
inline constexpr std::size_t longest_note = 64;

// How many columns a note may take now, with the cursor `column` columns from the left edge of
// the line (on Windows the console's own cursor position counts instead). 0 when no note can be
// shown and wiped again safely: standard error is not a terminal, standard output is not that
// same terminal (so the cursor's line is not output's), the program is not in the terminal's
// foreground, the width is unknown, nothing would wipe a note if a signal ended the program, or
// a stop or signal has come since the program started. The last column is never counted, so
// that a note never makes the line wrap.
std::size_t note_room(std::size_t column);

// Shows `text` (printable ASCII, no longer than note_room(column) and longest_note) at the
// cursor, `column` columns from the left edge of the line, in place of the note shown before,
// and puts the cursor back where it was. Never waits for the terminal: one that cannot take it
// at once (output suspended with Ctrl-S) misses this note.
void show_note(const char* text, std::size_t size, std::size_t column);

// Wipes the note shown, if any, and leaves the cursor where it was: before standard output
// writes again.
void wipe_note();

// On a POSIX terminal, notes are shown only once allow_notes() has been called, when signal
// handlers that wipe one are in place (on Windows the console's control handler does, from the
// first note on, and allow_notes() does nothing).
void allow_notes();
// Async-signal-safe: for the POSIX signal handlers that end or stop the program, and Windows'
// control handler. Wipes the note if the terminal takes it at once, and says whether notes were
// still being shown.
bool wipe_note_on_signal();
// Async-signal-safe: for the POSIX continue handler. Forgets the note and leaves it, since the
// cursor may be anywhere after a continue.
void drop_note_on_continue();
// Async-signal-safe: for the POSIX stop handler, after a stop that never came (the system drops
// the stops of an orphaned process group). The cursor is where it was, and notes go on as before
// it if they were still being shown then (what wipe_note_on_signal() said).
void go_on_after_no_stop(bool notes_were_shown);
// True once the wipe or the forgetting above has been called and not undone: no note is shown
// again.
bool notes_ended();

}  // namespace console

#endif
