// Stops and signals (job_control.h): the handlers, which turn each signal into an event for
// terminal_events.h, and so for the machine that decides what it means (terminal_machine.h), and
// the waits for the foreground, including the cases where no stop can come (an orphaned process
// group). Only POSIX calls.
#include "job_control.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "foreground.h"
#include "signal_keys.h"
#include "signal_shared.h"
#include "terminal_events.h"

namespace console {

namespace {

// The highest signal number the system has.
int last_signal() {
#if defined(SIGRTMAX)
  return SIGRTMAX;
#elif defined(NSIG)
  return NSIG - 1;
#else
  return 64;  // sigaction refuses the numbers the system lacks
#endif
}

// Signals whose default action is not to end the process: ignored, stopping, or (SIGKILL,
// SIGSTOP) out of reach. Every other signal the system has ends the program, and must give the
// terminal back on its way. A signal handled here whose default in fact ignores it would give the
// terminal back and leave the program going on in the line mode, so each system's own ignored
// signals are named: the list is POSIX's, with Linux's defaults where POSIX leaves them open
// (SIGIO and SIGPWR end a process there), and the BSDs' and macOS's additions.
bool ends_the_process(int sig) {
  switch (sig) {
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
#ifdef SIGWINCH
    case SIGWINCH:
#endif
#ifdef SIGINFO
    case SIGINFO:  // Ctrl-T on the BSDs and macOS
#endif
#if defined(SIGIO) && (defined(__APPLE__) || defined(__FreeBSD__) || defined(__NetBSD__) || \
                       defined(__OpenBSD__) || defined(__DragonFly__))
    case SIGIO:
#endif
#ifdef SIGTHR
    case SIGTHR:  // FreeBSD's threads library
#endif
#ifdef SIGLIBRT
    case SIGLIBRT:
#endif
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGSTOP:
    case SIGKILL:
      return false;
    default:
      return true;
  }
}

// The stops a handler can catch: Ctrl-Z, and a read or a change of settings from the background
// (or the same signals sent by hand). Each must give the terminal back before the program stops.
bool stops_the_process(int sig) {
  return sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
}

// Async-signal-safe. The set of `sig` alone.
sigset_t just(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  return set;
}

constexpr int signal_slots = 129;  // enough for any system's last signal number, plus one

// The signals as found at start, and which of them the program handles: filled before any
// handler is installed, read by ending_handler, put back by restore_signals().
struct signal_table {
  struct sigaction found_action[signal_slots];
  bool handled[signal_slots];
  sigset_t handled_set;  // the ending and stop signals handled, and SIGCONT
  struct sigaction found_continue_action;
  bool continue_was_blocked;
  bool installed;  // from install_handlers() to restore_signals()
  // Each continue: wait_for_foreground() sees a stop that happened as a change.
  volatile std::sig_atomic_t continued_count;
};
signal_table signals;

// Every handler runs with the whole handled set blocked, since install() gives each that set as
// its sa_mask: one handler at a time, so that the continue handler, which renews the settings,
// never runs in the middle of one that gives them back. SIGCONT in particular is held off while a
// stop handler runs, and that is what stop_handler relies on.

extern "C" void ending_handler(int sig) {
  on_ending_signal(sent_for_a_key(sig));
  // End the way the signal would have ended the program without us (a crash signal caused by
  // a fault raises itself again on return), so a shell sees why the program ended.
  sigaction(sig, &signals.found_action[sig], nullptr);
  raise(sig);  // blocked until this handler returns
}

bool continue_pending() {
  sigset_t pending;
  return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

extern "C" void stop_handler(int sig) {
  const int saved_errno = errno;
  on_stop();
  // A continue that came while this ran (the shell's `fg` or `bg` for a job of more processes,
  // the others of which stopped at once) is held off until it returns, and a stop raised now
  // would throw it away: the program would stay stopped with no continue to come. It has been
  // stopped and continued as far as anyone can tell: its handler takes the terminal again.
  if (continue_pending()) {
    errno = saved_errno;
    return;
  }
  // Stop the default way. A handler's own signal is blocked while it runs, so the one raised
  // waits, pending, until it is unblocked: the program stops at the unblocking, and carries on
  // from there once continued, with this handler put back for the next stop. The continue is
  // still held off then; its handler runs once this one returns.
  struct sigaction own;
  sigaction(sig, nullptr, &own);
  signal(sig, SIG_DFL);
  raise(sig);
  const sigset_t just_this = just(sig);
  pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  sigaction(sig, &own, nullptr);
  // No continue pending, so no stop happened: in an orphaned process group the system drops it,
  // and no continue follows. That is the session leader of its terminal (`xterm -e bigcalc`,
  // `tmux new bigcalc`, `setsid -w bigcalc`), or a program whose shell has gone. (Not a
  // continue: wait_for_foreground() would take the stop for one that happened.)
  if (!continue_pending()) {
    on_stop_dropped();
  }
  errno = saved_errno;
}

extern "C" void continue_handler(int) {
  const int saved_errno = errno;
  signals.continued_count = signals.continued_count + 1;
  on_continue();
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), struct sigaction* found) {
  // Whoever started us asked for this signal to be ignored; keep it so. A continue comes
  // whether ignored or not, and the terminal must be taken again all the same.
  if (found->sa_handler == SIG_IGN && sig != SIGCONT) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = signals.handled_set;  // one handler at a time: see above
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

}  // namespace

bool come_to_foreground_at_start() {
  const sigset_t just_continue = just(SIGCONT);
  sigset_t found_mask;
  pthread_sigmask(SIG_UNBLOCK, &just_continue, &found_mask);
  signals.continue_was_blocked = sigismember(&found_mask, SIGCONT) == 1;
  sigaction(SIGCONT, nullptr, &signals.found_continue_action);
  if (signal_shared.controlling == 0) {
    return true;  // no foreground to be in
  }
  // wait_for_foreground() counts the continues: this handler, alone for now, counts them.
  sigemptyset(&signals.handled_set);
  install(SIGCONT, continue_handler, &signals.found_continue_action);
  if (!wait_for_foreground()) {
    drop_continue_handler();
    return false;
  }
  return true;
}

void drop_continue_handler() {
  if (signal_shared.controlling != 0) {
    sigaction(SIGCONT, &signals.found_continue_action, nullptr);
  }
}

// Every ending signal the system has, and the stops; those the C library keeps for itself
// refuse sigaction.
void install_handlers() {
  const int last = last_signal() < signal_slots ? last_signal() : signal_slots - 1;
  sigemptyset(&signals.handled_set);
  sigaddset(&signals.handled_set, SIGCONT);
  for (int sig = 1; sig <= last; ++sig) {
    signals.handled[sig] = (ends_the_process(sig) || stops_the_process(sig)) &&
                           sigaction(sig, nullptr, &signals.found_action[sig]) == 0;
    if (signals.handled[sig]) {
      sigaddset(&signals.handled_set, sig);
    }
  }
  for (int sig = 1; sig <= last; ++sig) {
    if (signals.handled[sig]) {
      install(sig, stops_the_process(sig) ? stop_handler : ending_handler,
              &signals.found_action[sig]);
    }
  }
  // Installed afresh so that it, too, holds the other handlers off while it runs.
  install(SIGCONT, continue_handler, &signals.found_continue_action);
  signals.installed = true;
}

void restore_signals() {
  if (signals.installed) {
    sigset_t previous_mask;
    pthread_sigmask(SIG_BLOCK, &signals.handled_set, &previous_mask);
    end_key_mode();
    for (int sig = 1; sig < signal_slots; ++sig) {
      if (signals.handled[sig]) {
        sigaction(sig, &signals.found_action[sig], nullptr);
        signals.handled[sig] = false;
      }
    }
    sigaction(SIGCONT, &signals.found_continue_action, nullptr);
    signals.installed = false;
    pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  }
  if (signals.continue_was_blocked) {
    const sigset_t just_continue = just(SIGCONT);
    pthread_sigmask(SIG_BLOCK, &just_continue, nullptr);
    signals.continue_was_blocked = false;
  }
}

// A program started in the background (`bigcalc &`) would read the settings of whatever owns
// the terminal meanwhile, such as the shell's line editor, and give those back at the end; one
// sent there later (`bg`) would wait for keys the user types to someone else. An orphaned
// process group, such as `(bigcalc </dev/tty &)` leaves, cannot be stopped: there every read of
// the terminal fails.
bool wait_for_foreground() {
  struct sigaction ttin;
  sigaction(SIGTTIN, nullptr, &ttin);
  sigset_t blocked;
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  for (;;) {
    if (in_foreground_of(STDIN_FILENO)) {
      return true;
    }
    if (ttin.sa_handler == SIG_IGN || sigismember(&blocked, SIGTTIN) == 1) {
      return false;
    }
    const std::sig_atomic_t before = signals.continued_count;
    kill(0, SIGTTIN);  // to the whole process group, as a background read would do
    if (signals.continued_count == before) {
      return false;  // never stopped
    }
  }
}

bool reach_foreground() {
  if (!input_in_foreground() && !wait_for_foreground()) {
    return false;
  }
  look_at_the_foreground();
  return true;
}

// The handlers run only on this thread (the input watcher's blocks every signal), so blocking
// them here keeps this from meeting one halfway.
void look_at_the_foreground() {
  if (!key_mode_awaits_foreground()) {
    return;
  }
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &signals.handled_set, &previous);
  on_in_foreground();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace console
