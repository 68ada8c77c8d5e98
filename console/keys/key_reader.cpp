// Key codes from a byte source (key_reader.h): the bytes a key has not taken yet held, and the
// wait for more while the grammar cannot tell yet which key they are.
#include "key_reader.h"

namespace console {

int memory_source::read_byte(int /*timeout_ms*/) {
  if (read_ == size_) {
    return end_of_input;
  }
  return data_[read_++];
}

// Waits, at most the sequence timeout, for one more byte, and takes with it those already
// waiting. False at a gap, the end of the input or a failure: what is held is all there is for
// now.
bool key_reader::take_more() {
  const int b = bytes_.read_byte(sequence_timeout_ms);
  if (b < 0) {
    return false;
  }
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(start_));
  start_ = 0;
  held_.push_back(static_cast<unsigned char>(b));
  while (bytes_.byte_waiting()) {
    const int next = bytes_.read_byte(0);
    if (next < 0) {
      break;
    }
    held_.push_back(static_cast<unsigned char>(next));
  }
  return true;
}

int key_reader::read_key() {
  if (pending_ >= 0) {
    const int code = pending_;
    pending_ = -1;
    return code;
  }
  if (!decode_) {
    return bytes_.read_byte(-1);
  }
  for (;;) {
    if (start_ == held_.size()) {
      held_.clear();
      start_ = 0;
      gap_after_held_ = false;
      const int b = bytes_.read_byte(-1);
      if (b < 0) {
        return b;  // the end of the input, or a failure
      }
      held_.push_back(static_cast<unsigned char>(b));
    }
    // Decoding goes on from where it stopped as more bytes come: each is looked at once.
    decoded_key key =
        decode_key(held_.data() + start_, held_.size() - start_, gap_after_held_, progress_);
    while (key.used == 0) {
      gap_after_held_ = !take_more();
      key = decode_key(held_.data() + start_, held_.size() - start_, gap_after_held_, progress_);
    }
    start_ += key.used;
    if (key.count == 2) {
      pending_ = key.codes[1];
    }
    if (key.count > 0) {
      return key.codes[0];
    }
  }
}

}  // namespace console
