// The console on a POSIX terminal. Only POSIX calls: nothing here is particular to one system.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "key_reader.h"

namespace console {

namespace {

// The terminal's settings as found, and the ones the program runs with. Signal handlers read
// them, so they live here rather than in the session.
struct termios original_settings;
struct termios key_settings;
// The program runs in its key mode: from the switch at the start to the give-back at the end,
// stopped or not. While it is stopped the terminal is someone else's to set.
volatile std::sig_atomic_t keys_mode_wanted = 0;
volatile std::sig_atomic_t keys_mode_on = 0;
volatile std::sig_atomic_t continued_count = 0;

// Async-signal-safe: only tcsetattr.
void give_terminal_back() {
  if (keys_mode_on != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &original_settings);
    keys_mode_on = 0;
  }
}

// Async-signal-safe. TCSANOW rather than TCSAFLUSH: keys typed ahead of the program are keys,
// not noise.
void take_terminal() {
  if (tcsetattr(STDIN_FILENO, TCSANOW, &key_settings) == 0) {
    keys_mode_on = 1;
  }
}

bool in_foreground() {
  return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Every signal whose default action ends the process and that a program may catch: each must
// give the terminal back on its way. SIGKILL cannot be caught; nothing can be done for it.
constexpr int ending_signals[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
    SIGXCPU,   SIGXFSZ, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,
#ifdef SIGVTALRM
    SIGVTALRM,
#endif
#ifdef SIGPROF
    SIGPROF,
#endif
#ifdef SIGTRAP
    SIGTRAP,
#endif
#ifdef SIGSYS
    SIGSYS,
#endif
};
constexpr std::size_t ending_count = sizeof ending_signals / sizeof ending_signals[0];
struct sigaction previous_actions[ending_count];
struct sigaction previous_stop_action;
struct sigaction previous_continue_action;

extern "C" void on_ending_signal(int sig) {
  give_terminal_back();
  // End the way the signal would have ended the program without us (a crash signal caused by
  // a fault raises itself again on return), so a shell sees why the program ended.
  for (std::size_t i = 0; i < ending_count; ++i) {
    if (ending_signals[i] == sig) {
      sigaction(sig, &previous_actions[i], nullptr);
    }
  }
  raise(sig);  // blocked until this handler returns
}

extern "C" void on_stop_signal(int sig) {
  const int saved_errno = errno;
  give_terminal_back();
  // Stop the default way, with the signal unblocked. Execution carries on here once continued;
  // the continue handler has taken the terminal again by then.
  struct sigaction own;
  sigaction(sig, nullptr, &own);
  signal(sig, SIG_DFL);
  raise(sig);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  sigaction(sig, &own, nullptr);
  errno = saved_errno;
}

// However the program was stopped (Ctrl-Z, SIGSTOP, a background read or write), the shell has
// since set the terminal up for itself. Take the key mode again once the program is back in the
// foreground; in the background, the next read stops the program until `fg` brings it here.
extern "C" void on_continue(int) {
  const int saved_errno = errno;
  continued_count = continued_count + 1;
  if (keys_mode_wanted != 0 && in_foreground()) {
    take_terminal();
  }
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), struct sigaction* previous) {
  sigaction(sig, nullptr, previous);
  // Whoever started us asked for this signal to be ignored; keep it so. A continue comes
  // whether ignored or not, and the terminal must be taken again all the same.
  if (previous->sa_handler == SIG_IGN && sig != SIGCONT) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// A program started in the background (`bigcalc &`) would read the settings of whatever owns
// the terminal meanwhile, such as the shell's line editor, and give those back at the end. Stop
// the way job-control programs do until the shell brings the program to the foreground. A
// program that cannot be stopped (SIGTTIN ignored or blocked, or an orphaned process group)
// goes on, and its reads fail as they would.
void wait_for_foreground() {
  struct sigaction ttin;
  sigaction(SIGTTIN, nullptr, &ttin);
  if (ttin.sa_handler == SIG_IGN) {
    return;
  }
  for (;;) {
    const pid_t owner = tcgetpgrp(STDIN_FILENO);
    if (owner == -1 || owner == getpgrp()) {
      return;
    }
    const std::sig_atomic_t before = continued_count;
    kill(0, SIGTTIN);  // to the whole process group, as a background read would do
    if (continued_count == before) {
      return;  // never stopped
    }
  }
}

// Standard input, read in blocks so that a pasted or piped number costs one call per block.
class descriptor_source final : public byte_source {
 public:
  explicit descriptor_source(int fd) : fd_(fd) {}

  int read_byte(int timeout_ms) override {
    while (next_ == filled_) {
      if (state_ != open) {
        return state_ == ended ? end_of_input : input_failed;
      }
      if (timeout_ms >= 0 && !wait_readable(timeout_ms)) {
        return timed_out;
      }
      if (!fill(false) && timeout_ms < 0) {
        // A descriptor left non-blocking by someone else: wait here instead. Its flags are
        // shared with the shell, so they stay as they are.
        wait_readable(-1);
      }
    }
    return buffer_[next_++];
  }

  int error() const override { return error_; }

  // Reads the bytes already waiting, without waiting for more. They were typed while the
  // terminal was still in its line mode, which turned Enter into a line feed when
  // `enter_became_line_feed`: those line feeds are Enter.
  void read_typed_ahead(bool enter_became_line_feed) {
    if (next_ == filled_ && state_ == open && wait_readable(0)) {
      fill(enter_became_line_feed);
    }
  }

 private:
  enum state { open, ended, failed };

  bool wait_readable(int timeout_ms) {
    struct pollfd p {
      fd_, POLLIN, 0
    };
    for (;;) {
      const int ready = poll(&p, 1, timeout_ms);
      if (ready >= 0 || errno != EINTR) {
        return ready != 0;  // an error shows itself in the read that follows
      }
    }
  }

  // One read into the empty buffer. False when the descriptor is non-blocking and had nothing.
  bool fill(bool enter_became_line_feed) {
    const ssize_t got = read(fd_, buffer_, sizeof buffer_);
    if (got < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return false;
      }
      if (errno != EINTR) {
        state_ = failed;
        error_ = errno;
      }
      return true;
    }
    if (got == 0) {
      state_ = ended;  // end of file, or a terminal that has gone away
      return true;
    }
    next_ = 0;
    filled_ = static_cast<std::size_t>(got);
    if (enter_became_line_feed) {
      for (std::size_t i = 0; i < filled_; ++i) {
        if (buffer_[i] == '\n') {
          buffer_[i] = '\r';
        }
      }
    }
    return true;
  }

  int fd_;
  state state_ = open;
  int error_ = 0;
  unsigned char buffer_[65536];
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

class terminal_keyboard final : public keyboard {
 public:
  explicit terminal_keyboard(bool is_terminal) : keys_(bytes, is_terminal) {}

  int read_key() override { return keys_.read_key(); }
  int input_error() const override { return keys_.input_error(); }

  void echo(char c) override {
    if (echo_fd < 0) {
      return;
    }
    while (write(echo_fd, &c, 1) < 0 && errno == EINTR) {
    }
  }

  descriptor_source bytes{STDIN_FILENO};
  int echo_fd = -1;

 private:
  key_reader keys_;
};

terminal_keyboard* the_keyboard = nullptr;
bool handlers_installed = false;

// The terminal for the echo, on a descriptor above the standard three: opened while one of those
// is closed, it would otherwise take its place, and output meant for a closed standard output
// would land on the screen as if written.
int open_echo_terminal() {
  const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || fd > STDERR_FILENO) {
    return fd;
  }
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

}  // namespace

session::session() {
  // Everything that can fail for want of memory comes before the terminal is touched.
  the_keyboard = new terminal_keyboard(isatty(STDIN_FILENO) != 0);
  the_keyboard->echo_fd = open_echo_terminal();
  attach(the_keyboard);
  if (isatty(STDIN_FILENO) == 0) {
    return;
  }
  install(SIGCONT, on_continue, &previous_continue_action);
  wait_for_foreground();
  if (tcgetattr(STDIN_FILENO, &original_settings) != 0) {
    sigaction(SIGCONT, &previous_continue_action, nullptr);
    return;
  }
  key_settings = original_settings;
  // Each key as it is pressed, not a line at a time; and no echo by the terminal, since the
  // program echoes only the keys it accepts. IEXTEN off makes Ctrl-V and Ctrl-O plain keys.
  key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  // Enter must arrive as carriage return (13) and Ctrl-J as line feed (10), untranslated.
  key_settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  // A read returns as soon as one byte is there, however long that takes.
  key_settings.c_cc[VMIN] = 1;
  key_settings.c_cc[VTIME] = 0;
  // ISIG stays on, so Ctrl-C and Ctrl-Z act as everywhere else; OPOST stays on, so each "\n"
  // written starts the next line at the left edge.
  for (std::size_t i = 0; i < ending_count; ++i) {
    install(ending_signals[i], on_ending_signal, &previous_actions[i]);
  }
  install(SIGTSTP, on_stop_signal, &previous_stop_action);
  handlers_installed = true;
  keys_mode_wanted = 1;
  take_terminal();
  const tcflag_t found = original_settings.c_iflag;
  the_keyboard->bytes.read_typed_ahead((found & ICRNL) != 0 && (found & IGNCR) == 0);
}

session::~session() {
  if (handlers_installed) {
    // Held back until the handlers are the ones found at start, so that no signal in between
    // can find the terminal given back but the program's own handler still in place, or the
    // reverse.
    sigset_t held;
    sigset_t previous_mask;
    sigemptyset(&held);
    for (const int sig : ending_signals) {
      sigaddset(&held, sig);
    }
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    sigprocmask(SIG_BLOCK, &held, &previous_mask);
    keys_mode_wanted = 0;
    give_terminal_back();
    for (std::size_t i = 0; i < ending_count; ++i) {
      sigaction(ending_signals[i], &previous_actions[i], nullptr);
    }
    sigaction(SIGTSTP, &previous_stop_action, nullptr);
    sigaction(SIGCONT, &previous_continue_action, nullptr);
    handlers_installed = false;
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
  }
  attach(nullptr);
  if (the_keyboard->echo_fd >= 0) {
    close(the_keyboard->echo_fd);
  }
  delete the_keyboard;
  the_keyboard = nullptr;
}

}  // namespace console
