#include "progress.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "console.h"
#include "note.h"

namespace {

using steady = std::chrono::steady_clock;

// Work between two looks at the keys and the clock, in node steps: well under a millisecond of
// the product however long its rows, so that neither is ever late, and enough that the look
// costs nothing next to it.
constexpr std::uint64_t steps_between_looks = std::uint64_t{1} << 16;
constexpr std::chrono::milliseconds between_figures{100};
constexpr std::chrono::milliseconds usual_delay{1000};

// When the figure may first show: never, for a delay the clock cannot reach from the start.
steady::time_point first_figure_at(steady::time_point start, std::chrono::milliseconds delay) {
  if (delay >
      std::chrono::duration_cast<std::chrono::milliseconds>(steady::time_point::max() - start)) {
    return steady::time_point::max();
  }
  return start + delay;
}

// The figure, shown where the pace says. Whether it shows, and what stands on the screen, is the
// console's to decide (note.h). The keys are watched all the same (product_watch), whether or
// not the figure ever shows.
class product_figure {
 public:
  explicit product_figure(std::size_t column)
      : pace_(steady::now(),
              figure_delay(std::getenv("TERM"), std::getenv("BIGCALC_PROGRESS_DELAY_MS"))) {
    console::place_note(column);
  }
  ~product_figure() { console::wipe_note(); }
  product_figure(const product_figure&) = delete;
  product_figure& operator=(const product_figure&) = delete;

  void look(std::uint64_t done, std::uint64_t whole) {
    char figure[widest_progress_figure + 1];
    const std::size_t size = pace_.figure_at(steady::now(), done, whole, figure);
    if (size > 0) {
      console::show_note(figure, size, widest_progress_figure);
    }
  }

 private:
  figure_pace pace_;
};

// Told by the product every so many of its steps: keeps watch on the keys, whatever becomes of
// the figure, and lets the figure look at the clock.
class product_watch {
 public:
  explicit product_watch(std::optional<std::size_t> figure_column) {
    if (figure_column) {
      figure_.emplace(*figure_column);
    }
  }

  const product_observer observer{progress, this, steps_between_looks};

 private:
  static void progress(void* context, std::uint64_t done, std::uint64_t whole) {
    product_watch& self = *static_cast<product_watch*>(context);
    console::keep_watch();
    if (self.figure_) {
      self.figure_->look(done, whole);
    }
  }

  std::optional<product_figure> figure_;
};

}  // namespace

nodeptr* watched_product(const nodeptr* a, const nodeptr* b,
                         std::optional<std::size_t> figure_column) {
  product_watch watch(figure_column);
  return multiplication_nodeptr(a, b, &watch.observer);
}

figure_pace::figure_pace(clock::time_point start, std::chrono::milliseconds delay)
    : start_(start), next_(first_figure_at(start, delay)) {}

std::size_t figure_pace::figure_at(clock::time_point now, std::uint64_t done, std::uint64_t whole,
                                   char* text) {
  if (now < next_ || done >= whole) {
    return 0;
  }
  next_ = now + between_figures;
  return progress_figure(text, done, whole, std::chrono::duration<double>(now - start_).count());
}

std::chrono::milliseconds progress_delay(const char* text) {
  if (text == nullptr || *text == '\0') {
    return usual_delay;
  }
  if (std::strcmp(text, "never") == 0) {
    return progress_never;
  }
  // Counted by hand rather than by strtoul, which takes signs and leading blanks, and wraps
  // round past its range.
  using count = std::chrono::milliseconds::rep;
  constexpr count most = std::chrono::milliseconds::max().count();
  count ms = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') {
      return usual_delay;
    }
    const int digit = *c - '0';
    ms = ms > (most - digit) / 10 ? most : ms * 10 + digit;
  }
  return ms == most ? progress_never : std::chrono::milliseconds(ms);
}

std::chrono::milliseconds figure_delay(const char* term, const char* delay_text) {
#ifndef _WIN32
  // As other programs take TERM (git's and grep's colours, progress bars): dumb, or none named,
  // is a terminal without cursor control, such as Emacs's M-x shell or a log.
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
    return progress_never;
  }
#else
  static_cast<void>(term);
#endif
  return progress_delay(delay_text);
}

std::size_t progress_figure(char* text, std::uint64_t done, std::uint64_t whole,
                            double elapsed_seconds) {
  const std::uint64_t percent = whole == 0 || done >= whole ? 100 : done * 100 / whole;
  const double left = done == 0 ? 0.0 : elapsed_seconds * static_cast<double>(whole - done) / done;
  // In the unit that keeps the number at 90 or under, as one would say it.
  double amount = left;
  const char* unit = "s";
  if (left >= 90 * 60) {
    amount = left / 3600;
    unit = "h";
  } else if (left >= 90) {
    amount = left / 60;
    unit = "min";
  }
  const long rounded = amount < 1 ? 1 : amount > 99999 ? 99999 : std::lround(amount);
  const int size = std::snprintf(text, widest_progress_figure + 1, "%u%% done, about %ld %s left",
                                 static_cast<unsigned>(percent), rounded, unit);
  return size < 0 ? 0 : static_cast<std::size_t>(size);
}
