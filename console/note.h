// A passing note on the terminal: a few words shown at the cursor, on the line standard output
// has left it on, rewritten in place while the program works and wiped before standard output
// goes on, so that the screen ends as if it had never been there. A sign of life during long
// work, written to standard error. Whether it may show, and what stands on the screen, is decided
// in one place (the console's terminal_state): the caller says what to show, and keeps no copy.
#ifndef BIGCALC_NOTE_H
#define BIGCALC_NOTE_H

#include <cstddef>

#include "terminal_machine.h"

namespace console {

// The longest note show_note() takes.
inline constexpr std::size_t longest_note = longest_figure;

// The notes to come stand with the cursor `column` columns from the left edge of standard
// output's line, once it is written there.
void place_note(std::size_t column);

// Shows `text` (printable ASCII, at most longest_note) at the cursor, in place of the note
// shown before, and puts the cursor back where it was; or wipes the note shown where the
// terminal has no room for a note `widest` columns wide (it has narrowed, or the program is in
// the background). Nothing where no note may show: standard error is not standard output's
// terminal, nothing would wipe a note if a signal ended the program (allow_notes()), or notes
// have paused for a stop or ended. Text identical to the note standing is not written again.
// Never waits for the terminal: one that cannot take it at once (output suspended with Ctrl-S)
// misses this note.
void show_note(const char* text, std::size_t size, std::size_t widest);

// Wipes the note shown, if any, and leaves the cursor where it was: before standard output
// writes again. On a POSIX terminal the wipe reaches whatever follows the cursor, so that a note
// a narrowed terminal has wrapped onto the next row goes whole.
void wipe_note();

// Notes are shown only once allow_notes() has said that something wipes one on every way out:
// the POSIX session's signal handlers, or on Windows the console's control handler (set up with
// the first note).
void allow_notes();

}  // namespace console

#endif
