// What the program believes about its terminal and its screen, and what each event does to that
// belief: a pure function, (belief, event, facts) -> (belief, actions), with no system call, no
// clock and no global, so that every state and event can be tested whole without a terminal
// (tests/terminal_machine_test.cpp). The deciding room, terminal_state.h, keeps the one record of
// the belief and steps it; the wings observe the facts and carry out the actions.
//
// It is plain data and plain code: no allocation, no lock, nothing but arithmetic on its
// arguments, so that a signal handler may call it.
#ifndef BIGCALC_TERMINAL_MACHINE_H
#define BIGCALC_TERMINAL_MACHINE_H

#include <cstddef>
#include <cstdint>

namespace console {

// The widest figure the screen's record holds.
inline constexpr std::size_t longest_figure = 64;

enum class key_mode_state : std::uint8_t {
  not_wanted,  // before the start, and after the end
  in_place,    // the program's key mode is on the terminal
  given_back,  // wanted, but the settings to give back are on: a stop, or a take that failed
};

enum class figure_state : std::uint8_t {
  unarmed,    // nothing would wipe a figure on the way out yet: none may show
  live,       // a figure may show, and one shown stands at the cursor
  paused,     // none was showing at a stop: figures wait for the continue
  held,       // wiped for a stop that may yet be dropped
  forgotten,  // the shell has written below a figure: none for the rest of the run
  over,       // the program is ending
};

struct terminal_belief {
  key_mode_state key_mode = key_mode_state::not_wanted;
  // A continue came while the program was in the background: what it means for the key mode
  // waits until the program is in the foreground.
  bool continued_away = false;
  figure_state figure = figure_state::unarmed;
  // The columns of the figure on the screen, the cursor at its left end; while one is written,
  // the most either it or the one before covers. 0 for none.
  std::uint8_t shown = 0;

  friend bool operator==(const terminal_belief& a, const terminal_belief& b) {
    return a.key_mode == b.key_mode && a.continued_away == b.continued_away &&
           a.figure == b.figure && a.shown == b.shown;
  }
};

enum class terminal_event : std::uint8_t {
  // The terminal's, from the signal handlers and the session.
  start,          // the key mode wanted from now on, the handlers in place
  end,            // the settings given back for good
  stop_seen,      // SIGTSTP, SIGTTIN or SIGTTOU, before the stop happens
  stop_dropped,   // that stop never happened: an orphaned process group
  continued,      // SIGCONT, after a stop seen or with none seen
  in_foreground,  // a look found the program in the foreground, with no continue since
  ending_signal,  // a signal about to end the program
  take_refused,   // the key mode asked for could not be set
  // The figure's, from the product's progress and its writes.
  armed,           // something now wipes a figure on every way out
  figure_asked,    // a figure to show, over the one that stands if any
  figure_written,  // the figure asked for has been written (or its write failed)
  figure_wiped,    // a wipe asked for has been written
  product_ended,   // before standard output goes on
};
inline constexpr int terminal_event_count = 13;

// What the wing has observed for the event, each only where the event says.
struct terminal_facts {
  // Standard input's terminal has the program in its foreground, or has none for it to be in;
  // for the figure's events (figure_asked, product_ended), standard error's terminal.
  bool in_foreground = true;
  // Standard input's terminal has its session's leader in the foreground (as a rule the shell,
  // back at its prompt), or the program cannot tell: with the program in the background, the
  // key mode found on is then the program's own, where another job in the foreground (another
  // copy of this program, say) would have made the same settings for itself.
  bool leader_in_foreground = true;
  // The settings on the terminal now are exactly the key mode the program made.
  bool key_mode_in_place = true;
  // ending_signal: the program read the key itself and sent the signal, so the terminal has not
  // let held output go on as it does for its own signal keys.
  bool key_read_here = false;
  // figure_asked: the figure's columns, the columns the screen has for one at the cursor now (0
  // where none can be shown and wiped safely), the widest figure that may come (it shows only
  // where that fits, so that it never flickers with its own length), whether the text is the
  // one last written, and whether the terminal takes bytes at once (not output held with
  // Ctrl-S). figure_written: `size` is the columns written, 0 when the write failed.
  std::uint8_t size = 0;
  std::uint8_t room = 0;
  std::uint8_t widest = 0;
  bool same_text = false;
  bool takes_now = true;
};

// What to carry out, in this order (a bit each): the settings' first, so that held output goes
// on before a wipe is written.
namespace action {
enum : unsigned {
  restart_held_output = 1u << 0,  // output held with Ctrl-S goes on, as for a signal key
  keep_changes = 1u << 1,         // changes from elsewhere to what the key mode leaves alone kept
  adopt_settings = 1u << 2,       // the settings now are the user's, whole
  give_settings_back = 1u << 3,
  take_key_mode = 1u << 4,  // then take_refused if it could not be set
  wipe_at_once = 1u << 5,   // `columns` wiped only if the terminal takes it at once: a handler's
  wipe_figure = 1u << 6,    // `columns` wiped, waiting for the terminal; then figure_wiped
  write_figure = 1u << 7,   // the text over the figure of `columns`; then figure_written
};
}  // namespace action

struct terminal_step {
  terminal_belief next;
  unsigned actions = 0;      // action's bits
  std::uint8_t columns = 0;  // for the wipes and the write: see action
};

// What `event` does to `belief`, given `facts`.
terminal_step decide(const terminal_belief& belief, terminal_event event,
                     const terminal_facts& facts);

}  // namespace console

#endif
