#include <cassert>

#include "key_reader.h"

namespace console {

namespace {

constexpr int esc = 27;

// Modifier flags as xterm encodes them in a sequence's parameter (less one).
constexpr int shift_flag = 1;
constexpr int alt_flag = 2;
constexpr int ctrl_flag = 4;

// The PC console's codes for the editing keys: without (or with Shift), with Ctrl, with Alt.
// All follow a lead of 224.
enum nav_key { home, up, page_up, left, right, end, down, page_down, insert, del, nav_keys };
constexpr int nav_codes[nav_keys][3] = {
    {71, 119, 151}, {72, 141, 152}, {73, 134, 153}, {75, 115, 155}, {77, 116, 157},
    {79, 117, 159}, {80, 145, 160}, {81, 118, 161}, {82, 146, 162}, {83, 147, 163},
};

// A pair for a key nobody maps, or a sequence cut short: never a digit, never Enter.
constexpr int unknown_lead = 0;
constexpr int unknown_code = 0;

int column(int modifiers) {
  if ((modifiers & ctrl_flag) != 0) {
    return 2;
  }
  if ((modifiers & alt_flag) != 0) {
    return 3;
  }
  return (modifiers & shift_flag) != 0 ? 1 : 0;
}

}  // namespace

int memory_source::read_byte(int /*timeout_ms*/) {
  if (read_ == size_) {
    return end_of_input;
  }
  return data_[read_++];
}

int key_reader::special(int lead, int code) {
  assert(code != 13 && (code < '0' || code > '9'));
  pending_ = code;
  return lead;
}

int key_reader::nav(int key, int modifiers) {
  const int col = column(modifiers);
  return special(224, nav_codes[key][col <= 1 ? 0 : col - 1]);
}

int key_reader::function_key(int number, int modifiers) {
  assert(number >= 1 && number <= 12);
  const int col = column(modifiers);
  if (number <= 10) {
    static constexpr int first[4] = {59, 84, 94, 104};
    return special(0, first[col] + number - 1);
  }
  return special(224, 133 + (number - 11) + 2 * col);
}

int key_reader::next_byte(int timeout_ms) {
  if (held_count_ > 0) {
    const int b = held_[0];
    held_[0] = held_[1];
    --held_count_;
    return b;
  }
  return bytes_.read_byte(timeout_ms);
}

int key_reader::read_key() {
  if (pending_ >= 0) {
    const int code = pending_;
    pending_ = -1;
    return code;
  }
  const int b = next_byte(-1);
  if (b != esc || !decode_) {
    return b;
  }
  return decode_escape();
}

int key_reader::decode_escape() {
  const int b = next_byte(sequence_timeout_ms);
  if (b == '[') {
    return decode_csi(0);
  }
  if (b == 'O') {
    return decode_ss3(0);
  }
  if (b == esc) {
    // Some terminals send Alt with a special key as Esc before the key's own sequence.
    const int c = next_byte(sequence_timeout_ms);
    if (c == '[') {
      return decode_csi(alt_flag);
    }
    if (c == 'O') {
      return decode_ss3(alt_flag);
    }
    if (c < 0) {
      return special(0, 1);  // Alt+Esc
    }
    // Esc, then Alt with some other key: give the Esc now, the rest on the next read.
    held_[0] = esc;
    held_[1] = c;
    held_count_ = 2;
    return esc;
  }
  if (b < 0) {
    return esc;  // nothing followed: the Esc key itself
  }
  // Alt (sent as Esc first) with an ordinary key. Alt with a digit must not enter that digit.
  if (b >= '1' && b <= '9') {
    return special(0, 120 + (b - '1'));
  }
  if (b == '0') {
    return special(0, 129);
  }
  return special(unknown_lead, unknown_code);
}

int key_reader::decode_csi(int modifiers) {
  // ESC [ parameters final, where parameters are numbers separated by ';'.
  int params[2] = {0, 0};
  int count = 0;
  int b = next_byte(sequence_timeout_ms);
  if (b == '[') {
    // The Linux console's F1 to F5: ESC [ [ A to E.
    const int key = next_byte(sequence_timeout_ms);
    if (key >= 'A' && key <= 'E') {
      return function_key(key - 'A' + 1, modifiers);
    }
    return special(unknown_lead, unknown_code);
  }
  // Parameter and intermediate bytes run from 0x20 to 0x3F; anything else ends the sequence.
  while (b >= 0x20 && b <= 0x3F) {
    if (b >= '0' && b <= '9') {
      if (count < 2 && params[count] < 1000) {
        params[count] = params[count] * 10 + (b - '0');
      }
    } else if (b == ';') {
      ++count;
    }
    b = next_byte(sequence_timeout_ms);
  }
  if (b < 0x40 || b > 0x7E) {
    return special(unknown_lead, unknown_code);  // cut short
  }
  if (count >= 1 && params[1] >= 2) {
    modifiers |= (params[1] - 1) & (shift_flag | alt_flag | ctrl_flag);
  }
  const int shared = cursor_or_function_key(b, modifiers);
  if (shared >= 0) {
    return shared;
  }
  switch (b) {
    case 'a':  // rxvt: Shift with an arrow
      return nav(up, modifiers | shift_flag);
    case 'b':
      return nav(down, modifiers | shift_flag);
    case 'c':
      return nav(right, modifiers | shift_flag);
    case 'd':
      return nav(left, modifiers | shift_flag);
    case 'Z':
      return special(0, 15);  // Shift+Tab
    case '$':                 // rxvt: Shift, Ctrl, or both, in place of '~'
      return tilde_key(params[0], modifiers | shift_flag);
    case '^':
      return tilde_key(params[0], modifiers | ctrl_flag);
    case '@':
      return tilde_key(params[0], modifiers | shift_flag | ctrl_flag);
    case '~':
      return tilde_key(params[0], modifiers);
    default:
      return special(unknown_lead, unknown_code);
  }
}

// The keys that both kinds of sequence name by their last byte alone; -1 for any other byte.
int key_reader::cursor_or_function_key(int final, int modifiers) {
  switch (final) {
    case 'A':
      return nav(up, modifiers);
    case 'B':
      return nav(down, modifiers);
    case 'C':
      return nav(right, modifiers);
    case 'D':
      return nav(left, modifiers);
    case 'H':
      return nav(home, modifiers);
    case 'F':
      return nav(end, modifiers);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return function_key(final - 'P' + 1, modifiers);
    default:
      return -1;
  }
}

int key_reader::tilde_key(int number, int modifiers) {
  switch (number) {
    case 1:
    case 7:
      return nav(home, modifiers);
    case 2:
      return nav(insert, modifiers);
    case 3:
      return nav(del, modifiers);
    case 4:
    case 8:
      return nav(end, modifiers);
    case 5:
      return nav(page_up, modifiers);
    case 6:
      return nav(page_down, modifiers);
    default:
      break;
  }
  if (number >= 11 && number <= 15) {
    return function_key(number - 10, modifiers);
  }
  if (number >= 17 && number <= 21) {
    return function_key(number - 11, modifiers);
  }
  if (number == 23 || number == 24) {
    return function_key(number - 12, modifiers);
  }
  return special(unknown_lead, unknown_code);
}

int key_reader::decode_ss3(int modifiers) {
  // ESC O final, with an optional modifier digit before the final on some terminals.
  int b = next_byte(sequence_timeout_ms);
  if (b >= '2' && b <= '8') {
    modifiers |= (b - '1') & (shift_flag | alt_flag | ctrl_flag);
    b = next_byte(sequence_timeout_ms);
  }
  const int shared = cursor_or_function_key(b, modifiers);
  return shared >= 0 ? shared : special(unknown_lead, unknown_code);
}

}  // namespace console
