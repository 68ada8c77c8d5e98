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
#include <cstring>
#include <type_traits>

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
// How many states each has: the last one's number and one.
inline constexpr int key_mode_state_count = static_cast<int>(key_mode_state::given_back) + 1;
inline constexpr int figure_state_count = static_cast<int>(figure_state::over) + 1;

struct terminal_belief {
  key_mode_state key_mode = key_mode_state::not_wanted;
  // A continue came while the program was in the background: what it means for the key mode
  // waits until the program is in the foreground.
  bool continued_away = false;
  figure_state figure = figure_state::unarmed;
  // The columns of the figure on the screen, the cursor at its left end; while one is written,
  // the most either it or the one before covers. 0 for none.
  std::uint8_t shown = 0;
  // A terminal that clips its lines as it narrows (xterm) keeps the columns past its new right
  // edge, which no erase reaches, and shows them again as it widens: after a wipe for a
  // narrowing, the columns of the figure that may stand there (0 for none), and the room there
  // was at that wipe. A widening past it is wiped again while the program runs.
  std::uint8_t kept = 0;
  std::uint8_t kept_at_room = 0;

  friend constexpr bool operator==(const terminal_belief& a, const terminal_belief& b) {
    return a.key_mode == b.key_mode && a.continued_away == b.continued_away &&
           a.figure == b.figure && a.shown == b.shown && a.kept == b.kept &&
           a.kept_at_room == b.kept_at_room;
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

// What the wing has observed for the event, each only where the event says. Every field a byte
// with no padding between, so that two sets of facts compare whole (same_facts()).
struct terminal_facts {
  // Standard input's terminal has the program in its foreground, or has none for it to be in.
  bool in_foreground = true;
  // The same of standard error's terminal, where the figure stands: from the background no
  // byte of the figure or its wipe is the program's to write. For every event that may write on
  // the screen; for figure_written and figure_wiped, as the write found it.
  bool screen_in_foreground = true;
  // The settings on the terminal now are exactly the key mode this copy of the program made:
  // its mark (key_mode.h) tells it from another copy's, made from the same settings.
  bool key_mode_in_place = true;
  // ending_signal: the program read the key itself and sent the signal, so the terminal has not
  // let held output go on as it does for its own signal keys.
  bool key_read_here = false;
  // figure_asked: the figure's columns, the columns the screen has for one at the cursor now (0
  // where none can be shown and wiped safely), the widest figure that may come (it shows only
  // where that fits, so that it never flickers with its own length), whether the text is the
  // one last written, and whether the terminal takes bytes at once (not output held with
  // Ctrl-S, and no earlier write still owed). figure_written: `size` is the columns written,
  // 0 when the terminal took none of it.
  std::uint8_t size = 0;
  std::uint8_t room = 0;
  std::uint8_t widest = 0;
  bool same_text = false;
  bool takes_now = true;
};
static_assert(std::has_unique_object_representations_v<terminal_facts>,
              "facts compared byte for byte: no padding, nothing but bytes");

// Every fact of the two the same, those added later too.
inline bool same_facts(const terminal_facts& a, const terminal_facts& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// What to carry out, in this order (a bit each): the settings' first, so that held output goes
// on before a wipe is written.
namespace action {
enum : unsigned {
  restart_held_output = 1u << 0,  // output held with Ctrl-S goes on, as for a signal key
  keep_changes = 1u << 1,         // changes from elsewhere to what the key mode leaves alone kept
  adopt_settings = 1u << 2,       // the settings now are the user's, whole
  give_settings_back = 1u << 3,
  take_key_mode = 1u << 4,  // then take_refused if it could not be set
  // The screen's, each from the foreground only (screen_in_foreground looked at again with the
  // handlers held off, just before the bytes go).
  wipe_at_once = 1u << 5,  // a handler's: what is owed, then `columns` (perhaps 0) wiped, only if
                           // the terminal takes it at once
  wipe_figure = 1u << 6,   // `columns` wiped before the product, waiting as its write would;
                           // then figure_wiped
  wipe_now = 1u << 7,      // `columns` wiped if the terminal takes it now, else still owed: the
                           // program's, in its work; then figure_wiped if written
  write_figure = 1u << 8,  // the text over the figure of `columns`, never waiting; then
                           // figure_written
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
