// The terminal protocol's grammar: which key the bytes at the start of a terminal's input name.
// Decided on the bytes alone and on whether a gap followed them, with no clock and no input of
// its own: key_reader.h feeds it.
//
// Only a complete, well-formed sequence is taken whole. One that does not complete (a control
// sequence or SS3 cut by a byte that has no place in it or by the gap, a control string with no
// terminator) was never one: its introducer is one special key, Alt with that character, and
// the bytes after it are read again as keys.
#ifndef BIGCALC_KEY_GRAMMAR_H
#define BIGCALC_KEY_GRAMMAR_H

#include <cstddef>

namespace console {

// The key at the start of some bytes, in the codes read_key() reports (console.h).
struct decoded_key {
  // How many bytes the key takes. 0 when they may still be the start of a longer form: more
  // bytes, or the gap, must come before the key is known.
  std::size_t used = 0;
  // 0 for a terminal's report (a reply, a mouse or focus report, a paste marker), which is no
  // key at all; 1 for a character (beyond ASCII, whatever its length in UTF-8: its Latin-1
  // value, or 255 where Latin-1 has none; a byte that is not UTF-8 is itself); 2 for a special
  // key (a lead of 0 or 224, then a code that is never a digit or 13).
  int count = 0;
  int codes[2] = {0, 0};
};

// The first key in `bytes`. `gap`: nothing followed them within the wait that tells a lone Esc
// from a sequence, or nothing more will come; the key is then always known, and at least one
// byte used when there is one.
decoded_key decode_key(const unsigned char* bytes, std::size_t size, bool gap);

// How far decoding got in bytes that do not name a key yet, and what it gathered on the way:
// the state of the grammar's machine. Only decode_key() reads or changes it.
struct decode_progress {
  enum state {
    ground,            // nothing read yet
    escape,            // after Esc
    escape_escape,     // after two: Alt with a key that sends a sequence, or Esc then Alt+key
    csi_entry,         // after Esc [ (or CSI)
    in_parameters,     // in the parameters of a control sequence or an SS3
    in_intermediates,  // in a control sequence's intermediate bytes
    linux_function,    // after Esc [ [: the Linux console's F1 to F5, or SCO's key
    mouse_report,      // after Esc [ M: SCO's key, or three bytes of an old-style mouse report
    control_string,    // OSC, DCS, SOS, PM or APC, up to its terminator
    string_escape,     // an Esc inside one: the start of its terminator, ST
  };
  std::size_t bytes_read = 0;  // the bytes gone through, which led to the state below
  state at = ground;
  // What the bytes read so far are if the form is cut here, by a byte that has no place in it
  // or by the gap.
  decoded_key if_cut;
  bool ss3 = false;
  bool ends_on_bel = false;  // OSC: BEL ends it as well as ST
  int modifiers = 0;
  int parameters[2] = {0, 0};
  int parameter_count = 0;  // parameters begun (numbers separated by ';')
  bool in_subparameter = false;
  bool is_private = false;
  bool has_intermediate = false;
  int mouse_bytes = 0;
};

// The same, going on from `progress` where a call before stopped: `bytes` must start with the
// bytes given then, with more after them. A long form (a control string that never ends, a
// paste after it) arriving in pieces is then read once, not again from its start for each
// piece. Once a key is known, `progress` is fresh for the next one.
decoded_key decode_key(const unsigned char* bytes, std::size_t size, bool gap,
                       decode_progress& progress);

}  // namespace console

#endif
