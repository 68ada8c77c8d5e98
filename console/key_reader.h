// Turning the bytes a terminal (or a pipe) delivers into key codes, as console::read_key()
// reports them. Used by the POSIX console and by tests that feed keys from memory.
#ifndef BIGCALC_KEY_READER_H
#define BIGCALC_KEY_READER_H

#include <cstddef>

#include "console.h"

namespace console {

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
  // True when the next read_byte() has a byte in hand and will not wait for one.
  virtual bool byte_waiting() const { return false; }
};

// Bytes held in memory, all of them already there: it never times out.
class memory_source final : public byte_source {
 public:
  memory_source(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  int read_byte(int timeout_ms) override;
  bool byte_waiting() const override { return read_ < size_; }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t read_ = 0;
};

// Turns input bytes into key codes. With decode_sequences set (the bytes come from a terminal)
// they are read by the grammar of the terminal protocol (ECMA-48 control sequences, SS3, the
// control strings and mouse reports): a sequence that names a special key becomes two codes,
// the way a PC console reports such keys; the keypad's Enter is 13; a terminal's replies and
// mouse reports are no key at all; a lone Esc is 27. Otherwise each byte is one code.
class key_reader {
 public:
  key_reader(byte_source& bytes, bool decode_sequences)
      : bytes_(bytes), decode_(decode_sequences) {}
  int read_key();
  int input_error() const { return bytes_.error(); }
  // True when read_key() has (at least the start of) a key in hand and will not wait for one.
  bool key_waiting() const { return pending_ >= 0 || held_count_ > 0 || bytes_.byte_waiting(); }

  // How long the bytes of one sequence may lag behind the one before. Terminals send a sequence
  // in one write, so only a slow remote link comes near this; a lone Esc costs this much delay,
  // and a control string that never ends is given up after this long a gap.
  static constexpr int sequence_timeout_ms = 100;

 private:
  struct sequence;
  int next_byte(int timeout_ms);
  void hold(int b);
  int read_sequence();
  int special(int lead, int code);
  int key_of_csi(const sequence& s, int final);
  int key_of_ss3(const sequence& s, int final);

  byte_source& bytes_;
  bool decode_;
  int pending_ = -1;  // the second code of a special key, once the lead has been delivered
  int held_[2] = {};  // bytes read too far ahead, to be read again
  int held_count_ = 0;
};

}  // namespace console

#endif
