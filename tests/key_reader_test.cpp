#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_reader.h"

namespace {

// Bytes as a terminal delivers them; `pause` marks a gap longer than any sequence takes.
constexpr int pause = console::byte_source::timed_out;

class scripted_source final : public console::byte_source {
 public:
  explicit scripted_source(std::vector<int> script) : script_(std::move(script)) {}
  int read_byte(int timeout_ms) override {
    while (next_ < script_.size()) {
      const int b = script_[next_++];
      if (b != pause || timeout_ms >= 0) {
        return b;  // a gap only matters to a read that would give up waiting
      }
    }
    return console::end_of_input;
  }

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

std::vector<int> codes_of(std::vector<int> script, bool from_terminal) {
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

TEST(KeyReader, TurnsTerminalSequencesIntoPcKeyCodes) {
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
      {"F1, Linux console", "\x1b[[A", {0, 59}},
      {"F5", "\x1b[15~", {0, 63}},
      {"F10", "\x1b[21~", {0, 68}},
      {"F11", "\x1b[23~", {224, 133}},
      {"F12", "\x1b[24~", {224, 134}},
      {"Shift+F1", "\x1b[1;2P", {0, 84}},
      {"Ctrl+F5", "\x1b[15;5~", {0, 98}},
      {"Alt+F12", "\x1b[24;3~", {224, 140}},
      {"Ctrl+Left", "\x1b[1;5D", {224, 115}},
      {"Ctrl+Right", "\x1b[1;5C", {224, 116}},
      {"Shift+Up", "\x1b[1;2A", {224, 72}},
      {"Alt+Delete", "\x1b[3;3~", {224, 163}},
      {"Alt+Up, as Esc first", "\x1b\x1b[A", {224, 152}},
      {"Shift+Tab", "\x1b[Z", {0, 15}},
      {"Alt+5",
       "\x1b"
       "5",
       {0, 124}},
      {"Alt+0",
       "\x1b"
       "0",
       {0, 129}},
      {"Alt+letter", "\x1bx", {0, 0}},
      {"an unknown sequence", "\x1b[200~", {0, 0}},
      {"keypad 1, application mode", "\x1bOq", {0, 0}},
      {"keypad Enter, application mode", "\x1bOM", {0, 0}},
      {"a lone Esc at the end", "\x1b", {27}},
  };
  for (const key_case& c : cases) {
    EXPECT_EQ(codes_of(script_of(c.bytes), true), c.codes) << c.key;
  }
}

TEST(KeyReader, TellsALoneEscFromASequenceByTheGapAfterIt) {
  EXPECT_EQ(codes_of({27, pause, '5'}, true), (std::vector<int>{27, '5'}));
  EXPECT_EQ(codes_of({27, pause, 27, pause}, true), (std::vector<int>{27, 27}));
  // Cut short after its start: still one special key, and what comes after is read afresh.
  EXPECT_EQ(codes_of({27, '[', pause, '5'}, true), (std::vector<int>{0, 0, '5'}));
  EXPECT_EQ(codes_of({27, '[', '1', ';', pause, '5'}, true), (std::vector<int>{0, 0, '5'}));
  // Esc pressed, then Alt with a key at once.
  EXPECT_EQ(codes_of(script_of("\x1b\x1bx"), true), (std::vector<int>{27, 0, 0}));
}

TEST(KeyReader, NeverMakesADigitOrEnterFromAnEscapeSequence) {
  // Every three bytes after an Esc, drawn from the bytes that sequences are made of.
  const std::string alphabet = "\x1b[O;0123456789~ABCDHFPQRSZabcdpqM$^@j\r";
  std::vector<int> script;
  for (const char b1 : alphabet) {
    for (const char b2 : alphabet) {
      for (const char b3 : alphabet) {
        script = {27, static_cast<unsigned char>(b1), static_cast<unsigned char>(b2),
                  static_cast<unsigned char>(b3)};
        scripted_source source(script);
        console::key_reader keys(source, true);
        const int first = keys.read_key();
        if (first == 27) {
          continue;  // the Esc key itself, and whatever follows is read afresh
        }
        ASSERT_TRUE(first == 0 || first == 224) << "after Esc " << b1 << b2 << b3;
        const int second = keys.read_key();
        ASSERT_FALSE(second == 13 || (second >= '0' && second <= '9'))
            << "after Esc " << b1 << b2 << b3 << " came " << second;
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

}  // namespace
