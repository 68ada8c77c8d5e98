// Key reads and echo for an interactive console program.
//
// read_key() delivers one code per call, without echo and without waiting for a line; Enter is
// 13. A special key (an arrow, Delete, F1...) is two codes: a lead of 0 or 224, then a code that
// is never a digit or 13. echo() shows one character on the user's terminal, apart from standard
// output. A program takes over the real console with a `session`; tests route both calls to
// memory with attach(). How terminal bytes become key codes is in key_reader.h.
#ifndef BIGCALC_CONSOLE_H
#define BIGCALC_CONSOLE_H

#include <string>

namespace console {

inline constexpr int end_of_input = -1;
inline constexpr int input_failed = -3;

// 0 to 255; end_of_input once no key can come any more; input_failed once reading has failed.
int read_key();
// Why reading failed (an errno value) once read_key() has returned input_failed; 0 before.
int input_error();
// Shows one character on the user's terminal. It may be held back while more keys are already
// waiting, but is shown before read_key() waits for one, and by flush_echo().
void echo(char c);
// Shows every echo held back, at once: before writing to standard output, which may be the
// same terminal.
void flush_echo();
// True when read_key() has a key in hand and will not wait: output meant to be seen before the
// next wait may then be held back.
bool key_waiting();
// From long work, now and then (well under a tenth of a second apart): keeps watch on the keys
// where the program must see some of them at once (the interrupt and quit keys of a terminal
// that is not its controlling one) and no thread of its own can. Costs next to nothing.
void keep_watch();
// Only `count` more codes will be read (the answers to a program's last questions): from now
// on each read takes from the input only the bytes its key needs, and once the last code is
// read nothing more is, so that keys typed beyond it stay for whoever reads the input next (the
// shell). Until then input is read in blocks, as a long paste needs.
void last_keys(int count);
// Why writing standard output failed, once a write through std::cout under a session has
// failed; empty otherwise.
std::string output_failure();

// Where read_key() and echo() go.
class keyboard {
 public:
  virtual ~keyboard() = default;
  virtual int read_key() = 0;
  virtual void echo(char c) = 0;
  virtual int input_error() const { return 0; }
  virtual void flush_echo() {}
  virtual bool key_waiting() const { return false; }
  virtual void last_keys(int /*count*/) {}
  virtual void keep_watch() {}
};

// Routes read_key() and echo() to `k` (which must outlive its use), or to nothing when null:
// then read_key() reports end_of_input and echo() drops the character.
void attach(keyboard* k);

// The process's own console, for the lifetime of the object. std::cout writes standard output
// in full (see output.h). On a POSIX terminal: keys come from standard input, switched to deliver
// each key at once without echo (given back as it was found on every way out, including the
// signals that end or suspend the program); the echo goes to the terminal on standard input, or
// with input from elsewhere to the controlling terminal, or nowhere when there is none.
class session {
 public:
  session();
  ~session();
  session(const session&) = delete;
  session& operator=(const session&) = delete;
};

}  // namespace console

#endif
