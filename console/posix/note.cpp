// The POSIX side of a note: what note_platform.h asks of each system, the room measured and the
// writes, with none of the decisions. POSIX calls, and the terminal's width from the TIOCGWINSZ
// request that every system with terminals has (without it, no note is shown).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "foreground.h"
#include "note_platform.h"

namespace console {

namespace {

// Standard error's terminal, opened by a name that reaches that same terminal: a file
// description of the figure's own, made non-blocking without touching the flags of standard
// error's, which other programs share. -1 where there is none, or where the program's user may
// not open it.
int own_terminal = -1;

// The signal mask the program had before hold_handlers().
sigset_t mask_before_hold;

// Standard output and standard error are one terminal: what output has written is on the line
// the cursor is on.
bool output_shares_the_terminal() {
  struct stat out;
  struct stat err;
  return isatty(STDERR_FILENO) != 0 && fstat(STDOUT_FILENO, &out) == 0 &&
         fstat(STDERR_FILENO, &err) == 0 && S_ISCHR(out.st_mode) && S_ISCHR(err.st_mode) &&
         out.st_rdev == err.st_rdev;
}

// Each "\n" written returns to the left edge, so a column counted from the last one is right.
bool lines_start_at_the_left_edge() {
  struct termios settings;
  if (tcgetattr(STDERR_FILENO, &settings) != 0) {
    return false;
  }
#ifdef ONLCR
  return (settings.c_oflag & OPOST) != 0 && (settings.c_oflag & ONLCR) != 0;
#else
  return false;
#endif
}

std::size_t terminal_width() {
#ifdef TIOCGWINSZ
  struct winsize size;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) {
    return size.ws_col;
  }
#endif
  return 0;  // unknown
}

}  // namespace

void prepare_for_notes() {
  char name[256];
  struct stat given;
  struct stat named;
  if (own_terminal >= 0 || ttyname_r(STDERR_FILENO, name, sizeof name) != 0 ||
      fstat(STDERR_FILENO, &given) != 0 || stat(name, &named) != 0 || !S_ISCHR(named.st_mode) ||
      named.st_rdev != given.st_rdev) {
    return;
  }
  own_terminal = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

bool screen_in_foreground() {
  return in_foreground_of(STDERR_FILENO);
}

std::size_t screen_room(std::size_t column) {
  if (!output_shares_the_terminal() || !lines_start_at_the_left_edge()) {
    return 0;
  }
  const std::size_t width = terminal_width();
  if (width <= column + 1) {
    return 0;
  }
  return width - column - 1;
}

// Blanks and backspaces would clear a note only as far as its row reaches: a terminal narrowed
// under it clips it (xterm) or wraps its tail onto the next row (tmux, GNU screen and most
// others), where no backspace comes back from. Erasing from the cursor to the end of the screen
// (ECMA-48's ED) clears it whole in either, and nothing of the program's stands below the
// cursor's row: standard output's line is the last it has written.
std::size_t clear_ahead(char* bytes, std::size_t columns) {
  if (columns == 0) {
    return 0;
  }
  const char erase_below[] = "\x1b[J";
  for (std::size_t i = 0; i + 1 < sizeof erase_below; ++i) {
    bytes[i] = erase_below[i];
  }
  return sizeof erase_below - 1;
}

// A terminal whose output is suspended (Ctrl-S) or full is not writable. That much is Linux's: a
// BSD terminal (and macOS's) queues what is written while output is held, and shows writable
// until its queue fills, so there the notes and a signal's wipe written meanwhile show when
// output goes on, in their order.
bool terminal_takes_now() {
  struct pollfd p {
    note_descriptor, POLLOUT, 0
  };
  return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
}

// Never waiting on the user. Through the description of its own the write gives up whenever it
// would wait: output held with Ctrl-S, even should the user press it between a look and the
// write, a reader that has stalled, or another program's write held up on the same terminal.
// Where the terminal cannot be opened by name, the look comes first, and only a hold in the
// moment between the two could keep the write waiting.
std::size_t write_note_now(const char* bytes, std::size_t size) {
  const int fd = own_terminal >= 0 ? own_terminal : note_descriptor;
  if (own_terminal < 0 && !terminal_takes_now()) {
    return 0;
  }
  for (;;) {
    const ssize_t taken = write(fd, bytes, size);
    if (taken >= 0) {
      return static_cast<std::size_t>(taken);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return 0;
    }
    if (errno != EINTR) {
      return size;  // gone for good (a hangup): no wait would bring them back
    }
  }
}

void write_note_at_once(const char* bytes, std::size_t size) {
  const int saved_errno = errno;
  write_note_now(bytes, size);
  errno = saved_errno;
}

void wait_until_the_terminal_takes() {
  struct pollfd p {
    own_terminal >= 0 ? own_terminal : note_descriptor, POLLOUT, 0
  };
  poll(&p, 1, -1);  // a signal ends the wait too, its handler having run
}

// Every signal the program handles waits, so that no handler comes between a look at the screen
// and what is written there for it; the program's thread alone writes the figure.
void hold_handlers() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &mask_before_hold);
}

void release_handlers() {
  pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

void on_note_shown() {}

}  // namespace console
