// Standard input as a byte source (descriptor_source.h): how many bytes each read takes, how
// long a wait lasts and what it does first, the hand-off with the input watcher, and the bytes
// typed in the line mode during a stop read as the keys they were. Only POSIX calls.
#include "descriptor_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "job_control.h"
#include "signal_keys.h"
#include "signal_shared.h"

namespace console {

namespace {

// What one read takes at the pauses: the fewest bytes a key can need. Otherwise it takes as
// many as the buffer holds.
constexpr std::size_t sparing_read = 1;

// An endless wait on the controlling terminal looks this often whether the program is still in
// its foreground: the terminal can be taken from it with no signal to say so (the script that
// started it ends, and its shell takes the terminal back).
constexpr int foreground_look_ms = 250;

int poll_input(int fd, int timeout_ms) {
  struct pollfd p {
    fd, POLLIN, 0
  };
  return poll(&p, 1, timeout_ms);
}

}  // namespace

int descriptor_source::read_byte(int timeout_ms) {
  while (next_ == filled_) {
    if (state_ != open) {
      return state_ == ended ? end_of_input : input_failed;
    }
    if (take_watched()) {
      continue;
    }
    echo_.flush();  // what has been typed shows before the wait
    // Until this key is read the descriptor is ours; what the watcher got first, first.
    if (watched_.claim() && take_watched()) {
      continue;
    }
    if (!wait_readable(timeout_ms)) {
      return timed_out;
    }
    read_once(typed_in_line_mode());
  }
  return buffer_[next_++];
}

void descriptor_source::read_typed_ahead() {
  seen_retaken_ = signal_shared.retaken_count;
  if (next_ == filled_ && state_ == open && wait_readable(0)) {
    read_once(signal_shared.line_feed_was_enter != 0);
  }
}

void descriptor_source::read_signal_keys(signal_key_reading how) {
  acting_on_signal_keys_ = how != signal_key_reading::by_the_terminal;
  watching_for_signal_keys_ = how == signal_key_reading::watched;
}

void descriptor_source::start_watching() {
  if (watching_for_signal_keys_) {
    watched_.start(fd_);
  }
}

void descriptor_source::stop_watching() {
  watched_.stop();
}

void descriptor_source::key_read(bool last) {
  if (last) {
    stop_watching();
    state_ = ended;
  } else {
    watched_.release();
  }
}

void descriptor_source::watcher_handoff::stop() {
  watcher_.stop();
  watching_ = looking_ = claimed_ = false;
}

std::size_t descriptor_source::watcher_handoff::take(unsigned char* to, std::size_t room) {
  return watching_ || looking_ ? watcher_.take(to, room) : 0;
}

bool descriptor_source::watcher_handoff::claim() {
  if (!watching_ || claimed_) {
    return false;
  }
  watcher_.claim();
  claimed_ = true;
  return true;
}

void descriptor_source::watcher_handoff::release() {
  if (claimed_) {
    watcher_.release();
    claimed_ = false;
  }
}

// Bytes that the watcher read meanwhile, into the empty buffer; false when there were none.
// Their signal keys have been acted on.
bool descriptor_source::take_watched() {
  const std::size_t got = watched_.take(buffer_, sizeof buffer_);
  if (got == 0) {
    return false;
  }
  filled(got, typed_in_line_mode(), false);
  return true;
}

// False when nothing came within timeout_ms (none: as long as it takes). An error shows itself
// in the read that follows. Bytes already there are read at once, wherever the program is (the
// read meets job control itself): reading a byte at a time, this saves a call per byte. Before
// a wait the program comes to the foreground, since in the background the wait would last until
// the user typed to someone else; where it cannot (an orphaned group), it goes on to the read,
// which fails.
bool descriptor_source::wait_readable(int timeout_ms) {
  const bool sliced = timeout_ms < 0 && signal_shared.controlling != 0;
  for (;;) {
    int ready = poll_input(fd_, 0);
    if (ready == 0 && timeout_ms != 0) {
      if (!reach_foreground()) {
        return true;
      }
      ready = poll_input(fd_, sliced ? foreground_look_ms : timeout_ms);
      if (ready == 0 && sliced) {
        continue;  // a slice of an endless wait: look at the foreground again
      }
    }
    if (ready >= 0 || errno != EINTR) {
      return ready != 0;
    }
  }
}

// Bytes that arrived while a stop had the terminal in the shell's line mode are judged as bytes
// typed ahead of the start are: true for the first bytes read after the key mode has been taken
// again, when the line mode turned Enter into a line feed.
bool descriptor_source::typed_in_line_mode() {
  const std::sig_atomic_t retaken = signal_shared.retaken_count;
  const bool after = retaken != seen_retaken_ && signal_shared.line_feed_was_enter != 0;
  seen_retaken_ = retaken;
  return after;
}

// One read into the empty buffer: a block, or a byte when reading sparingly. Nothing happens
// when a descriptor left non-blocking by someone else had nothing after all: the caller waits
// again.
void descriptor_source::read_once(bool enter_became_line_feed) {
  const ssize_t got = read(fd_, buffer_, sparing_ ? sparing_read : sizeof buffer_);
  if (got < 0) {
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      state_ = failed;
      error_ = errno;
    }
    return;
  }
  if (got == 0) {
    state_ = ended;  // end of file, or a terminal that has gone away
    return;
  }
  filled(static_cast<std::size_t>(got), enter_became_line_feed, acting_on_signal_keys_);
}

// `count` bytes just put in the buffer, made keys: line feeds typed as Enter made Enter again,
// and the signal keys acted on unless the watcher has done so.
void descriptor_source::filled(std::size_t count, bool enter_became_line_feed,
                               bool signal_keys_unseen) {
  next_ = 0;
  filled_ = count;
  if (enter_became_line_feed) {
    for (std::size_t i = 0; i < filled_; ++i) {
      if (buffer_[i] == '\n') {
        buffer_[i] = '\r';
      }
    }
  }
  if (signal_keys_unseen) {
    filled_ = take_signal_keys(buffer_, filled_);
  }
}

}  // namespace console
