// The deciding room: the one record of what the program believes about its terminal and its
// screen, stepped by the pure machine (terminal_machine.h) for each event, and the figure's
// actions carried out. The wings turn signals, console events and calls into events with the
// facts observed for them, and carry out the actions on the terminal's settings themselves
// (posix/terminal_events.h); the note's face (note.h) turns the progress code's asks into the
// figure's events. Private to the console library.
#ifndef BIGCALC_TERMINAL_STATE_H
#define BIGCALC_TERMINAL_STATE_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <cstddef>

#include "terminal_machine.h"

namespace console {

// The belief as it stands. Async-signal-safe, from any thread.
terminal_belief current_belief();

// One step: `event`, with the facts observed for it, decided against the record, and the record
// renewed in one go. Async-signal-safe and lock-free, from any thread: a handler that comes
// between this call's reading of the record and its writing makes it decide again from what the
// handler left. The caller carries out the actions: the settings' first (the wing's), then the
// screen's.
terminal_step step(terminal_event event, const terminal_facts& facts);

// The program's own side of the screen, with the handlers held off (hold_handlers()) from the
// look at the facts to the end, so that no stop or ending comes between a decision and its
// bytes: each write goes only from the foreground and never waits, but for the wipe before the
// product, which waits as the product's write would, with the handlers let in meanwhile.
//
// The rest of a write the terminal cut short, written now if the terminal takes it: true when
// nothing is owed any more (it is dropped from the background).
bool send_owed_now();
// The figure's actions of `s`, decided for `facts` (a figure asked for is `text`, `facts.size`
// long); the writes report back as figure_written and figure_wiped.
void carry_out_on_the_screen(const terminal_step& s, const terminal_facts& facts,
                             const char* text = nullptr);
// A handler's: what is owed, and the wipe `s` asks for, written at once if the terminal takes
// them, and forgotten either way. Async-signal-safe.
void carry_out_at_once(const terminal_step& s, const terminal_facts& facts);

// The cursor's column on standard output's line, where the figures of a product stand; and the
// text last written there (main thread only: no handler reads them).
void set_figure_column(std::size_t column);
std::size_t figure_column();
bool same_as_written(const char* text, std::size_t size);

}  // namespace console

#endif
