// The session on a POSIX terminal (console.h), which wires together the keys (descriptor_source.h),
// their echo (echo_output.h), standard output, the terminal's key mode (key_mode.h and
// terminal_events.h) and the signals and stops (job_control.h), in the order each needs the others.
// Only POSIX calls: nothing here is particular to one system.
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "console.h"
#include "descriptor_source.h"
#include "echo_output.h"
#include "job_control.h"
#include "key_mode.h"
#include "key_reader.h"
#include "note.h"
#include "output.h"
#include "signal_keys.h"
#include "signal_shared.h"
#include "terminal_events.h"

namespace console {

namespace {

// Keys from standard input, their echo held back while more keys are waiting, and the count of
// the keys still wanted once last_keys() has said.
class terminal_keyboard final : public keyboard {
 public:
  terminal_keyboard(descriptor_source& bytes, echo_output& echo, bool is_terminal)
      : bytes_(bytes), echo_(echo), keys_(bytes, is_terminal) {}

  int read_key() override {
    const int code = keys_.read_key();
    bytes_.key_read(keys_left_ > 0 && --keys_left_ == 0);
    return code;
  }
  int input_error() const override { return keys_.input_error(); }
  void echo(char c) override { echo_.add(c); }
  void flush_echo() override { echo_.flush(); }
  bool key_waiting() const override { return keys_.key_waiting(); }
  void keep_watch() override {
    bytes_.keep_watch();
    look_at_the_foreground();
  }
  void last_keys(int count) override {
    keys_left_ = count;
    bytes_.read_sparingly();
    if (count <= 0) {
      bytes_.key_read(true);
    }
  }

 private:
  descriptor_source& bytes_;
  echo_output& echo_;
  key_reader keys_;
  int keys_left_ = -1;  // codes still to read, once last_keys() has said; -1 before
};

// Keys from a terminal that the program can never read: in the background and unable to stop,
// it would otherwise wait for bytes that the foreground job gets. Each read fails with EIO, as a
// read of the terminal would, and the terminal is left untouched.
class unreadable_keyboard final : public keyboard {
 public:
  int read_key() override { return input_failed; }
  void echo(char) override {}
  int input_error() const override { return EIO; }
};

// What a session holds, made in one piece before the terminal is touched, so that a want of
// memory ends the program before anything needs giving back.
struct session_parts {
  explicit session_parts(bool from_terminal) : keyboard(bytes, echo, from_terminal) {}

  descriptor_buffer standard_output{STDOUT_FILENO};
  std::streambuf* previous_output = nullptr;
  echo_output echo;
  descriptor_source bytes{STDIN_FILENO, echo};
  terminal_keyboard keyboard;
  unreadable_keyboard background_terminal;
};

session_parts* parts = nullptr;

// The keys from standard input's terminal, in the key mode, as the session's last step. It ends
// in one of three ways: in the background with no way to the foreground, the keys unreadable
// and the terminal untouched; with settings that cannot be read, the keys read as they come and
// the terminal untouched; or in the key mode, with every handler in place to give it back.
void take_the_terminal() {
  if (!come_to_foreground_at_start()) {
    attach(&parts->background_terminal);
    return;
  }
  if (!read_found_settings()) {
    drop_continue_handler();
    return;
  }
  parts->bytes.read_signal_keys(how_signal_keys_are_read());
  install_handlers();
  allow_notes();  // the handlers wipe a note on the way out
  start_key_mode();
  parts->bytes.read_typed_ahead();
  parts->bytes.start_watching();
}

}  // namespace

session::session() {
  const bool from_terminal = isatty(STDIN_FILENO) != 0;
  parts = new session_parts(from_terminal);
  parts->previous_output = std::cout.rdbuf(&parts->standard_output);
  // The keys are echoed where they are typed: on the terminal they come from, which need not be
  // the controlling one (a program started by setsid has none), or else on the controlling
  // terminal of a user piping the keys in.
  signal_shared.controlling = from_terminal && tcgetpgrp(STDIN_FILENO) != -1 ? 1 : 0;
  if (from_terminal && signal_shared.controlling == 0) {
    parts->echo.open(ttyname(STDIN_FILENO), STDIN_FILENO);
  } else {
    parts->echo.open("/dev/tty");
  }
  attach(&parts->keyboard);
  if (from_terminal) {
    take_the_terminal();
  }
}

session::~session() {
  parts->bytes.stop_watching();  // no byte is read after the program is done with keys
  restore_signals();             // the terminal given back on the way
  attach(nullptr);
  parts->echo.flush();
  std::cout.flush();
  std::cout.rdbuf(parts->previous_output);
  delete parts;  // the echo's terminal closed
  parts = nullptr;
}

std::string output_failure() {
  return parts != nullptr ? parts->standard_output.failure() : std::string();
}

}  // namespace console
