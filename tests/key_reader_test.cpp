#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "key_reader.h"
#include "terminfo_keys.h"

namespace {

// Bytes as a terminal delivers them. Bytes side by side arrive together, as one write; `pace`
// marks a byte that arrives on its own but within the wait (a person typing, or a key split
// across reads), and `pause` a gap longer than the wait.
constexpr int pause = console::byte_source::timed_out;
constexpr int pace = -100;

class scripted_source final : public console::byte_source {
 public:
  explicit scripted_source(std::vector<int> script) : script_(std::move(script)) {}
  int read_byte(int timeout_ms) override {
    while (next_ < script_.size()) {
      const int b = script_[next_++];
      if (b >= 0 || (b == pause && timeout_ms >= 0)) {
        return b;  // a gap only matters to a read that would give up waiting
      }
    }
    return console::end_of_input;
  }
  bool byte_waiting() const override { return next_ < script_.size() && script_[next_] >= 0; }

 private:
  std::vector<int> script_;
  std::size_t next_ = 0;
};

std::vector<int> script_of(const std::string& bytes) {
  std::vector<int> script;
  for (const char c : bytes) {
    script.push_back(static_cast<unsigned char>(c));
  }
  return script;
}

// Keys one after the other, `between` each two (nothing: typed ahead, in one write).
std::vector<int> keys_with(const std::vector<std::string>& keys, int between = 0) {
  std::vector<int> script;
  for (const std::string& key : keys) {
    if (between != 0 && !script.empty()) {
      script.push_back(between);
    }
    for (const char c : key) {
      script.push_back(static_cast<unsigned char>(c));
    }
  }
  return script;
}

std::vector<int> codes_of(std::vector<int> script, bool from_terminal = true) {
  scripted_source source(std::move(script));
  console::key_reader keys(source, from_terminal);
  std::vector<int> codes;
  for (int code = keys.read_key(); code != console::end_of_input; code = keys.read_key()) {
    codes.push_back(code);
  }
  return codes;
}

struct key_case {
  const char* key;
  std::string bytes;
  std::vector<int> codes;
};

// Each key is followed at once by a 5, which must come through as the digit it is.
TEST(KeyReader, ReadsEachKeyATerminalSendsAndNothingPastIt) {
  const key_case cases[] = {
      {"Up", "\x1b[A", {224, 72}},
      {"Down, application mode", "\x1bOB", {224, 80}},
      {"Left", "\x1b[D", {224, 75}},
      {"Right", "\x1b[C", {224, 77}},
      {"Home", "\x1b[H", {224, 71}},
      {"Home, vt220", "\x1b[1~", {224, 71}},
      {"End", "\x1b[F", {224, 79}},
      {"End, vt220", "\x1b[4~", {224, 79}},
      {"Insert", "\x1b[2~", {224, 82}},
      {"Delete", "\x1b[3~", {224, 83}},
      {"Page Up", "\x1b[5~", {224, 73}},
      {"Page Down", "\x1b[6~", {224, 81}},
      {"F1", "\x1bOP", {0, 59}},
      {"F5", "\x1b[15~", {0, 63}},
      {"F10", "\x1b[21~", {0, 68}},
      {"F11", "\x1b[23~", {224, 133}},
      {"F12", "\x1b[24~", {224, 134}},
      {"Shift+F1, xterm", "\x1b[1;2P", {0, 84}},
      {"Ctrl+F5, xterm", "\x1b[15;5~", {0, 98}},
      {"Alt+F12, xterm", "\x1b[24;3~", {224, 140}},
      {"Ctrl+Left, xterm", "\x1b[1;5D", {224, 115}},
      {"Shift+Up, xterm", "\x1b[1;2A", {224, 72}},
      {"Alt+Delete, xterm", "\x1b[3;3~", {224, 163}},
      {"Shift+F1, old xterm", "\x1bO2P", {0, 84}},
      {"Shift+Tab", "\x1b[Z", {0, 15}},
      {"Alt+Up, as Esc first (rxvt)", "\x1b\x1b[A", {224, 152}},
      {"Shift+Up, rxvt", "\x1b[a", {224, 72}},
      {"Ctrl+Up, rxvt", "\x1bOa", {224, 141}},
      {"Shift+Delete, rxvt", "\x1b[3$", {224, 83}},
      {"Shift+Home, rxvt", "\x1b[7$", {224, 71}},
      {"Shift+End, rxvt", "\x1b[8$", {224, 79}},
      {"Shift+Page Up, rxvt", "\x1b[5$", {224, 73}},
      {"Shift+F11, rxvt", "\x1b[23$", {224, 135}},
      {"Ctrl+Delete, rxvt", "\x1b[3^", {224, 147}},
      {"Ctrl+Shift+F1, rxvt", "\x1b[11@", {0, 94}},
      {"Shift+F1, VTE", "\x1bO1;2P", {0, 84}},
      {"Ctrl+F4, VTE", "\x1bO1;5S", {0, 97}},
      {"Ctrl+Up, mlterm", "\x1bO1;5A", {224, 141}},
      {"F1, Linux console", "\x1b[[A", {0, 59}},
      {"F5, Linux console", "\x1b[[E", {0, 63}},
      {"Esc [ [ alone, SCO", "\x1b[[", {0, 0}},
      {"keypad 1, application mode", "\x1bOq", {0, 0}},
      {"keypad Enter, application mode", "\x1bOM", {13}},
      {"Alt+letter", "\x1bx", {0, 0}},
      {"Alt+5", "\x1b\x35", {0, 124}},
      {"Alt+0", "\x1b\x30", {0, 129}},
      {"an unknown sequence", "\x1b[99~", {0, 0}},
      {"Esc [ 0 ~: the numbered keys start at 1", "\x1b[0~", {0, 0}},
      {"a sequence with an intermediate byte", "\x1b[1 q", {0, 0}},
      {"an intermediate byte before a cursor key's final", "\x1b[1 A", {0, 0}},
      {"Ctrl+Up with a subparameter after the modifier (a press event)", "\x1b[1;5:1A", {224, 141}},
      {"old-style mouse report", "\x1b[M 45", {}},
      {"old-style mouse report past column 223, xterm", std::string("\x1b[M \0!", 6), {}},
      {"old-style mouse report past column 223, rxvt-unicode", "\x1b[M \r\x1b", {}},
      {"SGR mouse press", "\x1b[<0;12;5M", {}},
      {"SGR mouse release", "\x1b[<0;12;5m", {}},
      {"device attributes reply", "\x1b[?64;1;2c", {}},
      {"mode report", "\x1b[?1;2$y", {}},
      {"version reply, xterm", "\x1bP>|xterm(389)\x1b\\", {}},
      {"colour reply ended by BEL", "\x1b]11;rgb:0000/0000/0000\a", {}},
      {"colour reply ended by ST", "\x1b]11;rgb:1111/2222/3333\x1b\\", {}},
      {"application program command", "\x1b_G12;OK\x1b\\", {}},
      {"focus in", "\x1b[I", {}},
      {"cursor position reply", "\x1b[12;40R", {}},
      {"Ctrl+F3, xterm: a cursor position in row 1 would look the same", "\x1b[1;5R", {0, 96}},
      {"status reply", "\x1b[0n", {}},
      {"window size, sent on a resize", "\x1b[48;24;80;384;640t", {}},
      {"focus out", "\x1b[O", {}},
      {"bracketed paste's start", "\x1b[200~", {}},
      {"bracketed paste's end", "\x1b[201~", {}},
      {"a paste between its markers", "\x1b[200~1\r\x1b[201~", {'1', 13}},
      {"mouse report, rxvt-unicode", "\x1b[32;12;5M", {}},
      {"window title reply, UTF-8 with 0x9C inside a character", "\x1b]lG\xc4\x9c\x1b\\", {}},
      {"F1, 8-bit SS3", "\x8fP", {0, 59}},
      {"Insert, 8-bit CSI",
       "\x9b"
       "2~",
       {224, 82}},
      {"Ctrl+Left, 8-bit CSI",
       "\x9b"
       "1;5D",
       {224, 115}},
      {"keypad Enter, 8-bit SS3", "\x8fM", {13}},
      {"CSI sent as UTF-8",
       "\xc2\x9b"
       "3~",
       {224, 83}},
      {"device attributes reply, 8-bit", "\x9b?64;1;2c", {}},
      {"focus in, 8-bit", "\x9bI", {}},
      {"old-style mouse report, 8-bit", "\x9bM\x20\xff\x9b", {}},
      {"version reply, 8-bit DCS and ST", "\x90>|xterm(389)\x9c", {}},
      {"colour reply, 8-bit OSC",
       "\x9d"
       "11;rgb:0000/0000/0000\a",
       {}},
      {"C1 other than an introducer: Alt with its pair's letter", "\x85", {0, 0}},
      {"application program command, 8-bit: 0x9F is the last C1 control", "\x9fG1\x9c", {}},
      {"application program command, C1 sent as UTF-8", "\xc2\x9fG1\xc2\x9c", {}},
      {"2-byte UTF-8", "\xc3\xa9", {0xE9}},
      {"3-byte UTF-8", "\xe2\x82\xac", {0xFF}},
      {"4-byte UTF-8", "\xf0\x9d\x84\x9e", {0xFF}},
      {"Alt+5 as xterm sends it in UTF-8: micro sign", "\xc2\xb5", {0xB5}},
      {"Alt+e acute", "\x1b\xc3\xa9", {0, 0}},
      {"UTF-8 and then 8-bit CSI",
       "\xc3\xa9\x9b"
       "2~",
       {0xE9, 224, 82}},
      {"a lead byte with no continuation", "\xc3", {0xC3}},
      {"a continuation byte alone", "\xa9", {0xA9}},
      {"an overlong form", "\xc0\xaf", {0xC0, 0xAF}},
      {"a 4-byte overlong form: 8-bit SS3 cut by a continuation byte",
       "\xf0\x8f\xbf\xbf",
       {0xF0, 0, 0, 0xBF, 0xBF}},
      {"a surrogate", "\xed\xa0\xbf", {0xED, 0xA0, 0xBF}},
      {"a 3-byte character cut short, its continuation an 8-bit control", "\xe2\x82", {0xE2, 0, 0}},
      {"Enter cuts a sequence: Alt+[ then the keys", "\x1b[1\r", {0, 0, '1', 13}},
      {"CAN cuts one the same way", "\x1b[1;5\x18", {0, 0, '1', ';', '5', 0x18}},
      {"Esc cuts one, and starts the next", "\x1b[1\x1b[B", {0, 0, '1', 224, 80}},
      {"parameters after an intermediate byte", "\x1b[1 2A", {0, 0, '1', ' ', '2', 'A'}},
      {"Esc, then Alt+[ cut short", "\x1b\x1b[1\r", {27, 0, 0, '1', 13}},
      {"a string cut by Enter", "\x1b]2;12\r", {0, 0, '2', ';', '1', '2', 13}},
      {"a string cut by CAN", "\x1bP12\x18", {0, 0, '1', '2', 0x18}},
      {"a string cut by Esc", "\x1b_12\x1b[A", {0, 0, '1', '2', 224, 72}},
      {"a string that BEL ends only as OSC", "\x1bP1\a", {0, 0, '1', 7}},
      {"SCO's Esc [ M and the keys after it", "\x1b[M\r1", {0, 0, 13, '1'}},
  };
  for (const key_case& c : cases) {
    std::vector<int> expected = c.codes;
    expected.push_back('5');
    EXPECT_EQ(codes_of(script_of(c.bytes + "5")), expected) << c.key;
  }
}

TEST(KeyReader, TellsALoneEscFromASequenceByTheGapAfterIt) {
  EXPECT_EQ(codes_of({27, pause, '5'}), (std::vector<int>{27, '5'}));
  EXPECT_EQ(codes_of({27, pause, 27, pause}), (std::vector<int>{27, 27}));
  EXPECT_EQ(codes_of(script_of("\x1b")), (std::vector<int>{27}));
  EXPECT_EQ(codes_of({27, 27, pause, '5'}), (std::vector<int>{0, 1, '5'}));  // Alt+Esc
  // Esc pressed, then Alt with a key at once.
  EXPECT_EQ(codes_of(script_of("\x1b\x1bx")), (std::vector<int>{27, 0, 0}));
  // Cut short by the gap: Alt with the introducer, and the bytes after it are keys.
  EXPECT_EQ(codes_of({27, '[', pause, '5'}), (std::vector<int>{0, 0, '5'}));
  EXPECT_EQ(codes_of({27, '[', '1', ';', pause, '5'}), (std::vector<int>{0, 0, '1', ';', '5'}));
  EXPECT_EQ(codes_of({27, ']', '1', '1', pause, '5'}), (std::vector<int>{0, 0, '1', '1', '5'}));
  EXPECT_EQ(codes_of({0x9B, pause, '5'}), (std::vector<int>{0, 0, '5'}));
  // Esc [ M with no report after it is a key (SCO's F1), not the start of one.
  EXPECT_EQ(codes_of({27, '[', 'M', pause, '5'}), (std::vector<int>{0, 0, '5'}));
  // A gap met while reading a longer form parts the bytes after it all the same.
  EXPECT_EQ(codes_of({27, ']', '2', 27, pause, 27, '[', 'A'}),
            (std::vector<int>{0, 0, '2', 27, 224, 72}));
  EXPECT_EQ(codes_of({27, '[', 'M', '5', pause, '6'}), (std::vector<int>{0, 0, '5', '6'}));
  // A character split across reads is waited for; cut by the gap, its bytes are keys.
  EXPECT_EQ(codes_of({0xE2, pace, 0x82, pace, 0xAC, '5'}), (std::vector<int>{0xFF, '5'}));
  EXPECT_EQ(codes_of({0xC3, pause, 0xA9, '5'}), (std::vector<int>{0xC3, 0xA9, '5'}));
}

// Alt with a key whose bytes open a longer form, then keys that never finish it: typed ahead in
// one write, at a person's pace, or with pauses, every key after it is a key.
TEST(KeyReader, KeepsTheKeysAfterAFormThatNeverCompletes) {
  const std::vector<std::string> typed = {"1", "2", "\r", "3", "4", "\r"};
  const std::vector<int> entered = {0, 0, '1', '2', 13, '3', '4', 13};
  const struct {
    const char* key;
    const char* bytes;
  } openers[] = {
      {"Alt+P (DCS)", "\x1bP"}, {"Alt+X (SOS)", "\x1bX"}, {"Alt+] (OSC)", "\x1b]"},
      {"Alt+^ (PM)", "\x1b^"},  {"Alt+_ (APC)", "\x1b_"}, {"Alt+O (SS3)", "\x1bO"},
      {"Alt+[ (CSI)", "\x1b["}, {"8-bit DCS", "\x90"},    {"8-bit OSC", "\x9d"},
      {"8-bit CSI", "\x9b"},    {"8-bit SS3", "\x8f"},
  };
  for (const auto& opener : openers) {
    std::vector<std::string> keys = {opener.bytes};
    keys.insert(keys.end(), typed.begin(), typed.end());
    EXPECT_EQ(codes_of(keys_with(keys)), entered) << opener.key << ", typed ahead";
    EXPECT_EQ(codes_of(keys_with(keys, pace)), entered) << opener.key << ", at a person's pace";
    EXPECT_EQ(codes_of(keys_with(keys, pause)), entered) << opener.key << ", with pauses";
  }
}

// Every control sequence and SS3 of the grammar's shape with up to two parameter bytes: none
// may give a digit, and only the keypad's Enter may give Enter.
TEST(KeyReader, NeverMakesADigitOrEnterFromAWellFormedSequence) {
  std::string parameters = "0123456789:;<=>?";
  for (const char intro : std::string("[O")) {
    for (int p1 = -1; p1 < static_cast<int>(parameters.size()); ++p1) {
      for (int p2 = -1; p2 < static_cast<int>(parameters.size()); ++p2) {
        for (int final = 0x40; final <= 0x7E; ++final) {
          std::string bytes = {'\x1b', intro};
          for (const int p : {p1, p2}) {
            if (p >= 0) {
              bytes += parameters[p];
            }
          }
          if (intro == '[' && bytes.size() == 2 && (final == '[' || final == 'M')) {
            continue;  // the Linux console's keys and old mouse reports take more bytes
          }
          bytes += static_cast<char>(final);
          for (const int code : codes_of(script_of(bytes), true)) {
            const bool keypad_enter = intro == 'O' && final == 'M' && code == 13;
            ASSERT_FALSE((code >= '0' && code <= '9') || (code == 13 && !keypad_enter))
                << "from " << bytes.substr(1) << " came " << code;
          }
        }
      }
    }
  }
}

TEST(KeyReader, PassesEveryByteThroughWhenNotATerminal) {
  std::vector<int> all;
  for (int b = 0; b < 256; ++b) {
    all.push_back(b);
  }
  EXPECT_EQ(codes_of(all, false), all);
  EXPECT_EQ(codes_of(script_of("\x1b[A"), false), (std::vector<int>{27, '[', 'A'}));
}

// Random streams of keys a person may press, each written as its terminal sends it, with random
// gaps: none, a person's pace, or past the wait. Exactly the digits and Enters meant must come
// out, each key as many codes as it is (a special key two, a character one, a report none), and
// this whatever the gaps and however the bytes are split across reads. The streams are the same
// on every run: stream n comes from seed n.
class stream_maker {
 public:
  explicit stream_maker(std::uint32_t seed) : random_(seed) {}

  // A stream's bytes and marks; in `shape`, a character for each code it must give: the digit,
  // 'E' for Enter, '.' for any other. `keys` names them, for a failure's message.
  void make(std::vector<int>& script, std::string& shape, std::string& keys) {
    bool pause_next = false;   // a lone Esc, or SCO's Esc [ M, must not run into what follows
    bool string_open = false;  // Alt with a control string's introducer, not yet cut
    for (int n = 1 + below(40); n > 0; --n) {
      const key k = any_key();
      const int gap = pause_next || (k.ends_string && string_open) ? pause : any_gap();
      if (!script.empty() && gap != 0) {
        script.push_back(gap);
        string_open = string_open && gap != pause;
      }
      for (std::size_t i = 0; i < k.bytes.size(); ++i) {
        if (i > 0 && below(5) == 0) {
          script.push_back(pace);  // split across reads
        }
        script.push_back(static_cast<unsigned char>(k.bytes[i]));
      }
      shape += k.shape;
      keys += (gap == pause ? " | " : " ") + k.name;
      pause_next = k.pause_after;
      const unsigned char first = static_cast<unsigned char>(k.bytes[0]);
      string_open = k.opens_string || (string_open && (std::isdigit(first) || first >= 0xC2));
    }
  }

 private:
  struct key {
    std::string name;
    std::string bytes;
    std::string shape;
    bool pause_after = false;
    bool opens_string = false;
    bool ends_string = false;
  };

  int below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }

  int any_gap() {
    const int roll = below(8);
    return roll < 4 ? 0 : roll < 7 ? pace : pause;
  }

  std::string utf8_character() {
    // As many of each length; U+0080 to U+009F are C1 controls, U+D800 to U+DFFF no characters.
    const int length = 2 + below(3);
    const std::uint32_t low = length == 2 ? 0xA0 : length == 3 ? 0x800 : 0x10000;
    const std::uint32_t high = length == 2 ? 0x7FF : length == 3 ? 0xFFFF : 0x10FFFF;
    std::uint32_t c = low + random_() % (high - low + 1);
    if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xE000;
    }
    std::string bytes;
    const unsigned char lead_bits[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int i = length - 1; i > 0; --i) {
      bytes.insert(bytes.begin(), static_cast<char>(0x80 | (c & 0x3F)));
      c >>= 6;
    }
    bytes.insert(bytes.begin(), static_cast<char>(lead_bits[length] | c));
    return bytes;
  }

  std::string number() { return std::to_string(below(300)); }

  // A string's text: printable ASCII and characters beyond it.
  std::string text() {
    std::string t;
    for (int n = below(12); n > 0; --n) {
      t += below(4) == 0 ? utf8_character() : std::string(1, static_cast<char>(0x20 + below(95)));
    }
    return t;
  }

  // What a terminal may send unasked: none of it is a key.
  std::string report() {
    switch (below(12)) {
      case 0:
        return "\x1b[<" + number() + ";" + number() + ";" + number() + (below(2) ? "M" : "m");
      case 1: {
        std::string mouse = below(2) ? "\x1b[M" : "\x9bM";
        mouse += static_cast<char>(0x20 + below(0xE0));
        for (int i = 0; i < 2; ++i) {
          mouse += static_cast<char>(below(0x100));  // the position: any byte, past column 223
        }
        return mouse;
      }
      case 2:
        return "\x1b[" + number() + ";" + number() + ";" + number() + "M";
      case 3:
        return below(2) ? "\x1b[I" : "\x9bO";
      case 4:
        return below(2) ? "\x1b[200~" : "\x1b[201~";
      case 5: {
        static const char* const replies[] = {"\x1b[?64;1;2c", "\x1b[>41;389;0c", "\x1b[?1;2$y",
                                              "\x9b?6c"};
        return replies[below(4)];
      }
      case 6:
        return "\x1bP" + text() + "\x1b\\";
      case 7:
        return "\x90" + text() + "\x9c";
      case 8:
        return "\x1b]" + text() + (below(2) ? "\a" : "\x1b\\");
      case 9:
        return "\x9d" + text() + (below(2) ? "\a" : "\x9c");
      case 10:
        return std::string("\x1b") + "_^X"[below(3)] + text() + "\x1b\\";
      default:
        return "\x1b[O";
    }
  }

  key any_key() {
    key k;
    const int roll = below(24);
    if (roll < 7) {
      k.bytes = std::string(1, static_cast<char>('0' + below(10)));
      k.name = k.shape = k.bytes;
    } else if (roll < 9) {
      k = {"Enter", "\r", "E"};
    } else if (roll < 14) {
      const terminfo_key& t = terminfo_keys[below(std::size(terminfo_keys))];
      const bool enter = std::string(t.name).find(" kent") != std::string::npos;
      k = {t.name, t.bytes, enter ? "E" : ".."};
    } else if (roll < 17) {
      const char c = static_cast<char>(0x20 + below(95));
      k = {std::string("Alt+") + c, std::string("\x1b") + c, ".."};
      k.opens_string = std::string("PX]^_").find(c) != std::string::npos;
      k.ends_string = c == '\\';
    } else if (roll < 18) {
      // rxvt-unicode's Alt with a special key: Esc first.
      static const char* const alt_keys[] = {"\x1b\x1b[A", "\x1b\x1b[11~", "\x1b\x1bOd"};
      k = {"rxvt Alt+key", alt_keys[below(3)], ".."};
    } else if (roll < 20) {
      k = {"character", utf8_character(), "."};
    } else if (roll < 23) {
      k = {"report", report(), ""};
    } else {
      k = {"Esc", "\x1b", "."};
    }
    k.pause_after = k.bytes == "\x1b" || k.bytes == "\x1b[M";
    return k;
  }

  std::mt19937 random_;
};

std::string shape_of(const std::vector<int>& codes) {
  std::string shape;
  for (const int code : codes) {
    shape += code >= '0' && code <= '9' ? static_cast<char>(code) : code == 13 ? 'E' : '.';
  }
  return shape;
}

TEST(KeyReader, GivesEveryKeyMeantInGeneratedStreams) {
  constexpr std::uint32_t streams = 10000;
  for (std::uint32_t seed = 0; seed < streams; ++seed) {
    std::vector<int> script;
    std::string shape;
    std::string keys;
    stream_maker(seed).make(script, shape, keys);
    ASSERT_EQ(shape_of(codes_of(script)), shape) << "stream " << seed << ": " << keys;
  }
}

}  // namespace
