// The key mode on standard input's terminal (key_mode.h): made from the settings to give back,
// set, and the settings to give back renewed as terminal_state.cpp tells. Both sets of settings
// are this file's alone; they change only before the handlers are installed, in a handler (one
// at a time), and at the end with every handled signal blocked. Only POSIX calls.
#include "key_mode.h"

#include <termios.h>
#include <unistd.h>

#include <cstddef>

#include "signal_shared.h"

namespace console {

namespace {

// The settings found (or the user's, renewed as key_mode.h says) and the key mode made from them.
struct termios found_settings;
struct termios key_settings;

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

// What the key mode sets, apart from the rest of the settings (make_key_settings()). Where the
// program reads the signal keys itself, the key mode has the terminal's off too.
constexpr tcflag_t key_mode_iflag = ICRNL | INLCR | IGNCR;
tcflag_t key_mode_lflag() {
  const tcflag_t lflag = ICANON | ECHO | ECHONL | IEXTEN;
  return signal_shared.controlling == 0 ? lflag | ISIG : lflag;
}

// The key mode, made from the settings to give back: only what the program needs differs.
void make_key_settings() {
  key_settings = found_settings;
  // Each key as it is pressed, not a line at a time; and no echo by the terminal, since the
  // program echoes only the keys it accepts. IEXTEN off makes Ctrl-V and Ctrl-O plain keys.
  // ISIG stays on, so Ctrl-C and Ctrl-Z act as everywhere else; but on a terminal that is not
  // the controlling one the terminal's signals go to another session: the program reads Ctrl-C
  // and Ctrl-\ as bytes and acts on them itself (see signal_keys.h).
  key_settings.c_lflag &= ~key_mode_lflag();
  // Enter must arrive as carriage return (13) and Ctrl-J as line feed (10), untranslated.
  key_settings.c_iflag &= ~key_mode_iflag;
  // A read returns as soon as one byte is there, however long that takes.
  key_settings.c_cc[VMIN] = 1;
  key_settings.c_cc[VTIME] = 0;
  // OPOST stays on, so each "\n" written starts the next line at the left edge.
  signal_shared.line_feed_was_enter =
      (found_settings.c_iflag & ICRNL) != 0 && (found_settings.c_iflag & IGNCR) == 0 ? 1 : 0;
  const bool signal_keys_on = (found_settings.c_lflag & ISIG) != 0;
  const auto key = [signal_keys_on](cc_t c) {
    return signal_keys_on && c != _POSIX_VDISABLE ? c : -1;
  };
  signal_shared.interrupt_key.store(key(found_settings.c_cc[VINTR]));
  signal_shared.quit_key.store(key(found_settings.c_cc[VQUIT]));
  signal_shared.suspend_key.store(key(found_settings.c_cc[VSUSP]));
}

}  // namespace

bool read_found_settings() {
  if (tcgetattr(STDIN_FILENO, &found_settings) != 0) {
    return false;
  }
  make_key_settings();
  return true;
}

bool found_signal_keys_on() {
  return (found_settings.c_lflag & ISIG) != 0;
}

// TCSANOW rather than TCSAFLUSH: keys typed ahead of the program are keys, not noise.
bool take_key_mode() {
  if (!key_mode_in_place()) {
    signal_shared.retaken_count = signal_shared.retaken_count + 1;
  }
  return tcsetattr(STDIN_FILENO, TCSANOW, &key_settings) == 0;
}

void give_settings_back() {
  tcsetattr(STDIN_FILENO, TCSANOW, &found_settings);
}

bool key_mode_in_place() {
  struct termios now;
  return tcgetattr(STDIN_FILENO, &now) == 0 && same_settings(now, key_settings);
}

void keep_changes_to_key_mode() {
  struct termios now;
  if (tcgetattr(STDIN_FILENO, &now) != 0) {
    return;
  }
  const tcflag_t lflag = key_mode_lflag();
  const struct termios before = found_settings;
  found_settings = now;
  found_settings.c_lflag = (now.c_lflag & ~lflag) | (before.c_lflag & lflag);
  found_settings.c_iflag = (now.c_iflag & ~key_mode_iflag) | (before.c_iflag & key_mode_iflag);
  found_settings.c_cc[VMIN] = before.c_cc[VMIN];
  found_settings.c_cc[VTIME] = before.c_cc[VTIME];
  make_key_settings();
}

void adopt_settings_now() {
  struct termios now;
  if (tcgetattr(STDIN_FILENO, &now) == 0) {
    found_settings = now;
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
