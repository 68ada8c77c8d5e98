// Key reads and echo for an interactive console program.
//
// read_key() delivers one code per call, without echo and without waiting for a line; Enter is
// 13. A special key (an arrow, Delete, F1...) is two codes: a lead of 0 or 224, then a code that
// is never a digit or 13. echo() shows one character on the user's terminal, apart from standard
// output. A program takes over the real console with a `session`; tests route both calls to
// memory with attach().
#ifndef BIGCALC_CONSOLE_H
#define BIGCALC_CONSOLE_H

#include <cstddef>

namespace console {

inline constexpr int end_of_input = -1;
inline constexpr int input_failed = -3;

// 0 to 255; end_of_input once no key can come any more; input_failed once reading has failed.
int read_key();
// Why reading failed (an errno value) once read_key() has returned input_failed; 0 before.
int input_error();
void echo(char c);

// Where read_key() and echo() go.
class keyboard {
 public:
  virtual ~keyboard() = default;
  virtual int read_key() = 0;
  virtual void echo(char c) = 0;
  virtual int input_error() const { return 0; }
};

// Routes read_key() and echo() to `k` (which must outlive its use), or to nothing when null:
// then read_key() reports end_of_input and echo() drops the character.
void attach(keyboard* k);

// A stream of raw input bytes.
class byte_source {
 public:
  static constexpr int timed_out = -2;
  virtual ~byte_source() = default;
  // The next byte (0 to 255), end_of_input, input_failed, or timed_out when none arrived within
  // timeout_ms. A negative timeout waits as long as it takes. End and failure are final.
  virtual int read_byte(int timeout_ms) = 0;
  // The errno value of the failure once read_byte() has returned input_failed.
  virtual int error() const { return 0; }
};

// Bytes held in memory, all of them already there: it never times out.
class memory_source final : public byte_source {
 public:
  memory_source(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  int read_byte(int timeout_ms) override;

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t read_ = 0;
};

// Turns input bytes into key codes. With decode_sequences set (the bytes come from a terminal)
// the escape sequences that terminals send for special keys become two codes each, the way a
// PC console reports such keys, and a lone Esc is 27. Otherwise each byte is one code.
class key_reader {
 public:
  key_reader(byte_source& bytes, bool decode_sequences)
      : bytes_(bytes), decode_(decode_sequences) {}
  int read_key();
  int input_error() const { return bytes_.error(); }

  // How long the bytes of one sequence may lag behind its Esc. Terminals send a sequence in one
  // write, so only a slow remote link comes near this; a lone Esc costs this much delay.
  static constexpr int sequence_timeout_ms = 100;

 private:
  int next_byte(int timeout_ms);
  int decode_escape();
  int decode_csi(int modifiers);
  int decode_ss3(int modifiers);
  int cursor_or_function_key(int final, int modifiers);
  int tilde_key(int number, int modifiers);
  int nav(int key, int modifiers);
  int function_key(int number, int modifiers);
  int special(int lead, int code);

  byte_source& bytes_;
  bool decode_;
  int pending_ = -1;  // the second code of a special key, once the lead has been delivered
  int held_[2] = {};  // bytes read too far ahead, to be read again
  int held_count_ = 0;
};

// The process's own console, for the lifetime of the object. On a POSIX terminal: keys come
// from standard input, switched to deliver each key at once without echo (given back as it was
// found on every way out, including the signals that end or suspend the program); the echo goes
// to the controlling terminal, or nowhere when there is none.
class session {
 public:
  session();
  ~session();
  session(const session&) = delete;
  session& operator=(const session&) = delete;
};

}  // namespace console

#endif
