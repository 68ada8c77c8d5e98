// A long product, watched: the keys kept an eye on, and how far it has got shown on the terminal
// while it runs.
#ifndef BIGCALC_PROGRESS_H
#define BIGCALC_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "digit_list.h"

// a × b, as multiplication_nodeptr() makes it, keeping watch on the keys as it goes
// (console::keep_watch(), well under a millisecond of work apart), so that a key only the program
// itself can see (Ctrl-C on a terminal that is not the controlling one) ends even a long product
// at once. Given `figure_column`, the column of standard output's line the cursor stands at: once
// the product has run for a second, a figure there shows how much of it is done and about how
// long is left, updated up to ten times a second, wherever the terminal has room for it (see
// console::show_note(), which decides whether it shows and what stands on the screen), and wiped
// before this returns or throws, so that the screen goes on as if it had never been there.
// figure_delay() says after how long it may first show, or never, from the environment (TERM,
// and BIGCALC_PROGRESS_DELAY_MS for the user or the tests).
nodeptr* watched_product(const nodeptr* a, const nodeptr* b,
                         std::optional<std::size_t> figure_column);

// The wait before the figure shows, from the text of BIGCALC_PROGRESS_DELAY_MS (null when it is
// unset): a number of milliseconds in plain decimal digits and nothing else. "never", or a
// number too long for the clock to count, means never, which is progress_never. Anything else
// (empty, signed, spaced, garbage, "Never") keeps the usual second.
std::chrono::milliseconds progress_delay(const char* text);
inline constexpr std::chrono::milliseconds progress_never = std::chrono::milliseconds::max();

// Whether the figure may show at all, and after how long, from TERM's value and the text of
// BIGCALC_PROGRESS_DELAY_MS (each null when unset): never (progress_never) where TERM says the
// terminal takes no cursor control (dumb, unset or empty), since the figure is drawn with
// backspaces and wiped with Esc [ J; otherwise progress_delay(). On Windows TERM counts for
// nothing: the console is driven by its own calls, and TERM is seldom set there.
std::chrono::milliseconds figure_delay(const char* term, const char* delay_text);

// A product's looks at its figure, and what each shows: none until `delay` has passed since
// `start` (none ever, for a delay the clock cannot reach from there) or once the product is done,
// and after a figure at most one every 100 ms, counted from the look that showed it. Told the
// moment of each look rather than reading the clock, so that a test can step the looks through
// a time of its own.
class figure_pace {
 public:
  using clock = std::chrono::steady_clock;
  figure_pace(clock::time_point start, std::chrono::milliseconds delay);
  // The figure the look at `now` shows, `done` steps out of `whole` into the product, written to
  // `text` (as progress_figure() writes it); its length, or 0 where this look shows none.
  std::size_t figure_at(clock::time_point now, std::uint64_t done, std::uint64_t whole, char* text);

 private:
  const clock::time_point start_;
  clock::time_point next_;
};

// The figure for `done` steps out of `whole`, `elapsed_seconds` after the start, written to
// `text` (which holds at least widest_progress_figure + 1 characters); returns its length. The
// time left is estimated at the pace so far.
std::size_t progress_figure(char* text, std::uint64_t done, std::uint64_t whole,
                            double elapsed_seconds);
inline constexpr std::size_t widest_progress_figure = 28;  // "99% done, about 99999 h left"

#endif
