// The console on a POSIX terminal. Only POSIX calls: nothing here is particular to one system.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iostream>

#include "above_standard.h"
#include "input_watcher.h"
#include "key_reader.h"
#include "note.h"
#include "output.h"

namespace console {

namespace {

// The terminal's settings as found (or as the user left them while the program was stopped),
// and the ones the program runs with. Signal handlers read and renew them, so they live here
// rather than in the session.
struct termios original_settings;
struct termios key_settings;
// The program runs in its key mode: from the switch at the start to the give-back at the end,
// stopped or not. While it is stopped the terminal is someone else's to set.
volatile std::sig_atomic_t keys_mode_wanted = 0;
volatile std::sig_atomic_t keys_mode_on = 0;
volatile std::sig_atomic_t continued_count = 0;
// Standard input is the controlling terminal, so job control and the terminal's own signal keys
// reach the program.
volatile std::sig_atomic_t controlling = 0;
// Each time the key mode is taken again after a stop, and whether the line mode that was on
// until then turned Enter into a line feed: the bytes waiting then were typed in that mode.
volatile std::sig_atomic_t retaken_count = 0;
volatile std::sig_atomic_t line_feed_was_enter = 0;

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

// The key mode, made from the settings the user has: only what the program needs differs.
void make_key_settings() {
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
  // written starts the next line at the left edge. On a terminal that is not the controlling
  // one the terminal's signals go to another session: the program reads Ctrl-C and Ctrl-\ as
  // bytes and acts on them itself (see descriptor_source).
  if (controlling == 0) {
    key_settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  const tcflag_t found = original_settings.c_iflag;
  line_feed_was_enter = (found & ICRNL) != 0 && (found & IGNCR) == 0 ? 1 : 0;
}

bool in_foreground() {
  return controlling == 0 || tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Async-signal-safe. In the background the terminal is the foreground job's, and so are its
// settings, unless they are still the key mode: a shell that leaves the terminal alone when a job
// stops (dash, after a SIGSTOP the program could not catch) has them from us. Callers hold
// SIGTTOU off, so that setting them from the background does not stop the program.
void give_terminal_back() {
  if (keys_mode_on == 0) {
    return;
  }
  keys_mode_on = 0;
  struct termios now;
  if (!in_foreground() &&
      (tcgetattr(STDIN_FILENO, &now) != 0 || !same_settings(now, key_settings))) {
    return;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &original_settings);
}

// Async-signal-safe. TCSANOW rather than TCSAFLUSH: keys typed ahead of the program are keys,
// not noise.
void take_terminal() {
  if (tcsetattr(STDIN_FILENO, TCSANOW, &key_settings) == 0) {
    keys_mode_on = 1;
  }
}

// The highest signal number the system has.
int last_signal() {
#if defined(SIGRTMAX)
  return SIGRTMAX;
#elif defined(NSIG)
  return NSIG - 1;
#else
  return 64;  // sigaction refuses the numbers the system lacks
#endif
}

// Signals whose default action is not to end the process: ignored, stopping, or (SIGKILL,
// SIGSTOP) out of reach. Every other signal the system has ends the program, and must give the
// terminal back on its way.
bool ends_the_process(int sig) {
  switch (sig) {
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
#ifdef SIGWINCH
    case SIGWINCH:
#endif
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGSTOP:
    case SIGKILL:
      return false;
    default:
      return true;
  }
}

// The stops a handler can catch: Ctrl-Z, and a read or a change of settings from the background
// (or the same signals sent by hand). Each must give the terminal back before the program stops.
bool stops_the_process(int sig) {
  return sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
}

// Async-signal-safe. However the program was stopped (TSTP, TTIN, TTOU, or a SIGSTOP it could
// not see coming), the shell has since had the terminal. Take the key mode again once the program
// is back in the foreground; in the background, the next read stops the program until `fg`
// brings it here.
void take_terminal_after_stop() {
  if (keys_mode_wanted != 0 && in_foreground()) {
    // Settings that are not the key mode are the user's, made while the program was stopped
    // (stty in the shell): those are the ones to give back at the end. A continue that never
    // followed a stop finds the key mode still on, and changes nothing.
    struct termios now;
    const bool read_now = tcgetattr(STDIN_FILENO, &now) == 0;
    const bool still_ours = read_now && same_settings(now, key_settings);
    if (read_now && !still_ours) {
      original_settings = now;
      make_key_settings();
    }
    if (!still_ours) {
      retaken_count = retaken_count + 1;
    }
    take_terminal();
  }
}

constexpr int signal_slots = 129;  // enough for any system's last signal number, plus one
struct sigaction previous_actions[signal_slots];
bool handled[signal_slots];
sigset_t handled_set;  // the ending and stop signals we handle, and SIGCONT
struct sigaction previous_continue_action;

extern "C" void on_ending_signal(int sig) {
  give_terminal_back();
  wipe_note_on_signal();
  // End the way the signal would have ended the program without us (a crash signal caused by
  // a fault raises itself again on return), so a shell sees why the program ended.
  sigaction(sig, &previous_actions[sig], nullptr);
  raise(sig);  // blocked until this handler returns
}

extern "C" void on_stop_signal(int sig) {
  const int saved_errno = errno;
  give_terminal_back();
  wipe_note_on_signal();
  // Stop the default way, with the signal unblocked. Execution carries on here once continued;
  // the continue handler, held off until this one returns, takes the terminal again.
  struct sigaction own;
  sigaction(sig, nullptr, &own);
  signal(sig, SIG_DFL);
  raise(sig);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  sigaction(sig, &own, nullptr);
  // In an orphaned process group the system drops the stop, and no continue follows (held off
  // here, it would be pending): the session leader of its terminal (`xterm -e bigcalc`, `tmux
  // new bigcalc`, `setsid -w bigcalc`), or a program whose shell has gone. It goes on, and needs
  // its key mode again.
  sigset_t pending;
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) != 1) {
    take_terminal_after_stop();
  }
  errno = saved_errno;
}

extern "C" void on_continue(int) {
  const int saved_errno = errno;
  continued_count = continued_count + 1;
  drop_note_on_continue();
  take_terminal_after_stop();
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), struct sigaction* previous) {
  // Whoever started us asked for this signal to be ignored; keep it so. A continue comes
  // whether ignored or not, and the terminal must be taken again all the same.
  if (previous->sa_handler == SIG_IGN && sig != SIGCONT) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  // One handler at a time: the continue handler renews the settings that the others give back.
  action.sa_mask = handled_set;
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// Every ending signal the system has, and the stops; those the C library keeps for itself
// refuse sigaction.
void install_handlers() {
  const int last = last_signal() < signal_slots ? last_signal() : signal_slots - 1;
  sigemptyset(&handled_set);
  sigaddset(&handled_set, SIGCONT);
  for (int sig = 1; sig <= last; ++sig) {
    handled[sig] = (ends_the_process(sig) || stops_the_process(sig)) &&
                   sigaction(sig, nullptr, &previous_actions[sig]) == 0;
    if (handled[sig]) {
      sigaddset(&handled_set, sig);
    }
  }
  for (int sig = 1; sig <= last; ++sig) {
    if (handled[sig]) {
      install(sig, stops_the_process(sig) ? on_stop_signal : on_ending_signal,
              &previous_actions[sig]);
    }
  }
}

// A program started in the background (`bigcalc &`) would read the settings of whatever owns
// the terminal meanwhile, such as the shell's line editor, and give those back at the end. Stop
// the way job-control programs do until the shell brings the program to the foreground. False
// when the program cannot be stopped (SIGTTIN ignored or blocked, or an orphaned process group,
// such as `(bigcalc </dev/tty &)` leaves): it stays in the background, where every read of the
// terminal fails.
bool wait_for_foreground() {
  struct sigaction ttin;
  sigaction(SIGTTIN, nullptr, &ttin);
  sigset_t blocked;
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  for (;;) {
    const pid_t owner = tcgetpgrp(STDIN_FILENO);
    if (owner == -1 || owner == getpgrp()) {
      return true;
    }
    if (ttin.sa_handler == SIG_IGN || sigismember(&blocked, SIGTTIN) == 1) {
      return false;
    }
    const std::sig_atomic_t before = continued_count;
    kill(0, SIGTTIN);  // to the whole process group, as a background read would do
    if (continued_count == before) {
      return false;  // never stopped
    }
  }
}

// Keys from a terminal that the program can never read: in the background and unable to stop,
// it would otherwise wait for bytes that the foreground job gets. Each read fails with EIO, as a
// read of the terminal would, and the terminal is left untouched.
class unreadable_keyboard final : public keyboard {
 public:
  int read_key() override { return input_failed; }
  void echo(char) override {}
  int input_error() const override { return EIO; }
};

// The echo, gathered while more keys are already waiting and written in one go before the
// program waits: a pasted number costs a write per block, not per digit.
class echo_output {
 public:
  void add(char c) {
    if (fd < 0) {
      return;
    }
    if (used_ == sizeof held_) {
      flush();
    }
    held_[used_++] = c;
  }
  // A failed echo is not worth ending the program for: the digits are taken all the same.
  void flush() {
    if (used_ > 0) {
      write_all(fd, held_, used_);
      used_ = 0;
    }
  }

  int fd = -1;

 private:
  char held_[4096];
  std::size_t used_ = 0;
};

// Standard input, read in blocks so that a pasted or piped number costs one call per block, or
// sparingly, a byte at a time, once the keys still wanted are few: what is typed after them is
// left where it is, for the next program.
class descriptor_source final : public byte_source {
 public:
  descriptor_source(int fd, echo_output& echo) : fd_(fd), echo_(echo) {}

  int read_byte(int timeout_ms) override {
    while (next_ == filled_) {
      if (state_ != open) {
        return state_ == ended ? end_of_input : input_failed;
      }
      if (take_watched()) {
        continue;
      }
      echo_.flush();  // what has been typed shows before the wait
      if (watching_ && !claimed_) {
        // Until this key is read the descriptor is ours; what the watcher got first, first.
        watcher_.claim();
        claimed_ = true;
        if (take_watched()) {
          continue;
        }
      }
      if (!wait_readable(timeout_ms)) {
        return timed_out;
      }
      read_block(enter_after_retake());
    }
    return buffer_[next_++];
  }

  int error() const override { return error_; }
  bool byte_waiting() const override { return next_ != filled_; }

  // Reads the bytes already waiting, without waiting for more. They were typed while the
  // terminal was still in its line mode, which turned Enter into a line feed when
  // `enter_became_line_feed`: those line feeds are Enter.
  void read_typed_ahead(bool enter_became_line_feed) {
    seen_retaken_ = retaken_count;
    if (next_ == filled_ && state_ == open && wait_readable(0)) {
      read_block(enter_became_line_feed);
    }
  }

  // With the terminal's own signal keys off, these bytes end the program as those keys would:
  // at once, wherever it is, once start_watching() has a thread read the input whenever the
  // program is not reading it itself (without one, as soon as the program reads them).
  void act_on_signal_keys(signal_keys keys) {
    signal_keys_ = keys;
    acting_on_signal_keys_ = true;
  }
  void start_watching() {
    if (acting_on_signal_keys_) {
      watching_ = watcher_.start(fd_, signal_keys_);
    }
  }

  // From now on a read takes one byte, the fewest a key can need.
  void read_sparingly() { sparing_ = true; }

  // A key has been read: the watcher may read again. With `last` nothing more is read at all.
  void key_read(bool last) {
    if (last) {
      stop_watching();
      state_ = ended;
    } else if (claimed_) {
      watcher_.release();
      claimed_ = false;
    }
  }

  void stop_watching() {
    watcher_.stop();
    watching_ = claimed_ = false;
  }

 private:
  enum state { open, ended, failed };

  // Bytes that the watcher read meanwhile, into the empty buffer; false when there were none.
  // Their signal keys have been acted on.
  bool take_watched() {
    if (!watching_) {
      return false;
    }
    const std::size_t got = watcher_.take(buffer_, sizeof buffer_);
    if (got == 0) {
      return false;
    }
    next_ = 0;
    filled_ = got;
    translate(enter_after_retake(), false);
    return true;
  }

  // False when nothing came within timeout_ms. An error shows itself in the read that follows.
  // In the background (moved there with `bg`, or left there by a shell that has gone) the wait
  // would last until the user typed to someone else: first stop until `fg`, as a read from the
  // background would, or, where no stop can come (an orphaned group), go on to the read, which
  // fails. The terminal can also be taken from us during the wait with no signal to say so (the
  // script that started us ends and its shell takes the terminal back), so an endless wait on
  // our controlling terminal looks again every so often.
  bool wait_readable(int timeout_ms) {
    constexpr int foreground_look_ms = 250;
    struct pollfd p {
      fd_, POLLIN, 0
    };
    for (;;) {
      // Bytes already there are read at once (the read meets job control itself): reading a
      // byte at a time, this saves a call per byte.
      int ready = poll(&p, 1, 0);
      if (ready == 0 && timeout_ms != 0) {
        if (!in_foreground() && !wait_for_foreground()) {
          return true;
        }
        const bool endless = timeout_ms < 0 && controlling != 0;
        ready = poll(&p, 1, endless ? foreground_look_ms : timeout_ms);
        if (ready == 0 && endless) {
          continue;
        }
      }
      if (ready >= 0 || errno != EINTR) {
        return ready != 0;
      }
    }
  }

  // Bytes that arrived while a stop had the terminal in the shell's line mode are judged as
  // bytes typed ahead of the start are.
  bool enter_after_retake() {
    const std::sig_atomic_t retaken = retaken_count;
    const bool after = retaken != seen_retaken_ && line_feed_was_enter != 0;
    seen_retaken_ = retaken;
    return after;
  }

  // One read into the empty buffer: a block, or a byte when reading sparingly. Nothing happens
  // when a descriptor left non-blocking by someone else had nothing after all: the caller waits
  // again.
  void read_block(bool enter_became_line_feed) {
    const ssize_t got = read(fd_, buffer_, sparing_ ? 1 : sizeof buffer_);
    if (got < 0) {
      if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
        state_ = failed;
        error_ = errno;
      }
      return;
    }
    if (got == 0) {
      state_ = ended;  // end of file, or a terminal that has gone away
      return;
    }
    next_ = 0;
    filled_ = static_cast<std::size_t>(got);
    translate(enter_became_line_feed, acting_on_signal_keys_);
  }

  // The bytes just put in the buffer, as keys: line feeds typed as Enter made Enter again, and
  // the signal keys acted on unless the watcher has done so.
  void translate(bool enter_became_line_feed, bool signal_keys_unseen) {
    if (enter_became_line_feed) {
      for (std::size_t i = 0; i < filled_; ++i) {
        if (buffer_[i] == '\n') {
          buffer_[i] = '\r';
        }
      }
    }
    if (signal_keys_unseen) {
      signal_keys_.act_on(buffer_, filled_);
    }
  }

  int fd_;
  echo_output& echo_;
  state state_ = open;
  int error_ = 0;
  std::sig_atomic_t seen_retaken_ = 0;
  bool sparing_ = false;
  bool acting_on_signal_keys_ = false;
  signal_keys signal_keys_{};
  input_watcher watcher_;
  bool watching_ = false;
  bool claimed_ = false;  // the watcher leaves the descriptor to us until the key is read
  unsigned char buffer_[65536];
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

class terminal_keyboard final : public keyboard {
 public:
  explicit terminal_keyboard(bool is_terminal) : keys_(bytes, is_terminal) {}

  int read_key() override {
    const int code = keys_.read_key();
    bytes.key_read(keys_left_ > 0 && --keys_left_ == 0);
    return code;
  }
  int input_error() const override { return keys_.input_error(); }
  void echo(char c) override { echo_out.add(c); }
  void flush_echo() override { echo_out.flush(); }
  bool key_waiting() const override { return keys_.key_waiting(); }
  void last_keys(int count) override {
    keys_left_ = count;
    bytes.read_sparingly();
    if (count <= 0) {
      bytes.key_read(true);
    }
  }

  echo_output echo_out;
  descriptor_source bytes{STDIN_FILENO, echo_out};
  descriptor_buffer standard_output{STDOUT_FILENO};

 private:
  key_reader keys_;
  int keys_left_ = -1;  // codes still to read, once last_keys() has said; -1 before
};

terminal_keyboard* the_keyboard = nullptr;
unreadable_keyboard background_terminal;
std::streambuf* previous_output = nullptr;
bool handlers_installed = false;
bool continue_was_blocked = false;  // SIGCONT, as found at start

// A terminal for the echo, above the standard three (above_standard.h). O_NOCTTY: a process
// without a controlling terminal must not gain one by echoing.
int open_echo_terminal(const char* name) {
  const int fd = name != nullptr ? open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
  return fd > STDERR_FILENO ? fd : above_standard(fd);
}

}  // namespace

session::session() {
  // Everything that can fail for want of memory comes before the terminal is touched.
  const bool from_terminal = isatty(STDIN_FILENO) != 0;
  the_keyboard = new terminal_keyboard(from_terminal);
  previous_output = std::cout.rdbuf(&the_keyboard->standard_output);
  // The keys are echoed where they are typed: on the terminal they come from, which need not be
  // the controlling one (a program started by setsid has none), or else on the controlling
  // terminal of a user piping the keys in.
  controlling = from_terminal && tcgetpgrp(STDIN_FILENO) != -1 ? 1 : 0;
  the_keyboard->echo_out.fd =
      open_echo_terminal(from_terminal && controlling == 0 ? ttyname(STDIN_FILENO) : "/dev/tty");
  attach(the_keyboard);
  if (!from_terminal) {
    return;
  }
  // Blocked by whoever started us, a continue would never reach on_continue: after `fg` the
  // program would go on in the shell's line mode. It is ours to see until the end.
  sigset_t just_continue;
  sigemptyset(&just_continue);
  sigaddset(&just_continue, SIGCONT);
  sigset_t found_mask;
  pthread_sigmask(SIG_UNBLOCK, &just_continue, &found_mask);
  continue_was_blocked = sigismember(&found_mask, SIGCONT) == 1;
  sigaction(SIGCONT, nullptr, &previous_continue_action);
  if (controlling != 0) {
    sigemptyset(&handled_set);
    install(SIGCONT, on_continue, &previous_continue_action);
    if (!wait_for_foreground()) {
      sigaction(SIGCONT, &previous_continue_action, nullptr);
      attach(&background_terminal);
      return;
    }
  }
  if (tcgetattr(STDIN_FILENO, &original_settings) != 0) {
    if (controlling != 0) {
      sigaction(SIGCONT, &previous_continue_action, nullptr);
    }
    return;
  }
  make_key_settings();
  if (controlling == 0) {
    the_keyboard->bytes.act_on_signal_keys(
        signal_keys{original_settings.c_cc[VINTR], original_settings.c_cc[VQUIT]});
  }
  install_handlers();
  // Installed afresh so that it, too, holds the other handlers off while it runs.
  install(SIGCONT, on_continue, &previous_continue_action);
  handlers_installed = true;
  allow_notes();  // the handlers wipe a note on the way out
  keys_mode_wanted = 1;
  take_terminal();
  the_keyboard->bytes.read_typed_ahead(line_feed_was_enter != 0);
  the_keyboard->bytes.start_watching();
}

session::~session() {
  the_keyboard->bytes.stop_watching();  // no byte is read after the program is done with keys
  if (handlers_installed) {
    // Held back until the handlers are the ones found at start, so that no signal in between
    // can find the terminal given back but the program's own handler still in place, or the
    // reverse.
    sigset_t previous_mask;
    pthread_sigmask(SIG_BLOCK, &handled_set, &previous_mask);
    keys_mode_wanted = 0;
    give_terminal_back();
    for (int sig = 1; sig < signal_slots; ++sig) {
      if (handled[sig]) {
        sigaction(sig, &previous_actions[sig], nullptr);
        handled[sig] = false;
      }
    }
    sigaction(SIGCONT, &previous_continue_action, nullptr);
    handlers_installed = false;
    pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  }
  if (continue_was_blocked) {
    sigset_t just_continue;
    sigemptyset(&just_continue);
    sigaddset(&just_continue, SIGCONT);
    pthread_sigmask(SIG_BLOCK, &just_continue, nullptr);
    continue_was_blocked = false;
  }
  attach(nullptr);
  the_keyboard->echo_out.flush();
  std::cout.flush();
  std::cout.rdbuf(previous_output);
  if (the_keyboard->echo_out.fd >= 0) {
    close(the_keyboard->echo_out.fd);
  }
  delete the_keyboard;
  the_keyboard = nullptr;
}

std::string output_failure() {
  return the_keyboard != nullptr ? the_keyboard->standard_output.failure() : std::string();
}

}  // namespace console
