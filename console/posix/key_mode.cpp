// The key mode on standard input's terminal (key_mode.h): made from the settings found, taken,
// given back, and taken again after a stop. The settings found are kept in one place
// (signal_shared.h), renewed only by the user's own changes, found on a continue, and given back
// whichever way the program leaves the key mode. Only POSIX calls.
#include "key_mode.h"

#include <termios.h>
#include <unistd.h>

#include <cstddef>

#include "foreground.h"
#include "signal_shared.h"

namespace console {

namespace {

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

// What the key mode sets, apart from the rest of the settings (make_key_settings()).
constexpr tcflag_t key_mode_lflag = ICANON | ECHO | ECHONL | IEXTEN;
constexpr tcflag_t key_mode_iflag = ICRNL | INLCR | IGNCR;

// The key mode, made from the settings the user has: only what the program needs differs.
void make_key_settings() {
  struct termios& keys = signal_shared.key_settings;
  keys = signal_shared.found_settings;
  // Each key as it is pressed, not a line at a time; and no echo by the terminal, since the
  // program echoes only the keys it accepts. IEXTEN off makes Ctrl-V and Ctrl-O plain keys.
  keys.c_lflag &= ~key_mode_lflag;
  // Enter must arrive as carriage return (13) and Ctrl-J as line feed (10), untranslated.
  keys.c_iflag &= ~key_mode_iflag;
  // A read returns as soon as one byte is there, however long that takes.
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  // ISIG stays on, so Ctrl-C and Ctrl-Z act as everywhere else; OPOST stays on, so each "\n"
  // written starts the next line at the left edge. On a terminal that is not the controlling
  // one the terminal's signals go to another session: the program reads Ctrl-C and Ctrl-\ as
  // bytes and acts on them itself (see signal_keys.h).
  if (signal_shared.controlling == 0) {
    keys.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  const struct termios& found = signal_shared.found_settings;
  signal_shared.line_feed_was_enter =
      (found.c_iflag & ICRNL) != 0 && (found.c_iflag & IGNCR) == 0 ? 1 : 0;
  const bool signal_keys_on = (found.c_lflag & ISIG) != 0;
  const auto key = [signal_keys_on](cc_t c) {
    return signal_keys_on && c != _POSIX_VDISABLE ? c : -1;
  };
  signal_shared.interrupt_key.store(key(found.c_cc[VINTR]));
  signal_shared.quit_key.store(key(found.c_cc[VQUIT]));
}

int bits(tcflag_t flags) {
  int count = 0;
  for (; flags != 0; flags &= flags - 1) {
    ++count;
  }
  return count;
}

// In how many of the things the key mode sets `a` and `b` differ.
int key_mode_differences(const struct termios& a, const struct termios& b) {
  return bits((a.c_lflag ^ b.c_lflag) & key_mode_lflag) +
         bits((a.c_iflag ^ b.c_iflag) & key_mode_iflag) + (a.c_cc[VMIN] != b.c_cc[VMIN]) +
         (a.c_cc[VTIME] != b.c_cc[VTIME]);
}

// `now`, found on a continue, is nearer the key mode than the line mode the program found: the
// key mode changed here and there (`stty -F /dev/pts/3 echo` from elsewhere, or typed blind
// under a shell that left it in place at a SIGSTOP), not a line mode a shell has put back. A tie
// is the user's: bash puts its own settings back at a SIGSTOP, and `stty -icanon -echo` typed
// then is as near the one as the other; and where the settings found are like the key mode,
// every change ties.
bool nearer_the_key_mode(const struct termios& now) {
  return key_mode_differences(now, signal_shared.key_settings) <
         key_mode_differences(now, signal_shared.found_settings);
}

// The settings to give back from now on: the user's changes to the key mode (`stty -ixon` on it
// from elsewhere) on the settings found, whose own line mode the key mode had set aside.
void take_changes_to_the_key_mode(const struct termios& now) {
  struct termios& found = signal_shared.found_settings;
  // Where the program reads the signal keys itself, the key mode has the terminal's off too.
  const tcflag_t lflag = signal_shared.controlling == 0 ? key_mode_lflag | ISIG : key_mode_lflag;
  const struct termios before = found;
  found = now;
  found.c_lflag = (now.c_lflag & ~lflag) | (before.c_lflag & lflag);
  found.c_iflag = (now.c_iflag & ~key_mode_iflag) | (before.c_iflag & key_mode_iflag);
  found.c_cc[VMIN] = before.c_cc[VMIN];
  found.c_cc[VTIME] = before.c_cc[VTIME];
}

// Async-signal-safe. TCSANOW rather than TCSAFLUSH: keys typed ahead of the program are keys,
// not noise.
void take_key_mode() {
  if (tcsetattr(STDIN_FILENO, TCSANOW, &signal_shared.key_settings) == 0) {
    signal_shared.key_mode_on = 1;
  }
}

}  // namespace

bool read_found_settings() {
  if (tcgetattr(STDIN_FILENO, &signal_shared.found_settings) != 0) {
    return false;
  }
  make_key_settings();
  return true;
}

bool found_signal_keys_on() {
  return (signal_shared.found_settings.c_lflag & ISIG) != 0;
}

void start_key_mode() {
  signal_shared.key_mode_wanted = 1;
  take_key_mode();
}

void end_key_mode() {
  signal_shared.key_mode_wanted = 0;
  give_key_mode_back();
}

// Async-signal-safe. In the background the terminal is the foreground job's, and so are its
// settings, unless they are still the key mode: a shell that leaves the terminal alone when a job
// stops (dash, after a SIGSTOP the program could not catch) has them from us. Callers hold SIGTTOU
// off (a handler by its mask, the end by blocking it), so that setting them from the background
// does not stop the program.
void give_key_mode_back() {
  if (signal_shared.key_mode_on == 0) {
    return;
  }
  signal_shared.key_mode_on = 0;
  struct termios now;
  if (!input_in_foreground() &&
      (tcgetattr(STDIN_FILENO, &now) != 0 || !same_settings(now, signal_shared.key_settings))) {
    return;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &signal_shared.found_settings);
}

// Async-signal-safe. tcflow(TCOON) would be the call, but Linux restarts with it only output that
// tcflow(TCOOFF) suspended; output that the stop key held goes on when IXON is turned off, and
// the settings as they were, IXON on again, are put back at once.
void restart_held_output() {
  struct termios now;
  if (tcgetattr(STDIN_FILENO, &now) != 0 || (now.c_iflag & IXON) == 0) {
    return;
  }
  struct termios output_free = now;
  output_free.c_iflag &= ~static_cast<tcflag_t>(IXON);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &output_free) == 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &now);
  }
}

// Async-signal-safe. However the program was stopped (TSTP, TTIN, TTOU, or a SIGSTOP it could not
// see coming), the shell has since had the terminal. In the background, the next read stops the
// program until `fg` brings it here (job_control.h), and the continue that follows comes back here.
bool retake_key_mode_after_stop(bool stop_seen) {
  if (signal_shared.key_mode_wanted == 0 || !input_in_foreground()) {
    return false;
  }
  // A continue that never followed a stop finds the key mode still in place, and changes nothing.
  // After a stop the program saw, the settings are the user's, the key mode given back then. With
  // none seen, settings nearer the key mode than the line mode are the key mode changed by the
  // user, and those changes are taken; settings nearer the line mode are a shell's, the user's.
  struct termios now;
  const bool read_now = tcgetattr(STDIN_FILENO, &now) == 0;
  const bool still_ours = read_now && same_settings(now, signal_shared.key_settings);
  const bool key_mode_kept = read_now && !stop_seen && nearer_the_key_mode(now);
  if (read_now && !still_ours) {
    if (key_mode_kept) {
      take_changes_to_the_key_mode(now);
    } else {
      signal_shared.found_settings = now;
    }
    make_key_settings();
  }
  if (!still_ours) {
    signal_shared.retaken_count = signal_shared.retaken_count + 1;
  }
  take_key_mode();
  return key_mode_kept;
}

}  // namespace console
