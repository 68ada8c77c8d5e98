// The Windows side of a note: what note_platform.h asks of each system, and the console's control
// handler, whose event the deciding room (terminal_state.h) turns into the wipe. Written through
// the C runtime like the rest of the output.
#include <io.h>
#include <windows.h>

#include "note_platform.h"
#include "terminal_state.h"

namespace console {

namespace {

// Ctrl-C, Ctrl-Break and closing the window end the program the console's way; the note is
// wiped first. Called on a thread of its own.
BOOL WINAPI on_console_event(DWORD) {
  const terminal_facts none;
  carry_out_at_once(step(terminal_event::ending_signal, none), none);
  return FALSE;  // on to the console's own handling
}

}  // namespace

void prepare_for_notes() {}

bool screen_in_foreground() {
  return true;  // a console has no background jobs
}

std::size_t screen_room(std::size_t) {
  // The console knows where its cursor is: no need to count. Standard output must be a console
  // too, or the line the cursor is on is not output's.
  CONSOLE_SCREEN_BUFFER_INFO err;
  CONSOLE_SCREEN_BUFFER_INFO out;
  if (!GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(_get_osfhandle(note_descriptor)),
                                  &err) ||
      !GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(_get_osfhandle(1)), &out)) {
    return 0;
  }
  const int left = err.dwSize.X - err.dwCursorPosition.X - 1;
  return left > 0 ? static_cast<std::size_t>(left) : 0;
}

// The console's buffer keeps its width: blanks over the note, then back over them.
std::size_t clear_ahead(char* bytes, std::size_t columns) {
  for (std::size_t i = 0; i < columns; ++i) {
    bytes[i] = ' ';
    bytes[columns + i] = '\b';
  }
  return 2 * columns;
}

bool terminal_takes_now() {
  return true;
}

// A console takes what is written: nothing is ever cut short or held.
std::size_t write_note_now(const char* bytes, std::size_t size) {
  _write(note_descriptor, bytes, static_cast<unsigned>(size));
  return size;
}

void write_note_at_once(const char* bytes, std::size_t size) {
  write_note_now(bytes, size);
}

void wait_until_the_terminal_takes() {}

// The control handler runs on a thread of its own, stepping the record lock-free: nothing to
// hold off.
void hold_handlers() {}
void release_handlers() {}

void on_note_shown() {
  static bool handler_set = false;
  if (!handler_set) {
    handler_set = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
  }
}

}  // namespace console
