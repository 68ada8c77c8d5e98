// The console on a POSIX terminal. Only POSIX calls: nothing here is particular to one system.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console.h"

namespace console {

namespace {

// The terminal's settings as found, and the ones the program runs with. Signal handlers read
// them, so they live here rather than in the session.
struct termios original_settings;
struct termios key_settings;
volatile std::sig_atomic_t keys_mode_on = 0;

// Async-signal-safe: only tcsetattr.
void give_terminal_back() {
  if (keys_mode_on != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &original_settings);
    keys_mode_on = 0;
  }
}

void take_terminal() {
  // TCSANOW rather than TCSAFLUSH: keys typed ahead of the program are keys, not noise.
  if (tcsetattr(STDIN_FILENO, TCSANOW, &key_settings) == 0) {
    keys_mode_on = 1;
  }
}

// Signals that end the program by default, and the suspend key's.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous_actions[sizeof ending_signals / sizeof ending_signals[0]];
struct sigaction previous_stop_action;

extern "C" void on_ending_signal(int sig) {
  give_terminal_back();
  // End by the same signal, as the default would have, so a shell sees why the program ended.
  signal(sig, SIG_DFL);
  raise(sig);  // blocked until this handler returns
}

extern "C" void on_stop_signal(int sig) {
  const int saved_errno = errno;
  const bool was_taken = keys_mode_on != 0;
  give_terminal_back();
  // Stop the default way, with the signal unblocked; execution carries on here after `fg`.
  struct sigaction own;
  sigaction(sig, nullptr, &own);
  signal(sig, SIG_DFL);
  raise(sig);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  // Resumed.
  sigaction(sig, &own, nullptr);
  if (was_taken) {
    take_terminal();
  }
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), struct sigaction* previous) {
  sigaction(sig, nullptr, previous);
  if (previous->sa_handler == SIG_IGN) {
    return;  // whoever started us asked for this signal to be ignored; keep it so
  }
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// Standard input, read in blocks so that a pasted or piped number costs one call per block.
class descriptor_source final : public byte_source {
 public:
  explicit descriptor_source(int fd) : fd_(fd) {}

  int read_byte(int timeout_ms) override {
    while (next_ == filled_) {
      if (ended_) {
        return end_of_input;
      }
      if (timeout_ms >= 0) {
        struct pollfd p {
          fd_, POLLIN, 0
        };
        const int ready = poll(&p, 1, timeout_ms);
        if (ready == 0) {
          return timed_out;
        }
        if (ready < 0 && errno == EINTR) {
          continue;
        }
      }
      const ssize_t got = read(fd_, buffer_, sizeof buffer_);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        ended_ = true;  // end of file, or a terminal that has gone away
        return end_of_input;
      }
      next_ = 0;
      filled_ = static_cast<std::size_t>(got);
    }
    return buffer_[next_++];
  }

 private:
  int fd_;
  bool ended_ = false;
  unsigned char buffer_[65536];
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

class terminal_keyboard final : public keyboard {
 public:
  terminal_keyboard(bool is_terminal, int echo_fd)
      : keys_(bytes_, is_terminal), echo_fd_(echo_fd) {}

  int read_key() override { return keys_.read_key(); }

  void echo(char c) override {
    if (echo_fd_ < 0) {
      return;
    }
    while (write(echo_fd_, &c, 1) < 0 && errno == EINTR) {
    }
  }

 private:
  descriptor_source bytes_{STDIN_FILENO};
  key_reader keys_;
  int echo_fd_;
};

terminal_keyboard* the_keyboard = nullptr;
int echo_fd = -1;
bool handlers_installed = false;

}  // namespace

session::session() {
  const bool is_terminal = tcgetattr(STDIN_FILENO, &original_settings) == 0;
  if (is_terminal) {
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
    for (std::size_t i = 0; i < sizeof ending_signals / sizeof ending_signals[0]; ++i) {
      install(ending_signals[i], on_ending_signal, &previous_actions[i]);
    }
    install(SIGTSTP, on_stop_signal, &previous_stop_action);
    handlers_installed = true;
    take_terminal();
  }
  echo_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  the_keyboard = new terminal_keyboard(is_terminal, echo_fd);
  attach(the_keyboard);
}

session::~session() {
  attach(nullptr);
  delete the_keyboard;
  the_keyboard = nullptr;
  if (echo_fd >= 0) {
    close(echo_fd);
    echo_fd = -1;
  }
  if (!handlers_installed) {
    return;
  }
  // Held back until the handlers are the ones found at start, so that no signal in between can
  // find the terminal given back but the program's own handler still in place, or the reverse.
  sigset_t held;
  sigset_t previous_mask;
  sigemptyset(&held);
  for (const int sig : ending_signals) {
    sigaddset(&held, sig);
  }
  sigaddset(&held, SIGTSTP);
  sigprocmask(SIG_BLOCK, &held, &previous_mask);
  give_terminal_back();
  for (std::size_t i = 0; i < sizeof ending_signals / sizeof ending_signals[0]; ++i) {
    sigaction(ending_signals[i], &previous_actions[i], nullptr);
  }
  sigaction(SIGTSTP, &previous_stop_action, nullptr);
  handlers_installed = false;
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
}

}  // namespace console
