// Turning the bytes a terminal (or a pipe) delivers into key codes, as console::read_key()
// reports them. Used by the POSIX console and by tests that feed keys from memory.
#ifndef BIGCALC_KEY_READER_H
#define BIGCALC_KEY_READER_H

#include <cstddef>
#include <vector>

#include "console.h"
#include "key_grammar.h"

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
// they are read by the terminal protocol's grammar (key_grammar.h): a special key is two codes,
// the way a PC console reports such keys; a character is one, whatever its length in UTF-8; a
// terminal's reports are no key at all; a lone Esc is 27, once the wait has passed with nothing
// after it. Otherwise each byte is one code.
class key_reader {
 public:
  key_reader(byte_source& bytes, bool decode_sequences)
      : bytes_(bytes), decode_(decode_sequences) {}
  int read_key();
  int input_error() const { return bytes_.error(); }
  // True when read_key() has (at least the start of) a key in hand and will not wait for one.
  bool key_waiting() const {
    return pending_ >= 0 || start_ < held_.size() || bytes_.byte_waiting();
  }

  // How long the bytes of one sequence may lag behind the one before. Terminals send a sequence
  // in one write, so only a slow remote link comes near this; a lone Esc costs this much delay,
  // and a sequence left unfinished this long is read as the keys its bytes are.
  static constexpr int sequence_timeout_ms = 100;

 private:
  bool take_more();

  byte_source& bytes_;
  bool decode_;
  int pending_ = -1;  // the second code of a special key, once the lead has been delivered
  // Bytes read but not yet taken by a key: the start of one still unknown, or those after it.
  std::vector<unsigned char> held_;
  std::size_t start_ = 0;
  // The wait passed after the last of them: the keys they hold are known without more.
  bool gap_after_held_ = false;
  // How far the key at start_ has been decoded, while it is not known yet.
  decode_progress progress_;
};

}  // namespace console

#endif
