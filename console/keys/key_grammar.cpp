// The terminal protocol's grammar (key_grammar.h): units of input (a byte, a UTF-8 character),
// the machine's states and each one's transition, and the PC console's codes for the keys the
// sequences name.
#include "key_grammar.h"

#include <cassert>
#include <optional>

namespace console {

namespace {

constexpr int esc = 0x1B;
constexpr int bel = 0x07;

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

// A pair for a key nobody maps, Alt with a key other than a digit, or a sequence that never
// completed: never a digit, never Enter.
constexpr int unknown_lead = 0;
constexpr int unknown_code = 0;

// The code of a character beyond ASCII that Latin-1 lacks.
constexpr int wide_character = 0xFF;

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

decoded_key no_key(std::size_t used) {
  decoded_key k;
  k.used = used;
  return k;
}

decoded_key one_code(int code, std::size_t used) {
  decoded_key k;
  k.used = used;
  k.count = 1;
  k.codes[0] = code;
  return k;
}

decoded_key special(int lead, int code, std::size_t used) {
  assert(code != 13 && (code < '0' || code > '9'));
  decoded_key k;
  k.used = used;
  k.count = 2;
  k.codes[0] = lead;
  k.codes[1] = code;
  return k;
}

// Alt with a key, sent as Esc and then the key. Alt with a digit must not enter it: it has the
// PC console's codes, 0 and then 120 to 129.
decoded_key alt_with(int c, std::size_t used) {
  if (c >= '1' && c <= '9') {
    return special(0, 120 + (c - '1'), used);
  }
  return special(unknown_lead, c == '0' ? 129 : unknown_code, used);
}

// One character of input: what the grammar tells apart. A UTF-8 character counts as one, and a
// byte from 0x80 to 0x9F that does not continue one is a C1 control, the 8-bit form of an Esc
// pair.
struct unit {
  enum kind_t {
    more,       // the bytes end inside a UTF-8 character: more must come first
    escape,     // Esc
    control,    // the other C0 controls, and DEL
    printable,  // 0x20 to 0x7E
    c1,         // value: the second byte of its Esc pair (0x9B, CSI, is Esc [)
    character,  // value: its code point, U+00A0 and up
    invalid,    // a byte that is none of these
    byte,       // value: a byte as it is, where a form takes any byte (a mouse report's)
  };
  kind_t kind;
  std::size_t length;
  int value;
};

unit unit_at(const unsigned char* p, std::size_t left, bool gap) {
  const int b = p[0];
  if (b == esc) {
    return {unit::escape, 1, b};
  }
  if (b < 0x20 || b == 0x7F) {
    return {unit::control, 1, b};
  }
  if (b < 0x80) {
    return {unit::printable, 1, b};
  }
  if (b <= 0x9F) {
    return {unit::c1, 1, b - 0x40};
  }
  // A UTF-8 lead, its length, and the range its first continuation byte must fall in: that
  // rules out overlong forms, surrogates and code points past U+10FFFF.
  std::size_t length = 0;
  int value = 0;
  int low = 0x80;
  int high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    value = b & 0x0F;
    low = b == 0xE0 ? 0xA0 : low;
    high = b == 0xED ? 0x9F : high;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    value = b & 0x07;
    low = b == 0xF0 ? 0x90 : low;
    high = b == 0xF4 ? 0x8F : high;
  } else {
    return {unit::invalid, 1, b};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == left) {
      return gap ? unit{unit::invalid, 1, b} : unit{unit::more, 0, 0};
    }
    if (p[i] < low || p[i] > high) {
      return {unit::invalid, 1, b};
    }
    value = value << 6 | (p[i] & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  if (value <= 0x9F) {
    return {unit::c1, length, value - 0x40};  // a C1 control sent as UTF-8
  }
  return {unit::character, length, value};
}

// The classes of byte inside a control sequence (ECMA-48 and the DEC parsers that follow it);
// the rest of 0x20 to 0x7E are intermediate bytes.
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

// Reports that take the shape of a key: focus in and out (Esc [ I, Esc [ O), bracketed paste's
// start and end (Esc [ 200 ~, Esc [ 201 ~), rxvt-unicode's mouse report (Esc [ Cb ; Cx ; Cy M),
// and the window size a terminal sends on a resize (Esc [ 48 ; ... t). A terminal sends them
// unasked once an earlier program has turned them on. Replies to an earlier program's question
// can come late, after it has ended: the cursor position (Esc [ row ; column R, where F3 with a
// modifier is Esc [ 1 ; m R), the status (Esc [ 0 n) and the window's (Esc [ ... t).
bool is_report(const decode_progress& s, int final) {
  if (s.is_private) {
    return true;  // a reply, or an SGR mouse report
  }
  if (s.has_intermediate) {
    return false;
  }
  switch (final) {
    case 'I':
    case 'O':
      return s.parameter_count == 0;
    case '~':
      return s.parameter_count == 1 && (s.parameters[0] == 200 || s.parameters[0] == 201);
    case 'M':
      return s.parameter_count == 3;
    case 'R':
      return s.parameter_count == 2 && s.parameters[0] != 1;
    case 'n':
    case 't':
      return true;
    default:
      return false;
  }
}

decoded_key key_of_csi(const decode_progress& s, int final, std::size_t used) {
  if (is_report(s, final)) {
    return no_key(used);
  }
  int modifiers = s.modifiers;
  if (s.parameter_count >= 2) {
    modifiers |= modifiers_of(s.parameters[1]);
  }
  int lead = unknown_lead;
  int code = unknown_code;
  if (s.has_intermediate) {
    return special(lead, code, used);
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
      return special(lead, code, used);
    case 'Z':
      return special(0, 15, used);  // Shift+Tab
    default:
      final_byte_key(final, modifiers, &lead, &code);
      return special(lead, code, used);
  }
  numbered_key(s.parameters[0], modifiers, &lead, &code);
  return special(lead, code, used);
}

decoded_key key_of_ss3(const decode_progress& s, int final, std::size_t used) {
  // One parameter is the modifier itself (Esc O 5 A); with two it is the second (Esc O 1 ; 5 A).
  int modifiers = s.modifiers;
  if (s.parameter_count >= 1) {
    modifiers |= modifiers_of(s.parameters[s.parameter_count >= 2 ? 1 : 0]);
  }
  if (final == 'M') {
    return one_code('\r', used);  // the keypad's Enter, in application mode
  }
  int lead = unknown_lead;
  int code = unknown_code;
  if (final >= 'a' && final <= 'd') {
    // rxvt: Ctrl with an arrow
    final_byte_key(final - 'a' + 'A', modifiers | ctrl_flag, &lead, &code);
  } else {
    final_byte_key(final, modifiers, &lead, &code);
  }
  return special(lead, code, used);
}

// What one unit does to the machine: the key, once it is known; or nothing while the form goes
// on, the machine moved on by go_on().
using outcome = std::optional<decoded_key>;

// The form goes on in state `next`; should it be cut there, by a byte that has no place in it or
// by the gap, the bytes read so far are `if_cut`. Where each state's fallback is set.
outcome go_on(decode_progress& s, decode_progress::state next, const decoded_key& if_cut) {
  s.at = next;
  s.if_cut = if_cut;
  return std::nullopt;
}

// The form goes on in state `next`, and cut there it is what it was before: the new bytes are
// more of it.
outcome go_on(decode_progress& s, decode_progress::state next) {
  s.at = next;
  return std::nullopt;
}

// The form that Esc and `c` open, its introducer ending at `used`; Alt with `c` when they open
// none. A form that does not complete is Alt with `c` as well, and its bytes after that are read
// again.
outcome introduce(decode_progress& s, int c, std::size_t used) {
  const decoded_key alt = alt_with(c, used);
  switch (c) {
    case '[':
      return go_on(s, decode_progress::csi_entry, alt);
    case 'O':
      s.ss3 = true;
      return go_on(s, decode_progress::in_parameters, alt);
    case ']':
      s.ends_on_bel = true;
      return go_on(s, decode_progress::control_string, alt);
    case 'P':
    case 'X':
    case '^':
    case '_':
      return go_on(s, decode_progress::control_string, alt);
    default:
      return alt;
  }
}

// After Esc Esc, or Esc and a C1 control: Alt with a key that sends a sequence, when `c` opens
// a control sequence or SS3. Otherwise, or should that sequence not complete, the first Esc is
// the Esc key and what follows it is read again.
outcome escape_then(decode_progress& s, int c) {
  if (c != '[' && c != 'O') {
    return one_code(esc, 1);
  }
  s.ss3 = c == 'O';
  s.modifiers = alt_flag;
  return go_on(s, s.ss3 ? decode_progress::in_parameters : decode_progress::csi_entry,
               one_code(esc, 1));
}

// A parameter byte of a control sequence or an SS3: a digit of the first two parameters, a
// separator, or a private marker.
void take_parameter_byte(decode_progress& s, int b) {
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
}

// Each state's transition on one unit that ends at `used`.

outcome from_ground(decode_progress& s, const unit& u, std::size_t used) {
  switch (u.kind) {
    case unit::escape:
      return go_on(s, decode_progress::escape, one_code(esc, used));  // the Esc key itself
    case unit::c1:
      return introduce(s, u.value, used);
    case unit::character:
      return one_code(u.value <= 0xFF ? u.value : wide_character, used);
    default:
      return one_code(u.value, used);
  }
}

outcome after_escape(decode_progress& s, const unit& u, std::size_t used) {
  switch (u.kind) {
    case unit::escape:
      return go_on(s, decode_progress::escape_escape, special(0, 1, used));  // Alt+Esc
    case unit::c1:
      return escape_then(s, u.value);
    case unit::printable:
      return introduce(s, u.value, used);
    default:
      return alt_with(-1, used);  // Alt with a control, or with a character beyond ASCII
  }
}

outcome after_escape_escape(decode_progress& s, const unit& u) {
  if (u.kind == unit::printable) {
    return escape_then(s, u.value);
  }
  return one_code(esc, 1);
}

outcome in_sequence(decode_progress& s, const unit& u, std::size_t used);

outcome at_csi_entry(decode_progress& s, const unit& u, std::size_t used) {
  if (u.kind == unit::printable && u.value == '[') {
    // SCO sends Esc [ [ alone
    return go_on(s, decode_progress::linux_function, special(unknown_lead, unknown_code, used));
  }
  if (u.kind == unit::printable && u.value == 'M') {
    // SCO's F1, when no report follows
    return go_on(s, decode_progress::mouse_report, key_of_csi(s, 'M', used));
  }
  go_on(s, decode_progress::in_parameters);
  return in_sequence(s, u, used);
}

// The body of a control sequence or an SS3 (in_parameters, in_intermediates).
outcome in_sequence(decode_progress& s, const unit& u, std::size_t used) {
  if (u.kind != unit::printable) {
    return s.if_cut;
  }
  const int b = u.value;
  if (is_final(b)) {
    return s.ss3 ? key_of_ss3(s, b, used) : key_of_csi(s, b, used);
  }
  if (is_parameter(b)) {
    if (s.at == decode_progress::in_intermediates) {
      return s.if_cut;  // parameters after intermediates: not well formed
    }
    take_parameter_byte(s, b);
    return go_on(s, decode_progress::in_parameters);
  }
  // An intermediate byte. rxvt ends shifted keys with '$' straight after the parameters, where
  // it would otherwise be one; private sequences use it as one ("CSI ? ... $ y").
  if (b == '$' && s.at == decode_progress::in_parameters && !s.is_private && !s.ss3) {
    return key_of_csi(s, b, used);
  }
  s.has_intermediate = true;
  return go_on(s, decode_progress::in_intermediates);
}

outcome in_linux_function(decode_progress& s, const unit& u, std::size_t used) {
  if (u.kind != unit::printable || !is_final(u.value)) {
    return s.if_cut;
  }
  int lead = unknown_lead;
  int code = unknown_code;
  if (u.value >= 'A' && u.value <= 'E') {
    function_codes(u.value - 'A' + 1, s.modifiers, &lead, &code);
  }
  return special(lead, code, used);
}

// Button and position, one byte each (see next_unit()). The button is never a control: one is a
// key after SCO's Esc [ M. A position can be any byte: past the 223 columns or rows the form can
// carry, xterm sends 0 and rxvt-unicode wraps round to the controls.
outcome in_mouse_report(decode_progress& s, const unit& u, std::size_t used) {
  if (s.mouse_bytes == 0 && u.value < 0x20) {
    return s.if_cut;
  }
  if (++s.mouse_bytes == 3) {
    return no_key(used);
  }
  return go_on(s, decode_progress::mouse_report);
}

outcome in_control_string(decode_progress& s, const unit& u, std::size_t used) {
  switch (u.kind) {
    case unit::escape:
      return go_on(s, decode_progress::string_escape);
    case unit::printable:
    case unit::character:
    case unit::invalid:
      return go_on(s, decode_progress::control_string);  // the string's text
    case unit::control:
      return u.value == bel && s.ends_on_bel ? no_key(used) : s.if_cut;
    case unit::c1:
      return u.value == '\\' ? no_key(used) : s.if_cut;  // ST
    default:
      return s.if_cut;
  }
}

outcome after_string_escape(decode_progress& s, const unit& u, std::size_t used) {
  return u.kind == unit::printable && u.value == '\\' ? no_key(used) : s.if_cut;  // Esc \ is ST
}

outcome step(decode_progress& s, const unit& u, std::size_t used) {
  switch (s.at) {
    case decode_progress::ground:
      return from_ground(s, u, used);
    case decode_progress::escape:
      return after_escape(s, u, used);
    case decode_progress::escape_escape:
      return after_escape_escape(s, u);
    case decode_progress::csi_entry:
      return at_csi_entry(s, u, used);
    case decode_progress::in_parameters:
    case decode_progress::in_intermediates:
      return in_sequence(s, u, used);
    case decode_progress::linux_function:
      return in_linux_function(s, u, used);
    case decode_progress::mouse_report:
      return in_mouse_report(s, u, used);
    case decode_progress::control_string:
      return in_control_string(s, u, used);
    case decode_progress::string_escape:
      return after_string_escape(s, u, used);
  }
  return s.if_cut;  // not reached: each state has its case, and -Wswitch names one left out
}

// The next unit as the state reads it: in a mouse report each byte is one, whatever it would be
// elsewhere.
unit next_unit(const decode_progress& s, const unsigned char* p, std::size_t left, bool gap) {
  if (s.at == decode_progress::mouse_report) {
    return {unit::byte, 1, p[0]};
  }
  return unit_at(p, left, gap);
}

// The key at the start of `bytes`, going on from where `s` stopped.
decoded_key decode_from(const unsigned char* bytes, std::size_t size, bool gap,
                        decode_progress& s) {
  std::size_t& at = s.bytes_read;
  for (;;) {
    if (at == size) {
      return gap && size > 0 ? s.if_cut : decoded_key{};
    }
    const unit u = next_unit(s, bytes + at, size - at, gap);
    if (u.kind == unit::more) {
      return decoded_key{};
    }
    if (const outcome key = step(s, u, at + u.length)) {
      return *key;
    }
    at += u.length;
  }
}

}  // namespace

decoded_key decode_key(const unsigned char* bytes, std::size_t size, bool gap,
                       decode_progress& progress) {
  const decoded_key k = decode_from(bytes, size, gap, progress);
  if (k.used > 0) {
    progress = decode_progress{};
  }
  return k;
}

decoded_key decode_key(const unsigned char* bytes, std::size_t size, bool gap) {
  decode_progress fresh;
  return decode_key(bytes, size, gap, fresh);
}

}  // namespace console
