// The terminal machine's transition tables, kept as data and checked whole: every state of each
// half of the belief against every event, with no terminal and no clock. A row names the states
// it holds for (a set), the event and the facts observed with it, and what follows: the half's
// new state ({} where it stays) and the actions of that half. The check runs each row from every
// state it names, paired with every state of the other half (which must change nothing in it),
// and fails for a state and event that no row covers, or that two rows with the same facts do.
// Each rule of doc/terminal.md's stops and continues is a group of rows, named by its number.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "terminal_machine.h"

namespace console {

// For the failures' messages.
std::ostream& operator<<(std::ostream& out, key_mode_state m) {
  // The enumerator's value is the index, so these strings must stand in the order the enumerators
  // are declared in; one out of place would put the wrong state in a failure's message, and a
  // state without a string would read past the array's end.
  const char* const names[] = {"not_wanted", "in_place", "given_back"};
  return out << names[static_cast<int>(m)];
}
// Kept in the enum's own namespace, where argument-dependent lookup finds it; from the tests'
// unnamed namespace GoogleTest could not find it when it prints the two sides of a failed
// EXPECT_EQ.
std::ostream& operator<<(std::ostream& out, figure_state f) {
  // Indexed by value like the key modes' names, so a state added to the enum needs its string at
  // the same place here.
  const char* const names[] = {"unarmed", "live", "paused", "held", "forgotten", "over"};
  return out << names[static_cast<int>(f)];
}

}  // namespace console

namespace {

using console::figure_state;
using console::key_mode_state;
using console::terminal_belief;
using console::terminal_event;
using console::terminal_facts;
using E = terminal_event;
namespace act = console::action;

// The action bits that the key mode's table answers for. Its test masks a step's actions with this
// set before comparing, so an action in neither this set nor the screen's would be checked by no
// row.
constexpr unsigned settings_actions = act::restart_held_output | act::keep_changes |
                                      act::adopt_settings | act::give_settings_back |
                                      act::take_key_mode;
// The action bits that the figure's table answers for. One event can call for actions of both
// halves, a stop for instance, and the masks let each table name its own part alone.
constexpr unsigned screen_actions =
    act::wipe_at_once | act::wipe_figure | act::wipe_now | act::write_figure;

// A state becomes a set of one member, so that a row can join several with | and a match is one &
// test. A state of value 2 gives 1u << 2, which is 4.
constexpr unsigned bit(key_mode_state m) {
  return 1u << static_cast<unsigned>(m);
}
// The same for the figure's states. The two families of sets share the same low bits, so a set of
// one kind put in a column meant for the other compiles and names the wrong states.
constexpr unsigned bit(figure_state f) {
  return 1u << static_cast<unsigned>(f);
}
constexpr unsigned not_wanted = bit(key_mode_state::not_wanted);
constexpr unsigned in_place = bit(key_mode_state::in_place);
constexpr unsigned given_back = bit(key_mode_state::given_back);
// A state added to the machine must join this set too, or the rows that mean all of them would
// pass it over and the check for wholeness would report it as uncovered.
constexpr unsigned every_mode = not_wanted | in_place | given_back;
constexpr unsigned unarmed = bit(figure_state::unarmed);
constexpr unsigned live = bit(figure_state::live);
constexpr unsigned paused = bit(figure_state::paused);
constexpr unsigned held = bit(figure_state::held);
constexpr unsigned forgotten = bit(figure_state::forgotten);
constexpr unsigned over = bit(figure_state::over);
// Rows also take states out of this set: every_figure & ~unarmed holds for the other five.
constexpr unsigned every_figure = unarmed | live | paused | held | forgotten | over;
// Whether a continue came in the background; whether a figure stands (20 columns of one).
constexpr unsigned here = 1, away = 2, either = here | away;
// Sets again, not counts: none and some are matched against whether the belief's shown columns are
// above 0, and any_shown takes both.
constexpr unsigned none = 1, some = 2, any_shown = none | some;
// Chosen to lie between the sizes that the rows ask for: a figure of 24 is longer than what stands
// and one of 16 shorter, so both ways of writing over it are met.
constexpr std::uint8_t standing = 20;
// Whether a terminal that clips may keep columns of a figure wiped for a narrowing: 30 of them,
// kept at a wipe where the room was 25.
constexpr unsigned none_kept = 1, some_kept = 2, any_kept = none_kept | some_kept;
// More than the 20 that stand and the 28 of the widest figure, so a step that took its width from
// either of those instead of from the kept columns would show a different number.
constexpr std::uint8_t kept_columns = 30;
// The rows ask with a room of exactly 25, where nothing is to be wiped again, and of 26, where it
// is, so the boundary is tried on both sides.
constexpr std::uint8_t kept_at = 25;

// The states that key_halves walks. One left out here would be tried by no row and missed by the
// check for wholeness as well, since that check sees only the states it is given.
const std::vector<key_mode_state> key_modes = {key_mode_state::not_wanted, key_mode_state::in_place,
                                               key_mode_state::given_back};
// The states that figure_halves walks, with the same need to be complete.
const std::vector<figure_state> figures = {figure_state::unarmed,   figure_state::live,
                                           figure_state::paused,    figure_state::held,
                                           figure_state::forgotten, figure_state::over};

// Sets both foreground facts alike, the one for the settings and the one for the screen, so the
// rows built from it do not try a step where the two differ.
terminal_facts looked(bool in_foreground, bool key_mode_in_place) {
  terminal_facts f;
  f.in_foreground = in_foreground;
  f.screen_in_foreground = in_foreground;
  f.key_mode_in_place = key_mode_in_place;
  return f;
}
// In the foreground with the key mode as this copy set it, or changed from elsewhere; in the
// background with this copy's key mode still on (dash, nested or not, after a SIGSTOP), or with
// settings not its own (the foreground job's, another copy's key mode).
const terminal_facts front = looked(true, true);
// Serves the rows in which settings changed by someone else must be kept: at the end, for
// instance, it calls for keep_changes before the settings are given back.
const terminal_facts front_changed = looked(true, false);
// What tells this from back_other is whose settings are on: here a stop gives them back although
// this copy is in the background, there it leaves them alone.
const terminal_facts back_key_mode = looked(false, true);
const terminal_facts back_other = looked(false, false);

// Works on a copy, so the shared facts passed in stay as they are for the other rows.
terminal_facts key_read_here(terminal_facts f) {
  f.key_read_here = true;
  return f;
}

// A figure of `size` asked for where the screen has `room` (the widest figure is 28).
terminal_facts ask(std::uint8_t size, std::uint8_t room = 60, bool same_text = false,
                   bool takes_now = true) {
  // Fields not set here keep the defaults of terminal_facts, the foreground ones among them;
  // away_from clears those where a row needs the background.
  terminal_facts f;
  f.size = size;
  f.room = room;
  f.widest = 28;
  f.same_text = same_text;
  f.takes_now = takes_now;
  return f;
}
// Too narrow for the figure: so narrow that a figure of `standing` reaches past the right edge,
// or not that narrow; as narrow as at the wipe that kept a figure's columns, or wider than then.
const terminal_facts narrowed = ask(24, 15);
// With 19 columns of room the figure of 24 no longer fits, but the row expects the 20 that stand
// to be wiped with nothing kept in mind. With 15 the same wipe leaves 20 columns kept, at room 15.
const terminal_facts narrowed_within_reach = ask(24, standing - 1);  // the last column in reach
const terminal_facts as_narrow_as_then = ask(24, 25);
// One column more than the room at the wipe that kept something, and still too little for 24: the
// columns are wiped again and the remembered room moves from 25 to 26.
const terminal_facts widened_a_little = ask(24, 26);
// The figure would fit in the 60 columns, so the only thing that keeps it from being written is
// that the terminal does not take output now.
const terminal_facts output_held = ask(24, 60, false, false);

// Clears both foreground facts and leaves the rest, so a request keeps its size and room and
// differs from its foreground twin in nothing else.
terminal_facts away_from(terminal_facts f) {
  f.in_foreground = false;
  f.screen_in_foreground = false;
  return f;
}
// A request that would be written in the foreground, 24 columns in a room of 60, so a row that
// expects no write shows the background to be the reason.
const terminal_facts asked_away = away_from(ask(24));
const terminal_facts screen_away = away_from(front);

// The outcome of a write: the size is how many columns of the figure were taken, and 0 means that
// none of it was.
terminal_facts written(std::uint8_t size) {
  terminal_facts f;
  f.size = size;
  return f;
}
// Also of size 0, but not to be mixed up with a write of which nothing was taken in the
// foreground: there what stood stays on record, here it is forgotten.
const terminal_facts written_away = away_from(written(0));

// Indexed by the event's value, so the strings must follow the order of the enumerators and there
// must be one for each event.
std::string name(terminal_event e) {
  static const char* const names[] = {
      "start",          "end",           "stop_seen",    "stop_dropped", "continued",
      "in_foreground",  "ending_signal", "take_refused", "armed",        "figure_asked",
      "figure_written", "figure_wiped",  "product_ended"};
  return names[static_cast<int>(e)];
}

// One rule for the half that holds the key mode and the waiting continue. The first four fields
// say when it applies, the facts go to decide as they stand, and the last three say what must come
// out.
struct key_row {
  // Printed when a check fails. Several rows may share one text, which is why the messages add the
  // state and event that the row was run from.
  const char* group;
  // A set of key mode states made with bit(). A row with an empty set would hold for no state and
  // so be run from none.
  unsigned modes;
  // A set of here and away, matched against whether a continue that came in the background is
  // still waiting for the foreground.
  unsigned continued;
  terminal_event event;
  terminal_facts facts;
  // Empty means the state the row was run from, which differs from state to state when the row
  // names several; a value is expected whatever the state was.
  std::optional<key_mode_state> to_mode;
  // Empty and false are different claims: run from a belief with a continue waiting, empty expects
  // it to wait on, and false expects it to be settled.
  std::optional<bool> to_away;
  // Compared for equality after masking, so an action too many fails as surely as one missing.
  // Only bits of settings_actions belong here; any other could not survive the mask.
  unsigned actions;
};

// The order of the rows carries no meaning: each one that holds is run, and rows for the same
// state and event are told apart by their facts. From given_back at a continue, front expects
// in_place with the settings adopted and the key mode taken, while back_other expects given_back
// still, with the continue left waiting. The facts are copied in when the table is built, so they
// must be defined above it.
const std::vector<key_row> key_table = {
    {"start",
     every_mode,
     either,
     E::start,
     front,
     key_mode_state::in_place,
     {},
     act::take_key_mode},

    {"rule 1: changes from elsewhere kept at a stop",
     in_place,
     either,
     E::stop_seen,
     front,
     key_mode_state::given_back,
     {},
     act::keep_changes | act::give_settings_back},
    {"rule 1: changes from elsewhere kept at a stop",
     in_place,
     either,
     E::stop_seen,
     front_changed,
     key_mode_state::given_back,
     {},
     act::keep_changes | act::give_settings_back},
    {"rule 1: this copy's key mode found on in the background is its own to give back, whoever "
     "leads the session",
     in_place,
     either,
     E::stop_seen,
     back_key_mode,
     key_mode_state::given_back,
     {},
     act::give_settings_back},
    {"rule 1: settings in the background not this copy's key mode are another job's, or another "
     "copy's",
     in_place,
     either,
     E::stop_seen,
     back_other,
     {},
     {},
     0},
    {"rule 1: this copy's key mode found on in the background is its own to give back",
     in_place,
     either,
     E::ending_signal,
     back_key_mode,
     key_mode_state::not_wanted,
     {},
     act::give_settings_back},
    {"rule 1: nothing to give back",
     not_wanted | given_back,
     either,
     E::stop_seen,
     front,
     {},
     {},
     0},
    {"rule 1: changes from elsewhere kept at the end",
     in_place,
     either,
     E::end,
     front_changed,
     key_mode_state::not_wanted,
     {},
     act::keep_changes | act::give_settings_back},
    {"rule 1: changes from elsewhere kept at the end",
     in_place,
     either,
     E::end,
     back_key_mode,
     key_mode_state::not_wanted,
     {},
     act::give_settings_back},
    {"rule 1: changes from elsewhere kept at the end",
     in_place,
     either,
     E::end,
     back_other,
     key_mode_state::not_wanted,
     {},
     0},
    {"rule 1: nothing to give back",
     not_wanted | given_back,
     either,
     E::end,
     front,
     key_mode_state::not_wanted,
     {},
     0},
    {"rule 1: a continue with no stop seen keeps changes to what the key mode leaves alone",
     in_place, either, E::continued, front_changed, key_mode_state::in_place, false,
     act::keep_changes | act::take_key_mode},
    {"rule 1: a continue with no stop seen finds the key mode as it was",
     in_place,
     either,
     E::continued,
     front,
     {},
     false,
     0},

    {"rule 2: after a stop seen the settings at the continue are the user's, whole", given_back,
     either, E::continued, front, key_mode_state::in_place, false,
     act::adopt_settings | act::take_key_mode},
    {"rule 2: after a stop seen the settings at the continue are the user's, whole", given_back,
     either, E::continued, front_changed, key_mode_state::in_place, false,
     act::adopt_settings | act::take_key_mode},

    {"rule 4: a dropped stop takes the key mode again",
     given_back,
     either,
     E::stop_dropped,
     front,
     key_mode_state::in_place,
     {},
     act::adopt_settings | act::take_key_mode},
    {"rule 4: a dropped stop in the background leaves the terminal alone",
     given_back,
     either,
     E::stop_dropped,
     back_other,
     {},
     {},
     0},
    {"rule 4: a dropped stop that gave nothing back",
     not_wanted | in_place,
     either,
     E::stop_dropped,
     front,
     {},
     {},
     0},

    {"a continue in the background waits for the foreground",
     given_back,
     either,
     E::continued,
     back_other,
     {},
     true,
     0},
    {"a continue in the background waits for the foreground",
     in_place,
     either,
     E::continued,
     back_key_mode,
     {},
     true,
     0},
    {"a continue in the background waits for the foreground",
     not_wanted,
     either,
     E::continued,
     back_other,
     {},
     true,
     0},
    {"a continue with the key mode not wanted",
     not_wanted,
     either,
     E::continued,
     front,
     {},
     false,
     0},
    {"brought to the foreground, the continue means what it means there (rule 2)", given_back, away,
     E::in_foreground, front, key_mode_state::in_place, false,
     act::adopt_settings | act::take_key_mode},
    {"brought to the foreground, the continue means what it means there (rule 1)", in_place, away,
     E::in_foreground, front_changed, key_mode_state::in_place, false,
     act::keep_changes | act::take_key_mode},
    {"brought to the foreground, the continue means what it means there (rule 1)",
     in_place,
     away,
     E::in_foreground,
     front,
     {},
     false,
     0},
    {"brought to the foreground with the key mode not wanted",
     not_wanted,
     away,
     E::in_foreground,
     front,
     {},
     false,
     0},
    {"still in the background", every_mode, away, E::in_foreground, back_other, {}, {}, 0},
    {"in the foreground with no continue waiting",
     every_mode,
     here,
     E::in_foreground,
     front,
     {},
     {},
     0},

    {"an ending signal gives the terminal back for good",
     in_place,
     either,
     E::ending_signal,
     front,
     key_mode_state::not_wanted,
     {},
     act::keep_changes | act::give_settings_back},
    {"an ending signal for a key read here lets held output go on first",
     in_place,
     either,
     E::ending_signal,
     key_read_here(front),
     key_mode_state::not_wanted,
     {},
     act::restart_held_output | act::keep_changes | act::give_settings_back},
    {"an ending signal gives the terminal back for good",
     in_place,
     either,
     E::ending_signal,
     back_other,
     key_mode_state::not_wanted,
     {},
     0},
    {"an ending signal with nothing to give back",
     not_wanted | given_back,
     either,
     E::ending_signal,
     front,
     key_mode_state::not_wanted,
     {},
     0},
    {"an ending signal for a key read here lets held output go on first",
     not_wanted | given_back,
     either,
     E::ending_signal,
     key_read_here(front),
     key_mode_state::not_wanted,
     {},
     act::restart_held_output},

    {"a take refused leaves the settings given back",
     in_place,
     either,
     E::take_refused,
     front,
     key_mode_state::given_back,
     {},
     0},
    {"a take refused leaves the settings given back",
     not_wanted | given_back,
     either,
     E::take_refused,
     front,
     {},
     {},
     0},

    {"the figure's events leave the key mode alone",
     every_mode,
     either,
     E::armed,
     front,
     {},
     {},
     0},
    {"the figure's events leave the key mode alone",
     every_mode,
     either,
     E::figure_asked,
     front,
     {},
     {},
     0},
    {"the figure's events leave the key mode alone",
     every_mode,
     either,
     E::figure_written,
     front,
     {},
     {},
     0},
    {"the figure's events leave the key mode alone",
     every_mode,
     either,
     E::figure_wiped,
     front,
     {},
     {},
     0},
    {"the figure's events leave the key mode alone",
     every_mode,
     either,
     E::product_ended,
     front,
     {},
     {},
     0},
};

// Columns and room travel as one value, so a row either leaves both as they were or states both;
// the room has a meaning only together with the columns it belongs to.
struct kept_to {
  // How far a later wipe or clear must reach to cover what the terminal may bring back when it is
  // widened.
  std::uint8_t columns;
  // The room at the latest wipe of those columns. A request with no more room than this has
  // nothing new to wipe; one with more does.
  std::uint8_t at_room;
};
// The room is 0 as well, in step with figure_halves, which gives a belief without kept columns a
// room of 0.
constexpr kept_to nothing_kept{0, 0};

// One rule for the figure's half. It holds where the state, the columns shown and the columns kept
// all fall in its sets; a row with any_shown or any_kept claims that the count makes no difference
// to what follows.
struct figure_row {
  const char* group;
  unsigned figures;
  // Looks only at whether columns are shown, not how many; the number itself comes from
  // figure_halves.
  unsigned shown;
  unsigned kept;
  terminal_event event;
  terminal_facts facts;
  std::optional<figure_state> to_figure;
  // Empty leaves the columns shown as they were, and 0 expects none. A wipe_now row leaves this
  // empty because the figure counts as shown until figure_wiped reports it gone.
  std::optional<std::uint8_t> to_shown;
  // Empty leaves both numbers alone; nothing_kept expects them cleared, as when a wider write has
  // covered the old columns.
  std::optional<kept_to> to_kept;
  // Held to screen_actions as the key rows are to settings_actions, and compared exactly.
  unsigned actions;
  // How far the wipe or the write's clear must reach. It is looked at only when the row has an
  // action; 0 then stands for the larger of the columns shown and kept.
  std::uint8_t columns;
};

// All the states but live, for the row where a stop finds no figure that may show.
constexpr unsigned not_live = unarmed | paused | held | forgotten | over;
// The states a live figure can be moved to by a stop or an ending while its write is under way.
// Unarmed is left out, since a write reported there is expected to change nothing.
constexpr unsigned stopped_or_ending = paused | held | forgotten | over;

// clang-format off
const std::vector<figure_row> figure_table = {
    {"shown only once something wipes it on every way out", unarmed, any_shown, any_kept,
     E::armed, front, figure_state::live, {}, {}, 0, 0},
    {"shown only once something wipes it on every way out", every_figure & ~unarmed, any_shown,
     any_kept, E::armed, front, {}, {}, {}, 0, 0},
    {"shown only once something wipes it on every way out", unarmed, any_shown, any_kept,
     E::figure_asked, ask(24), {}, {}, {}, 0, 0},
    {"shown only while live", stopped_or_ending, any_shown, any_kept, E::figure_asked, ask(24),
     {}, {}, {}, 0, 0},

    {"shown", live, none, none_kept, E::figure_asked, ask(24), {}, 24, {}, act::write_figure, 0},
    {"shown again after a wipe, the same text too", live, none, none_kept, E::figure_asked,
     ask(24, 60, true), {}, 24, {}, act::write_figure, 0},
    {"written over, a longer one", live, some, none_kept, E::figure_asked, ask(24), {}, 24, {},
     act::write_figure, standing},
    {"written over, a shorter one: while written, the most either covers", live, some, none_kept,
     E::figure_asked, ask(16), {}, standing, {}, act::write_figure, standing},
    {"written over: the same text is not written again", live, some, none_kept, E::figure_asked,
     ask(standing, 60, true), {}, {}, {}, 0, 0},
    {"widened again: written with a clear that reaches what a clipping terminal kept", live,
     any_shown, some_kept, E::figure_asked, ask(24), {}, kept_columns, nothing_kept,
     act::write_figure, kept_columns},
    {"widened again: written with a clear that reaches what a clipping terminal kept", live,
     any_shown, some_kept, E::figure_asked, ask(standing, 60, true), {}, kept_columns,
     nothing_kept, act::write_figure, kept_columns},
    {"missed while output is held, a wipe owed too", live, any_shown, any_kept, E::figure_asked,
     output_held, {}, {}, {}, 0, 0},
    {"from the background nothing is written, a wipe neither: what stood is forgotten", live,
     any_shown, any_kept, E::figure_asked, asked_away, {}, 0, nothing_kept, 0, 0},

    {"no longer fits after a narrowing: wiped, never waiting", live, some, none_kept,
     E::figure_asked, narrowed_within_reach, {}, {}, nothing_kept, act::wipe_now, standing},
    {"no longer fits after a narrowing: wiped, and what reaches past the edge kept in mind", live,
     some, none_kept, E::figure_asked, narrowed, {}, {}, kept_to{standing, 15}, act::wipe_now,
     standing},
    {"no longer fits after a narrowing: wiped, and what reaches past the edge kept in mind", live,
     some, some_kept, E::figure_asked, narrowed, {}, {}, kept_to{kept_columns, 15},
     act::wipe_now, kept_columns},
    {"no longer fits, with none shown", live, none, none_kept, E::figure_asked, narrowed, {}, {},
     {}, 0, 0},
    {"no longer fits, none shown, and no wider than at the wipe that kept some", live, none,
     some_kept, E::figure_asked, as_narrow_as_then, {}, {}, {}, 0, 0},
    {"widened, still too narrow: what a clipping terminal kept wiped again as it comes back",
     live, none, some_kept, E::figure_asked, widened_a_little, {}, {}, kept_to{kept_columns, 26},
     act::wipe_now, kept_columns},

    {"written", live, any_shown, any_kept, E::figure_written, written(24), {}, 24, {}, 0, 0},
    {"none of it taken: what stood stands, as recorded", live, any_shown, any_kept,
     E::figure_written, written(0), {}, {}, {}, 0, 0},
    {"found in the background at the write: nothing written, and what stood forgotten",
     live | stopped_or_ending, any_shown, any_kept, E::figure_written, written_away, {}, 0,
     nothing_kept, 0, 0},
    {"written while a stop or an ending came: it goes too", stopped_or_ending, any_shown,
     none_kept, E::figure_written, written(24), {}, 24, {}, act::wipe_figure, 24},
    {"written while a stop or an ending came: it goes too", stopped_or_ending, any_shown,
     some_kept, E::figure_written, written(24), {}, 24, nothing_kept, act::wipe_figure,
     kept_columns},
    {"none of it taken while a stop or an ending came: what stood goes", stopped_or_ending, some,
     none_kept, E::figure_written, written(0), {}, {}, {}, act::wipe_figure, standing},
    {"none of it taken while a stop or an ending came: nothing stood", stopped_or_ending, none,
     none_kept, E::figure_written, written(0), {}, {}, {}, 0, 0},
    {"none of it taken while a stop or an ending came: what stood goes", stopped_or_ending,
     any_shown, some_kept, E::figure_written, written(0), {}, {}, nothing_kept, act::wipe_figure,
     kept_columns},
    {"written with none asked for", unarmed, any_shown, any_kept, E::figure_written, written(24),
     {}, {}, {}, 0, 0},

    {"wiped", every_figure, any_shown, any_kept, E::figure_wiped, front, {}, 0, {}, 0, 0},
    {"found in the background at the wipe: what stood forgotten", every_figure, any_shown,
     any_kept, E::figure_wiped, screen_away, {}, 0, nothing_kept, 0, 0},

    {"the product's end wipes it, waiting as the product's write would", every_figure, some,
     none_kept, E::product_ended, front, {}, {}, {}, act::wipe_figure, standing},
    {"the product's end wipes it, and what a clipping terminal kept, as far as it reaches",
     every_figure, any_shown, some_kept, E::product_ended, front, {}, {}, nothing_kept,
     act::wipe_figure, kept_columns},
    {"the product's end with nothing to wipe", every_figure, none, none_kept, E::product_ended,
     front, {}, {}, {}, 0, 0},
    {"the product's end in the background: the shell has written below it, and a wipe would "
     "clear the shell's line",
     every_figure, any_shown, any_kept, E::product_ended, screen_away, {}, 0, nothing_kept, 0, 0},

    {"rule 3: a stop wipes the figure, and holds it until the continue", live, some, any_kept,
     E::stop_seen, front, figure_state::held, 0, nothing_kept, act::wipe_at_once, {}},
    {"rule 3: one not yet shown waits for the continue (a write cut short finished at once)",
     live, none, none_kept, E::stop_seen, front, figure_state::paused, {}, {}, act::wipe_at_once,
     0},
    {"rule 3: one not yet shown waits for the continue, what a clipping terminal kept wiped",
     live, none, some_kept, E::stop_seen, front, figure_state::paused, {}, nothing_kept,
     act::wipe_at_once, kept_columns},
    {"rule 3: a stop in the background writes nothing, and forgets what stood", live, some,
     any_kept, E::stop_seen, screen_away, figure_state::held, 0, nothing_kept, 0, 0},
    {"rule 3: a stop in the background writes nothing, and forgets what stood", live, none,
     any_kept, E::stop_seen, screen_away, figure_state::paused, {}, nothing_kept, 0, 0},
    {"rule 3: the continue after a stop seen while it showed: no more figures", held, any_shown,
     any_kept, E::continued, front, figure_state::forgotten, 0, nothing_kept, 0, 0},
    {"rule 3: one not yet shown goes on after the stop", paused, any_shown, any_kept,
     E::continued, front, figure_state::live, {}, {}, 0, 0},
    {"rule 3: a continue with no stop seen: the figure goes on", live, any_shown, any_kept,
     E::continued, front, {}, {}, {}, 0, 0},
    {"rule 3: nothing to go on", unarmed | forgotten | over, any_shown, any_kept, E::continued,
     front, {}, {}, {}, 0, 0},
    {"rule 3: a stop when none may show", not_live, any_shown, any_kept, E::stop_seen, front, {},
     {}, {}, 0, 0},

    {"rule 4: a dropped stop changes nothing: figures show again", held | paused, any_shown,
     any_kept, E::stop_dropped, front, figure_state::live, {}, {}, 0, 0},
    {"rule 4: a dropped stop changes nothing", unarmed | live | forgotten | over, any_shown,
     any_kept, E::stop_dropped, front, {}, {}, {}, 0, 0},

    {"an ending wipes it if the terminal takes it at once", every_figure, some, any_kept,
     E::ending_signal, front, figure_state::over, 0, nothing_kept, act::wipe_at_once, {}},
    {"an ending wipes what a clipping terminal kept", every_figure, none, some_kept,
     E::ending_signal, front, figure_state::over, {}, nothing_kept, act::wipe_at_once,
     kept_columns},
    {"an ending: no more figures (a write cut short finished at once)", every_figure, none,
     none_kept, E::ending_signal, front, figure_state::over, {}, {}, act::wipe_at_once, 0},
    {"an ending in the background writes nothing, and forgets what stood", every_figure,
     any_shown, any_kept, E::ending_signal, screen_away, figure_state::over, 0, nothing_kept, 0,
     0},
    {"the end: no more figures", every_figure, some, any_kept, E::end, front, figure_state::over,
     0, nothing_kept, act::wipe_at_once, {}},
    {"the end: no more figures", every_figure, none, some_kept, E::end, front, figure_state::over,
     {}, nothing_kept, act::wipe_at_once, kept_columns},
    {"the end: no more figures (a write cut short finished at once)", every_figure, none,
     none_kept, E::end, front, figure_state::over, {}, {}, act::wipe_at_once, 0},
    {"the end in the background writes nothing, and forgets what stood", every_figure, any_shown,
     any_kept, E::end, screen_away, figure_state::over, 0, nothing_kept, 0, 0},

    {"the key mode's events leave the figure alone", every_figure, any_shown, any_kept, E::start,
     front, {}, {}, {}, 0, 0},
    {"the key mode's events leave the figure alone", every_figure, any_shown, any_kept,
     E::in_foreground, front, {}, {}, {}, 0, 0},
    {"the key mode's events leave the figure alone", every_figure, any_shown, any_kept,
     E::take_refused, front, {}, {}, {}, 0, 0},
};
// clang-format on

// Every state of the other half, which a row of one half must not change.
std::vector<terminal_belief> figure_halves() {
  // Six states, with or without a figure standing, with or without columns kept: 6 x 2 x 2 makes
  // 24 beliefs, including pairings that a run might not reach.
  std::vector<terminal_belief> halves;
  for (figure_state f : figures) {
    // The 0 needs its type spelled out: the list takes one element type from all its members, and
    // a plain int beside a std::uint8_t would not compile.
    for (std::uint8_t shown : {std::uint8_t{0}, standing}) {
      for (std::uint8_t kept : {std::uint8_t{0}, kept_columns}) {
        // The key mode's part stays at its defaults here; the figure's test fills it in from
        // key_halves.
        terminal_belief b;
        b.figure = f;
        b.shown = shown;
        b.kept = kept;
        // The room goes with the kept columns: 30 kept come with a room of 25, none with 0.
        b.kept_at_room = kept > 0 ? kept_at : 0;
        halves.push_back(b);
      }
    }
  }
  return halves;
}

// Three key modes, each with and without a continue waiting, make 6 beliefs; the figure's part
// stays at its defaults.
std::vector<terminal_belief> key_halves() {
  std::vector<terminal_belief> halves;
  for (key_mode_state m : key_modes) {
    for (bool continued_away : {false, true}) {
      terminal_belief b;
      b.key_mode = m;
      b.continued_away = continued_away;
      halves.push_back(b);
    }
  }
  return halves;
}

// Leaves the facts out on purpose: which rows meet at one state and event is decided here, and
// expect_whole then asks whether their facts tell them apart.
bool holds_for(const key_row& row, const terminal_belief& b, terminal_event e) {
  return row.event == e && (row.modes & bit(b.key_mode)) != 0 &&
         (row.continued & (b.continued_away ? away : here)) != 0;
}

// A belief with 20 columns shown and none kept falls under some and none_kept, so it is claimed by
// rows with some or any_shown together with none_kept or any_kept.
bool holds_for(const figure_row& row, const terminal_belief& b, terminal_event e) {
  return row.event == e && (row.figures & bit(b.figure)) != 0 &&
         (row.shown & (b.shown > 0 ? some : none)) != 0 &&
         (row.kept & (b.kept > 0 ? some_kept : none_kept)) != 0;
}

// Each state and event has a row, and no two rows with the same facts claim one.
template <class Row>
void expect_whole(const std::vector<Row>& table, const std::vector<terminal_belief>& states,
                  const char* half) {
  for (const terminal_belief& b : states) {
    // Turns each number below the count into an event, which relies on the enumerators running
    // from 0 without gaps.
    for (int e = 0; e < console::terminal_event_count; ++e) {
      const terminal_event event = static_cast<terminal_event>(e);
      // Starts empty for each state and event, and holds pointers into the table, which does not
      // change while they are in use.
      std::vector<const Row*> claiming;
      for (const Row& row : table) {
        if (holds_for(row, b, event)) {
          // A new row is compared with those found before it, so each pair is looked at once. From
          // given_back at a continue three rows claim the place, with front, front_changed and
          // back_other: three pairs, all with different facts.
          for (const Row* other : claiming) {
            EXPECT_FALSE(console::same_facts(other->facts, row.facts))
                << half << ": two rows for one state, event and facts: \"" << other->group
                << "\" and \"" << row.group << "\", at " << name(event);
          }
          // Added after the comparison, or the row would be found to have the same facts as
          // itself.
          claiming.push_back(&row);
        }
      }
      // One row is enough to pass: this shows that no state and event was forgotten, not that each
      // combination of facts has a row. The counts go through int because a std::uint8_t would be
      // printed as a character.
      EXPECT_FALSE(claiming.empty())
          << half << ": no row for key mode " << b.key_mode << (b.continued_away ? " away" : "")
          << ", figure " << b.figure << " with " << int{b.shown} << " columns shown and "
          << int{b.kept} << " kept, at " << name(event);
    }
  }
}

// Wholeness first, then each row's claim. The two need each other: a table without gaps may still
// say the wrong thing, and rows that hold say nothing of a state that none of them names.
TEST(TerminalMachine, TheKeyModeTableIsWholeAndEveryRowHolds) {
  expect_whole(key_table, key_halves(), "key mode");
  for (const key_row& row : key_table) {
    // A copy, because the loop below writes the other half's values into it.
    for (terminal_belief b : key_halves()) {
      // The row's own event is passed, so only its sets of states decide here.
      if (!holds_for(row, b, row.event)) {
        continue;
      }
      for (const terminal_belief& other : figure_halves()) {
        b.figure = other.figure;
        b.shown = other.shown;
        const console::terminal_step s = console::decide(b, row.event, row.facts);
        // Built before the checks, so that all three report the same starting point; the group
        // alone would not tell which of the row's states failed.
        std::ostringstream where;
        where << row.group << ", from key mode " << b.key_mode << (b.continued_away ? " away" : "")
              << " and figure " << b.figure << ", at " << name(row.event);
        // From in_place, a stop seen in front must give given_back, as the row names it; with
        // back_other the row names none, and in_place itself is expected.
        EXPECT_EQ(s.next.key_mode, row.to_mode.value_or(b.key_mode)) << where.str();
        EXPECT_EQ(s.next.continued_away, row.to_away.value_or(b.continued_away)) << where.str();
        // The mask drops what the same event asks of the screen: a stop that finds a live figure
        // also wipes it, which is for the figure's table to check.
        EXPECT_EQ(s.actions & settings_actions, row.actions) << where.str();
      }
    }
  }
}

// The same two steps for the figure's half. A row that holds for all 24 of its beliefs is run with
// each of the 6 key halves, 144 calls of decide.
TEST(TerminalMachine, TheFigureTableIsWholeAndEveryRowHolds) {
  expect_whole(figure_table, figure_halves(), "figure");
  for (const figure_row& row : figure_table) {
    // Copied for the same reason as in the key mode's test: the key half is written into it below.
    for (terminal_belief b : figure_halves()) {
      if (!holds_for(row, b, row.event)) {
        continue;
      }
      for (const terminal_belief& other : key_halves()) {
        // Both fields of the key half are replaced, so a figure rule that came to depend on the
        // key mode or on a waiting continue would fail for some of the pairings.
        b.key_mode = other.key_mode;
        b.continued_away = other.continued_away;
        const console::terminal_step s = console::decide(b, row.event, row.facts);
        std::ostringstream where;
        where << row.group << ", from figure " << b.figure << " with " << int{b.shown}
              << " columns shown and " << int{b.kept} << " kept, key mode " << b.key_mode << ", at "
              << name(row.event);
        EXPECT_EQ(s.next.figure, row.to_figure.value_or(b.figure)) << where.str();
        // With 20 columns standing and 16 asked for, 20 are expected until the write is reported,
        // since part of the longer figure may still be there; figure_written then sets the number
        // to what was taken.
        EXPECT_EQ(s.next.shown, row.to_shown.value_or(b.shown)) << where.str();
        // The fallback is the pair the belief started with. In the row that widens from 25 to 26
        // the columns stay 30 and only the room moves, so the two numbers are checked apart.
        const kept_to kept = row.to_kept.value_or(kept_to{b.kept, b.kept_at_room});
        EXPECT_EQ(s.next.kept, kept.columns) << where.str();
        EXPECT_EQ(s.next.kept_at_room, kept.at_room) << where.str();
        // A row without actions is checked as strictly as the others: 0 means that the screen must
        // be left alone.
        EXPECT_EQ(s.actions & screen_actions, row.actions) << where.str();
        // With nothing to do on the screen the step's columns have no use, so no value is demanded
        // of them.
        if (row.actions != 0) {
          // 0 for a handler's wipe of as much as stood: the figure, what a clipping terminal
          // kept, or nothing.
          const std::uint8_t columns =
              row.columns != 0 ? row.columns : (b.shown > b.kept ? b.shown : b.kept);
          // A stop from live with 20 columns shown expects a wipe of 30 if 30 are kept and of 20
          // if none are, both from the one row that leaves its columns at 0. For a write the
          // number is the reach of the clear, not the figure's size: 24 written over 20 expects 20
          // here and 24 as shown.
          EXPECT_EQ(s.columns, columns) << where.str();
        }
      }
    }
  }
}

}  // namespace
