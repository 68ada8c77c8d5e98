/*
 * Feeds scripted key strings to insert_num() and run_calculator() and compares what reaches the
 * output, the echo record and the error text, along with the returned list or status. A
 * captured_dialogue is set up before the call under test and read after it; its keyboard also
 * notes the output as it stood at the reads, which lets tests check when something appeared. A
 * wrapper keyboard turns the end of the keys into a read error. The progress tests at the end need
 * no keyboard: they pass elapsed time, time points and setting texts in as plain values, so no
 * real clock decides the outcome.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dialogue_text.h"
#include "front_end.h"
#include "list_helpers.h"
#include "memory_keyboard.h"
#include "progress.h"

namespace {

using dialogue_text::transcript;
using dialogue_text::until_a;
using dialogue_text::until_b;

// One row of typed keys and the digits that must survive. The number is text, so "007" and "7"
// stay different.
struct entry_case {
  const char* what;
  std::string keys;
  std::string number;
};

TEST(InsertNum, TakesDigitsUntilEnterAndIgnoresEverythingElse) {
  std::string high_codes;
  for (int code = 128; code < 256; ++code) {
    high_codes += static_cast<char>(code);
  }
  // The row with a NUL gives its length, 7, because a string built from the bare literal would
  // stop at the NUL. Its literal is split before the 6, since "\x036" would be read as a single
  // hex escape.
  const entry_case cases[] = {
      {"Enter before any digit", "\r\r7\r", "7"},
      {"letters and signs", "1x2-3 +\r", "123"},
      {"backspace and delete", "1\b2\x7f\r", "12"},
      {"line feed is not Enter", "1\n2\r", "12"},
      {"codes 128 to 255", "4" + high_codes + "2\r", "42"},
      {"control codes and NUL",
       std::string("5\0\x01\x1b\x03"
                   "6\r",
                   7),
       "56"},
      {"leading zeros", "007\r", "007"},
      {"stops at the first Enter", "1\r2\r", "1"},
  };
  for (const entry_case& c : cases) {
    captured_dialogue dialogue(c.keys);
    owned_list number(insert_num());
    // ASSERT leaves the test here on null, before the checks below use the list.
    ASSERT_NE(number.head, nullptr) << c.what;
    EXPECT_EQ(digits_of(number.head), c.number) << c.what;
    EXPECT_EQ(link_faults(number.head), "") << c.what;
    EXPECT_EQ(dialogue.keyboard.echoed, c.number) << c.what;
    // The digits are recorded by the keyboard's echo and not in this stream. What remains is one
    // line end for the accepted Enter; the ignored Enters in "\r\r7\r" add none.
    EXPECT_EQ(dialogue.out.str(), "\n") << c.what;
  }
}

TEST(InsertNum, ReportsKeysThatEndBeforeEnter) {
  for (const std::string keys : {"", "\r", "12", "12\n"}) {
    captured_dialogue dialogue(keys);
    EXPECT_EQ(insert_num(), nullptr) << keys;
    // No line end is written either, as no Enter completed a number. In "12\n" the line feed is
    // skipped and the keys then run out.
    EXPECT_EQ(dialogue.out.str(), "") << keys;
  }
}

// Expected results of a whole run, shared by the test of ended keys and the test of failed reads.
struct run_case {
  const char* what;
  std::string keys;
  std::string out;
  std::string echoed;
  std::string err;
  int status;
};

TEST(RunCalculator, WritesTheDialogueAndEndsOnEveryInput) {
  // Where the keys end decides the status: inside a number it is 1 with a message naming A or B,
  // at a pause it is 0 and the full transcript still appears. Leading zeros carry into the
  // results: 007 and 1 give 007 and 008.
  const run_case cases[] = {
      {"the example", "12\r34\rxy", transcript("408", "46"), "1234", "", 0},
      {"keys end at the first pause", "12\r34\r", transcript("408", "46"), "1234", "", 0},
      {"keys end at the second pause", "12\r34\rx", transcript("408", "46"), "1234", "", 0},
      {"leading zeros", "007\r1\r  ", transcript("007", "008"), "0071", "", 0},
      {"zero times a number", "0\r123\r  ", transcript("000", "123"), "0123", "", 0},
      {"no keys at all", "", until_a(), "", "bigcalc: input ended before number A was complete\n",
       1},
      {"keys end inside A", "12", until_a(), "12",
       "bigcalc: input ended before number A was complete\n", 1},
      {"keys end before B", "12\r", until_b(), "12",
       "bigcalc: input ended before number B was complete\n", 1},
      {"keys end inside B", "12\r3\n", until_b(), "123",
       "bigcalc: input ended before number B was complete\n", 1},
  };
  for (const run_case& c : cases) {
    captured_dialogue dialogue(c.keys);
    EXPECT_EQ(run_calculator(), c.status) << c.what;
    EXPECT_EQ(dialogue.out.str(), c.out) << c.what;
    EXPECT_EQ(dialogue.keyboard.echoed, c.echoed) << c.what;
    EXPECT_EQ(dialogue.err.str(), c.err) << c.what;
  }
}

TEST(RunCalculator, ShowsTheSumOnlyAfterTheFirstPause) {
  captured_dialogue dialogue("12\r34\rxy");
  ASSERT_EQ(run_calculator(), 0);
  const auto& seen = dialogue.keyboard.output_at_reads;
  // The size is asserted first because the lines below index reads 6 and 7, the two pauses. At
  // read 6 the product 408 is out but the sum 46 is not.
  ASSERT_EQ(seen.size(), 8u);  // 3 keys for A, 3 for B, 2 pauses
  EXPECT_EQ(seen[6], dialogue_text::until_product() + "408");
  EXPECT_EQ(seen[7], transcript("408", "46"));
}

TEST(RunCalculator, OneSpecialKeySatisfiesBothPauses) {
  // Up arrow from a terminal: two codes. Then a Delete and a Ctrl+Left while typing a number.
  captured_dialogue dialogue("1\x1b[3~2\r3\x1b[1;5D4\r\x1b[A", true);
  EXPECT_EQ(run_calculator(), 0);
  EXPECT_EQ(dialogue.keyboard.echoed, "1234");
  EXPECT_EQ(dialogue.out.str(), transcript("408", "46"));
  // Special keys arrive as two codes each: 1, Delete, 2, Enter make five reads, 3, Ctrl+Left, 4,
  // Enter five more, and the two codes of Up serve one pause each.
  EXPECT_EQ(dialogue.keyboard.output_at_reads.size(), 12u);
}

TEST(RunCalculator, ReportsOutputThatCannotBeWritten) {
  captured_dialogue dialogue("12\r34\rxy");
  // Error state belongs to a stream object and not to its buffer, so both streams are marked.
  dialogue.out.setstate(std::ios::badbit);
  std::cout.setstate(std::ios::badbit);
  EXPECT_EQ(run_calculator(), 1);
  // rfind with position 0 matches only at the start, so this is a prefix test that leaves the rest
  // of the message open.
  EXPECT_EQ(dialogue.err.str().rfind("bigcalc: cannot write standard output", 0), 0u)
      << dialogue.err.str();
  // The run must give up before it asks for a single key.
  EXPECT_TRUE(dialogue.keyboard.output_at_reads.empty());
}

// Keys from memory, then a read that fails the way one from a terminal gone bad does.
class failing_after_keys final : public console::keyboard {
 public:
  // Keeps a reference only, so the wrapped keyboard has to outlive this one.
  explicit failing_after_keys(console::keyboard& keys) : keys_(keys) {}
  int read_key() override {
    // After the first failure the wrapped keyboard is not asked again; further reads take the same
    // path and fail too.
    const int key = failed_ ? console::end_of_input : keys_.read_key();
    if (key != console::end_of_input) {
      return key;
    }
    // Set before returning, so that input_error() already gives EIO when the caller sees
    // input_failed.
    failed_ = true;
    return console::input_failed;
  }
  // Echo goes on to the wrapped keyboard, which is why the test can still read
  // dialogue.keyboard.echoed.
  void echo(char c) override { keys_.echo(c); }
  int input_error() const override { return failed_ ? EIO : 0; }

 private:
  console::keyboard& keys_;
  bool failed_ = false;
};

TEST(RunCalculator, ReportsAReadThatFails) {
  const std::string up_to_product = dialogue_text::until_product() + "408";
  // Built with strerror because the wording for EIO differs between platforms.
  const std::string error =
      std::string("bigcalc: cannot read standard input: ") + std::strerror(EIO) + "\n";
  // Unlike keys that merely end, a failed read gives status 1 even at a pause. At the first pause
  // it also keeps the sum from being shown.
  const run_case cases[] = {
      {"while typing A", "12", until_a(), "12", error, 1},
      {"while typing B", "12\r3", until_b(), "123", error, 1},
      {"at the first pause", "12\r34\r", up_to_product, "1234", error, 1},
      {"at the second pause", "12\r34\rx", transcript("408", "46"), "1234", error, 1},
  };
  for (const run_case& c : cases) {
    captured_dialogue dialogue(c.keys);
    failing_after_keys keyboard(dialogue.keyboard);
    // The calculator reads through this pointer, so the wrapper must stay alive until
    // run_calculator() returns.
    console::attach(&keyboard);
    EXPECT_EQ(run_calculator(), c.status) << c.what;
    EXPECT_EQ(dialogue.out.str(), c.out) << c.what;
    EXPECT_EQ(dialogue.keyboard.echoed, c.echoed) << c.what;
    EXPECT_EQ(dialogue.err.str(), c.err) << c.what;
  }
}

TEST(ProgressFigure, SaysHowMuchIsDoneAndAboutHowLongIsLeft) {
  struct figure_case {
    std::uint64_t done;
    std::uint64_t whole;
    double elapsed_seconds;
    const char* figure;
  };
  // Time left is elapsed * (whole - done) / done: 1 of 4 after 3 s leaves 9 s. The percentage is
  // cut, not rounded (2 of 3 is 66%). Seconds give way to minutes at 90 s, and minutes to hours at
  // 90 min; the rows also pin a floor of 1 s and a cap of 99999 h.
  const figure_case cases[] = {
      {1, 4, 3.0, "25% done, about 9 s left"},
      {2, 3, 10.0, "66% done, about 5 s left"},
      {99, 100, 0.001, "99% done, about 1 s left"},
      {1, 2, 89.4, "50% done, about 89 s left"},
      {1, 2, 90.0, "50% done, about 2 min left"},
      {1, 3, 59.0, "33% done, about 2 min left"},
      {1, 2, 89.0 * 60, "50% done, about 89 min left"},
      {1, 2, 90.0 * 60, "50% done, about 2 h left"},
      {1, 11, 3600.0, "9% done, about 10 h left"},
      {99, 100, 1e12, "99% done, about 99999 h left"},
  };
  for (const figure_case& c : cases) {
    char text[widest_progress_figure + 1];
    const std::size_t size = progress_figure(text, c.done, c.whole, c.elapsed_seconds);
    EXPECT_EQ(std::string(text, size), c.figure);
    EXPECT_LE(size, widest_progress_figure);
  }
}

// A product's looks at its figure, each at a moment of the test's own time, a quarter of the
// product done: which show one, and what it says. A product shorter than the delay shows none,
// not even one wiped at once.
TEST(FigurePace, ShowsTheFirstAfterTheDelayAndThenAtMostOneEveryTenthOfASecond) {
  using std::chrono::milliseconds;
  // With 1 of 4 done, the time left is three times the elapsed time: 1250 ms gives 3.75 s, shown
  // as 4.
  constexpr std::uint64_t whole = 4;
  constexpr const char* none = nullptr;
  struct look {
    int at_ms;  // since the start
    const char* figure;
    std::uint64_t done = 1;
  };
  const figure_pace::clock::time_point start{std::chrono::hours(5)};
  // The tenth of a second runs from the last figure shown, not from a fixed grid: after one at
  // 1250 the next is due at 1350. The last row's delay would overflow a 64-bit count of
  // nanoseconds, and must still mean no figure instead of wrapping to an early one.
  const struct {
    const char* what;
    milliseconds delay;
    std::vector<look> looks;
  } cases[] = {
      {"the usual second",
       milliseconds(1000),
       {{0, none},
        {1, none},
        {999, none},
        {1000, "25% done, about 3 s left"},
        {1001, none},
        {1099, none},
        {1100, "25% done, about 3 s left"},
        {1101, none}}},
      {"a late look: the next a tenth of a second after it",
       milliseconds(1000),
       {{1250, "25% done, about 4 s left"},
        {1300, none},
        {1349, none},
        {1350, "25% done, about 4 s left"}}},
      {"no delay",
       milliseconds(0),
       {{0, "25% done, about 1 s left"}, {1, none}, {99, none}, {100, "25% done, about 1 s left"}}},
      {"the product done", milliseconds(0), {{0, none, whole}, {500, none, whole}}},
      {"never", progress_never, {{0, none}, {1000, none}, {1'000'000'000, none}}},
      {"a delay past the clock's reach",
       milliseconds(9223372036854775806),
       {{0, none}, {1000, none}}},
  };
  for (const auto& c : cases) {
    // One pace serves all looks of a row, since it remembers when it last showed a figure; the
    // looks must therefore be in time order.
    figure_pace pace(start, c.delay);
    for (const look& l : c.looks) {
      char text[widest_progress_figure + 1];
      const std::size_t size = pace.figure_at(start + milliseconds(l.at_ms), l.done, whole, text);
      EXPECT_EQ(std::string(text, size), l.figure != none ? l.figure : "")
          << c.what << ", a look at " << l.at_ms << " ms";
    }
  }
}

TEST(ProgressDelay, ReadsPlainDigitsAndKeepsTheUsualSecondOtherwise) {
  using std::chrono::milliseconds;
  // Only pure digits or exactly "never" count; anything else falls back to 1000 ms. Numbers too
  // large saturate to progress_never: 18446744073709551616 is 2^64, which would wrap to 0 in 64
  // bits and so mean no delay at all.
  const struct {
    const char* text;
    milliseconds delay;
  } cases[] = {
      {nullptr, milliseconds(1000)},
      {"", milliseconds(1000)},
      {"0", milliseconds(0)},
      {"250", milliseconds(250)},
      {"007", milliseconds(7)},
      {"-5", milliseconds(1000)},
      {"+5", milliseconds(1000)},
      {" 5", milliseconds(1000)},
      {"5 ", milliseconds(1000)},
      {"5ms", milliseconds(1000)},
      {"0x10", milliseconds(1000)},
      {"1e3", milliseconds(1000)},
      {"never", progress_never},
      {"Never", milliseconds(1000)},
      {"never ", milliseconds(1000)},
      {"nevermore", milliseconds(1000)},
      {"9223372036854775806", milliseconds(9223372036854775806)},
      {"9223372036854775807", progress_never},
      {"18446744073709551615", progress_never},
      {"18446744073709551616", progress_never},
      {"99999999999999999999999999999999999999", progress_never},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progress_delay(c.text).count(), c.delay.count())
        << (c.text != nullptr ? c.text : "(unset)");
  }
}

TEST(FigureDelay, NoneWhereTermNamesNoCursorControlElseTheVariableDecides) {
  using std::chrono::milliseconds;
#ifdef _WIN32
  constexpr bool term_counts = false;  // the console is driven by its own calls
#else
  constexpr bool term_counts = true;
#endif
  // An unset or empty TERM counts like "dumb".
  const struct {
    const char* term;
    bool cursor_control;
  } terms[] = {{"xterm", true}, {"eterm-color", true}, {"vt100", true},
               {"dumb", false}, {nullptr, false},      {"", false}};
  const struct {
    const char* text;
    milliseconds delay;  // where TERM allows the figure
  } texts[] = {{nullptr, milliseconds(1000)},
               {"0", milliseconds(0)},
               {"250", milliseconds(250)},
               {"never", progress_never},
               {"soon", milliseconds(1000)}};
  for (const auto& term : terms) {
    for (const auto& t : texts) {
      // TERM outranks the delay text: "dumb" with "0" still expects progress_never. Where
      // term_counts is false, the text alone decides.
      const milliseconds expected = term_counts && !term.cursor_control ? progress_never : t.delay;
      EXPECT_EQ(figure_delay(term.term, t.text).count(), expected.count())
          << "TERM " << (term.term != nullptr ? term.term : "(unset)") << ", delay "
          << (t.text != nullptr ? t.text : "(unset)");
    }
  }
}

}  // namespace
