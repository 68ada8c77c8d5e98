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
// notes are paused (notes_ended()). The last column is never counted, so that a note never
// makes the line wrap.
std::size_t note_room(std::size_t column);

// Shows `text` (printable ASCII, no longer than the note_room() it was measured by and
// longest_note) at the cursor, in place of the note shown before, and puts the cursor back where
// it was. Never waits for the terminal: one that cannot take it at once (output suspended with
// Ctrl-S) misses this note.
void show_note(const char* text, std::size_t size);

// Wipes the note shown, if any, and leaves the cursor where it was: before standard output
// writes again. On a POSIX terminal the wipe reaches whatever follows the cursor, so that a note
// a narrowed terminal has wrapped onto the next row goes whole.
void wipe_note();

// On a POSIX terminal, notes are shown only once allow_notes() has been called, when signal
// handlers that wipe one are in place (on Windows the console's control handler does, from the
// first note on, and allow_notes() does nothing).
void allow_notes();

// What the signal handlers (POSIX) and the console's control handler (Windows) do to a note, as
// they are told: each async-signal-safe. Notes are paused by the first and the third and shown
// again only by the second; what a stop or a continue means for them is decided elsewhere.
//
// Wipes the note if the terminal takes the wipe at once, and shows no more.
void wipe_note_on_signal();
// Notes are shown again, the cursor being where it was when they paused.
void resume_notes();
// The note shown is left where it stands and forgotten, and no more are shown: the cursor may be
// anywhere now, and a wipe would land where the note is not.
void forget_note();
// True while notes are paused: none is shown.
bool notes_ended();
// A note stands at the cursor now, or is being written there.
bool note_shown();

}  // namespace console

#endif
