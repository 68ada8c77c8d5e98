#include "key_reader.h"

#include <cassert>

namespace console {

namespace {

constexpr int esc = 0x1B;
constexpr int bel = 0x07;
constexpr int can = 0x18;  // cancels the sequence it interrupts
constexpr int sub = 0x1A;  // likewise
constexpr int del = 0x7F;  // ignored inside a sequence

// Returned inside the reader for a sequence that is a terminal's report, not a key.
constexpr int no_key = -10;

// Modifier flags as xterm encodes them in a sequence's parameter (less one).
constexpr int shift_flag = 1;
constexpr int alt_flag = 2;
constexpr int ctrl_flag = 4;

// The PC console's codes for the editing keys: without (or with Shift), with Ctrl, with Alt.
// All follow a lead of 224.
enum nav_key { home, up, page_up, left, right, end, down, page_down, insert, del_key, nav_keys };
constexpr int nav_codes[nav_keys][3] = {
    {71, 119, 151}, {72, 141, 152}, {73, 134, 153}, {75, 115, 155}, {77, 116, 157},
    {79, 117, 159}, {80, 145, 160}, {81, 118, 161}, {82, 146, 162}, {83, 147, 163},
};

// A pair for a key nobody maps, or a sequence cut short: never a digit, never Enter.
constexpr int unknown_lead = 0;
constexpr int unknown_code = 0;

// The classes of byte the grammar tells apart (ECMA-48 and the DEC parsers that follow it).
bool is_intermediate(int b) {
  return b >= 0x20 && b <= 0x2F;
}
bool is_parameter(int b) {
  return b >= 0x30 && b <= 0x3F;
}
bool is_final(int b) {
  return b >= 0x40 && b <= 0x7E;
}
// '<', '=', '>' and '?' open the parameters of a private sequence: terminals use them for their
// replies and mouse reports, never for a key.
bool is_private_marker(int b) {
  return b >= 0x3C && b <= 0x3F;
}

int column(int modifiers) {
  if ((modifiers & ctrl_flag) != 0) {
    return 2;
  }
  if ((modifiers & alt_flag) != 0) {
    return 3;
  }
  return (modifiers & shift_flag) != 0 ? 1 : 0;
}

// The modifiers a parameter carries: 2 is Shift, 3 Alt, 5 Ctrl and so on; 0 and 1 are none.
int modifiers_of(int parameter) {
  return parameter >= 2 ? (parameter - 1) & (shift_flag | alt_flag | ctrl_flag) : 0;
}

}  // namespace

// Where reading a sequence has got to, and what it has gathered so far.
struct key_reader::sequence {
  enum state {
    escape,                 // after Esc
    escape_escape,          // after two: Alt with a key that sends a sequence, or Esc then Alt+key
    csi_entry,              // after Esc [
    csi_parameter,          // in the parameters of a control sequence
    csi_intermediate,       // in its intermediate bytes
    csi_ignore,             // malformed: read up to its final byte and forget it
    linux_function,         // after Esc [ [, the Linux console's F1 to F5
    ss3,                    // after Esc O: an optional parameter, then the final byte
    mouse_report,           // after Esc [ M: three bytes of an old-style mouse report
    control_string,         // OSC, DCS, SOS, PM or APC: up to its terminator
    control_string_escape,  // an Esc inside one: the terminator's start, or a new sequence
  };
  state at = escape;
  int modifiers = 0;
  int parameters[2] = {0, 0};
  int parameter_count = 0;  // parameters begun (numbers separated by ';')
  bool in_subparameter = false;
  bool is_private = false;
  bool has_intermediate = false;
  bool ends_on_bel = false;  // OSC: BEL ends it as well as ST
  int length = 0;            // bytes read into a control string or a mouse report
};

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

namespace {

int nav_code(nav_key key, int modifiers) {
  const int col = column(modifiers);
  return nav_codes[key][col <= 1 ? 0 : col - 1];
}

// F1 to F12: {lead, code}.
void function_codes(int number, int modifiers, int* lead, int* code) {
  assert(number >= 1 && number <= 12);
  const int col = column(modifiers);
  if (number <= 10) {
    static constexpr int first[4] = {59, 84, 94, 104};
    *lead = 0;
    *code = first[col] + number - 1;
  } else {
    *lead = 224;
    *code = 133 + (number - 11) + 2 * col;
  }
}

// The keys that CSI and SS3 both name by their final byte alone: {lead, code}, or false.
bool final_byte_key(int final, int modifiers, int* lead, int* code) {
  static constexpr struct {
    char final;
    nav_key key;
  } cursor[] = {{'A', up}, {'B', down}, {'C', right}, {'D', left}, {'H', home}, {'F', end}};
  for (const auto& c : cursor) {
    if (final == c.final) {
      *lead = 224;
      *code = nav_code(c.key, modifiers);
      return true;
    }
  }
  if (final >= 'P' && final <= 'S') {
    function_codes(final - 'P' + 1, modifiers, lead, code);
    return true;
  }
  return false;
}

// The vt220 keys, Esc [ number ~ (or rxvt's $ ^ @ in place of ~): {lead, code}, or false.
bool numbered_key(int number, int modifiers, int* lead, int* code) {
  static constexpr nav_key editing[] = {home, insert, del_key, end, page_up, page_down, home, end};
  if (number >= 1 && number <= 8) {
    *lead = 224;
    *code = nav_code(editing[number - 1], modifiers);
    return true;
  }
  // F1 to F12 are 11-15, 17-21, 23-24: the gaps are where the vt220 had no key.
  static constexpr int function_numbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int f = 0; f < 12; ++f) {
    if (number == function_numbers[f]) {
      function_codes(f + 1, modifiers, lead, code);
      return true;
    }
  }
  return false;
}

}  // namespace

int key_reader::key_of_csi(const sequence& s, int final) {
  if (s.is_private) {
    return no_key;  // a reply or an SGR mouse report
  }
  int modifiers = s.modifiers;
  if (s.parameter_count >= 2) {
    modifiers |= modifiers_of(s.parameters[1]);
  }
  int lead = unknown_lead;
  int code = unknown_code;
  if (s.has_intermediate) {
    return special(lead, code);
  }
  switch (final) {
    case '~':
      break;
    case '$':  // rxvt: Shift, Ctrl, or both, in place of '~'
      modifiers |= shift_flag;
      break;
    case '^':
      modifiers |= ctrl_flag;
      break;
    case '@':
      modifiers |= shift_flag | ctrl_flag;
      break;
    case 'a':  // rxvt: Shift with an arrow
    case 'b':
    case 'c':
    case 'd':
      final_byte_key(final - 'a' + 'A', modifiers | shift_flag, &lead, &code);
      return special(lead, code);
    case 'Z':
      return special(0, 15);  // Shift+Tab
    default:
      final_byte_key(final, modifiers, &lead, &code);
      return special(lead, code);
  }
  numbered_key(s.parameters[0], modifiers, &lead, &code);
  return special(lead, code);
}

int key_reader::key_of_ss3(const sequence& s, int final) {
  // One parameter is the modifier itself (Esc O 5 A); with two it is the second (Esc O 1 ; 5 A).
  int modifiers = s.modifiers;
  if (s.parameter_count >= 1) {
    modifiers |= modifiers_of(s.parameters[s.parameter_count >= 2 ? 1 : 0]);
  }
  if (final == 'M') {
    return '\r';  // the keypad's Enter, in application mode
  }
  int lead = unknown_lead;
  int code = unknown_code;
  if (final >= 'a' && final <= 'd') {
    // rxvt: Ctrl with an arrow
    final_byte_key(final - 'a' + 'A', modifiers | ctrl_flag, &lead, &code);
  } else {
    final_byte_key(final, modifiers, &lead, &code);
  }
  return special(lead, code);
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

void key_reader::hold(int b) {
  assert(held_count_ < 2);
  held_[held_count_++] = b;
}

int key_reader::read_key() {
  if (pending_ >= 0) {
    const int code = pending_;
    pending_ = -1;
    return code;
  }
  for (;;) {
    const int b = next_byte(-1);
    if (b != esc || !decode_) {
      return b;
    }
    const int key = read_sequence();
    if (key != no_key) {
      return key;
    }
  }
}

// Reads what follows an Esc, one byte at a time, each within the sequence timeout. Returns the
// first code of the key it names, or no_key for a report.
int key_reader::read_sequence() {
  sequence s;
  for (;;) {
    const int b = next_byte(sequence_timeout_ms);
    // A gap, the end of input or a failure: the sequence stops where it is. A read error stays
    // with the source and is reported by the next read.
    const bool gap = b < 0;
    switch (s.at) {
      case sequence::escape:
        if (gap) {
          return esc;  // the Esc key itself
        }
        switch (b) {
          case '[':
            s.at = sequence::csi_entry;
            continue;
          case 'O':
            s.at = sequence::ss3;
            continue;
          case esc:
            s.at = sequence::escape_escape;
            continue;
          case ']':
            s.ends_on_bel = true;
            s.at = sequence::control_string;
            continue;
          case 'P':
          case 'X':
          case '^':
          case '_':
            s.at = sequence::control_string;
            continue;
          default:
            break;
        }
        // Alt (sent as Esc first) with an ordinary key. Alt with a digit must not enter it.
        if (b >= '1' && b <= '9') {
          return special(0, 120 + (b - '1'));
        }
        return b == '0' ? special(0, 129) : special(unknown_lead, unknown_code);

      case sequence::escape_escape:
        // Some terminals send Alt with a special key as Esc before the key's own sequence.
        if (b == '[' || b == 'O') {
          s.modifiers = alt_flag;
          s.at = b == '[' ? sequence::csi_entry : sequence::ss3;
          continue;
        }
        if (gap) {
          return special(0, 1);  // Alt+Esc
        }
        // Esc, then Alt with some other key: give the Esc now, the rest on the next read.
        hold(esc);
        hold(b);
        return esc;

      case sequence::csi_entry:
        if (b == '[') {
          s.at = sequence::linux_function;
          continue;
        }
        if (b == 'M') {
          s.at = sequence::mouse_report;
          continue;
        }
        if (is_private_marker(b)) {
          s.is_private = true;
        }
        s.at = sequence::csi_parameter;
        break;  // and read this byte as a parameter

      case sequence::linux_function:
        if (is_final(b)) {
          if (b >= 'A' && b <= 'E') {
            int lead;
            int code;
            function_codes(b - 'A' + 1, s.modifiers, &lead, &code);
            return special(lead, code);
          }
          return special(unknown_lead, unknown_code);
        }
        if (!gap) {
          hold(b);  // not part of the key: Esc [ [ stood alone
        }
        return special(unknown_lead, unknown_code);

      case sequence::mouse_report:
        // Button and position, one byte each, whatever their values.
        if (gap) {
          // No report followed: some terminals (SCO) send Esc [ M alone for a function key.
          return special(unknown_lead, unknown_code);
        }
        if (++s.length == 3) {
          return no_key;
        }
        continue;

      case sequence::control_string:
        if (gap) {
          // Given up: a string that never ends must not hold the keys after it for longer.
          // Nothing after the introducer at all means Alt with that key.
          return s.length == 0 ? special(unknown_lead, unknown_code) : no_key;
        }
        if (b == esc) {
          s.at = sequence::control_string_escape;
        } else if ((b == bel && s.ends_on_bel) || b == can || b == sub) {
          return no_key;
        } else {
          ++s.length;
        }
        continue;

      case sequence::control_string_escape:
        if (gap) {
          return esc;  // the string was left unended, and the Esc key pressed after it
        }
        if (b != '\\') {
          hold(esc);  // an unended string, and a new sequence after it
          hold(b);
        }
        return no_key;

      case sequence::csi_parameter:
      case sequence::csi_intermediate:
      case sequence::csi_ignore:
      case sequence::ss3:
        break;
    }

    // The body of a control sequence (after Esc [) or of an SS3 (after Esc O).
    if (gap) {
      return special(unknown_lead, unknown_code);  // cut short
    }
    const bool is_ss3 = s.at == sequence::ss3;
    if (is_final(b)) {
      return is_ss3 ? key_of_ss3(s, b) : key_of_csi(s, b);
    }
    if (b == del) {
      continue;
    }
    if (is_parameter(b)) {
      if (s.at == sequence::csi_intermediate) {
        s.at = sequence::csi_ignore;  // parameters after intermediates: malformed
      }
      if (s.at == sequence::csi_ignore) {
        continue;
      }
      if (s.parameter_count == 0) {
        s.parameter_count = 1;
      }
      if (b == ';') {
        ++s.parameter_count;
        s.in_subparameter = false;
      } else if (b == ':') {
        s.in_subparameter = true;
      } else if (is_private_marker(b)) {
        s.is_private = true;
      } else if (!s.in_subparameter && s.parameter_count <= 2) {
        int& p = s.parameters[s.parameter_count - 1];
        if (p < 1000) {
          p = p * 10 + (b - '0');
        }
      }
      continue;
    }
    if (is_intermediate(b)) {
      // rxvt ends shifted keys with '$' straight after the parameters, where it would otherwise
      // be an intermediate byte; private sequences use it as one ("CSI ? ... $ y").
      if (b == '$' && s.at == sequence::csi_parameter && !s.is_private) {
        return key_of_csi(s, b);
      }
      if (s.at != sequence::csi_ignore) {
        s.at = sequence::csi_intermediate;
      }
      s.has_intermediate = true;
      continue;
    }
    // A control byte or one above 0x7F ends the sequence. CAN and SUB cancel it and are gone;
    // anything else (Esc starting the next sequence, CR, ...) is read again as a key of its own.
    if (b != can && b != sub) {
      hold(b);
    }
    return special(unknown_lead, unknown_code);
  }
}

}  // namespace console
