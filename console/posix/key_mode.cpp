// The key mode on standard input's terminal (key_mode.h): made from the settings to give back,
// set, and the settings to give back renewed as terminal_state.cpp tells. Both sets of settings
// are this file's alone; they change only before the handlers are installed, in a handler (one
// at a time), and at the end with every handled signal blocked. Only POSIX calls.
#include "key_mode.h"

#include <termios.h>
#include <unistd.h>

#include <cstddef>

#include "signal_keys.h"
#include "signal_shared.h"

namespace console {

namespace {

// The settings found (or the user's, renewed as key_mode.h says) and the key mode made from them.
struct {
  struct termios found;
  struct termios key;
} settings;

bool same_settings(const struct termios& a, const struct termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag) {
    return false;
  }
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) {
      return false;
    }
  }
  return true;
}

// The key mode carries a mark of this copy of the program, in control characters that mean
// nothing without the line mode (icanon) and its extensions (iexten), both of which it turns
// off: another copy made from the same settings makes the same key mode but for its mark, so
// that from the background the program can tell its own key mode, to give back, from another
// copy's, which is that copy's to give back. (POSIX's VEOL alone where the others are missing,
// and only where it is not one of the read's numbers, as it is on some systems.)
#if defined(VEOL2) && defined(VDISCARD)
constexpr int mark_slots[] = {VEOL2, VDISCARD};
#else
constexpr int mark_slots[] = {VEOL};
static_assert(VEOL != VMIN && VEOL != VTIME, "no slot for the mark");
#endif

// What the key mode sets, and so owns while the program runs, decided here alone: these flags,
// the two numbers that say when a read returns, and the mark (doc/terminal.md lists them, and
// the tests that make settings like the key mode take theirs from tests/system/key_like.py).
// Where the program reads the signal keys itself, the key mode has the terminal's off too.
constexpr tcflag_t owned_iflag = ICRNL | INLCR | IGNCR;
tcflag_t owned_lflag() {
  const tcflag_t lflag = ICANON | ECHO | ECHONL | IEXTEN;
  return program_reads_signal_keys() ? lflag | ISIG : lflag;
}
constexpr int read_numbers[] = {VMIN, VTIME};

// This copy's mark: from its process ID, each byte from 1 to 254, so never 0 or 255, the values
// systems take for "no character" (_POSIX_VDISABLE).
void mark(struct termios& key) {
  unsigned long rest = static_cast<unsigned long>(getpid());
  for (const int slot : mark_slots) {
    key.c_cc[slot] = static_cast<cc_t>(1 + rest % 254);
    rest /= 254;
  }
}

// What the key mode owns in `to`, as it is in `from`.
void take_owned(struct termios& to, const struct termios& from) {
  to.c_iflag = (to.c_iflag & ~owned_iflag) | (from.c_iflag & owned_iflag);
  const tcflag_t lflag = owned_lflag();
  to.c_lflag = (to.c_lflag & ~lflag) | (from.c_lflag & lflag);
  for (const int slot : read_numbers) {
    to.c_cc[slot] = from.c_cc[slot];
  }
  for (const int slot : mark_slots) {
    to.c_cc[slot] = from.c_cc[slot];
  }
}

// The key mode, made from the settings to give back: only what the program needs differs.
void make_key_settings() {
  settings.key = settings.found;
  // Each key as it is pressed, not a line at a time; and no echo by the terminal, since the
  // program echoes only the keys it accepts. IEXTEN off makes Ctrl-V and Ctrl-O plain keys.
  // ISIG stays on, so Ctrl-C and Ctrl-Z act as everywhere else; but on a terminal that is not
  // the controlling one the terminal's signals go to another session: the program reads Ctrl-C
  // and Ctrl-\ as bytes and acts on them itself (see signal_keys.h).
  settings.key.c_lflag &= ~owned_lflag();
  // Enter must arrive as carriage return (13) and Ctrl-J as line feed (10), untranslated.
  settings.key.c_iflag &= ~owned_iflag;
  // A read returns as soon as one byte is there, however long that takes.
  settings.key.c_cc[VMIN] = 1;
  settings.key.c_cc[VTIME] = 0;
  mark(settings.key);
  // OPOST stays on, so each "\n" written starts the next line at the left edge.
  signal_shared.line_feed_was_enter =
      (settings.found.c_iflag & ICRNL) != 0 && (settings.found.c_iflag & IGNCR) == 0 ? 1 : 0;
  learn_signal_keys(settings.found);
}

}  // namespace

bool read_found_settings() {
  if (tcgetattr(STDIN_FILENO, &settings.found) != 0) {
    return false;
  }
  make_key_settings();
  return true;
}

// TCSANOW rather than TCSAFLUSH: keys typed ahead of the program are keys, not noise.
bool take_key_mode() {
  if (!key_mode_in_place()) {
    signal_shared.retaken_count = signal_shared.retaken_count + 1;
  }
  return tcsetattr(STDIN_FILENO, TCSANOW, &settings.key) == 0;
}

void give_settings_back() {
  tcsetattr(STDIN_FILENO, TCSANOW, &settings.found);
}

bool key_mode_in_place() {
  struct termios now;
  return tcgetattr(STDIN_FILENO, &now) == 0 && same_settings(now, settings.key);
}

void keep_changes_from_elsewhere() {
  struct termios now;
  if (tcgetattr(STDIN_FILENO, &now) != 0) {
    return;
  }
  const struct termios before = settings.found;
  settings.found = now;
  take_owned(settings.found, before);
  make_key_settings();
}

void adopt_settings_now() {
  struct termios now;
  if (tcgetattr(STDIN_FILENO, &now) == 0) {
    settings.found = now;
    make_key_settings();
  }
}

void restart_held_output() {
#if defined(__linux__)
  // Linux's tcflow(TCOON) restarts only output that tcflow(TCOOFF) suspended; output that the stop
  // key held goes on when IXON is turned off, and the settings as they were, IXON on again, are
  // put back at once.
  struct termios now;
  if (tcgetattr(STDIN_FILENO, &now) != 0 || (now.c_iflag & IXON) == 0) {
    return;
  }
  struct termios output_free = now;
  output_free.c_iflag &= ~static_cast<tcflag_t>(IXON);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &output_free) == 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &now);
  }
#else
  // Elsewhere (the BSDs, macOS) the stop key and tcflow(TCOOFF) hold output alike, and
  // tcflow(TCOON) lets it go on.
  tcflow(STDIN_FILENO, TCOON);
#endif
}

}  // namespace console
