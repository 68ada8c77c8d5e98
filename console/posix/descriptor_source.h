// Standard input read for the key reader (key_reader.h): in blocks while many keys may come, so
// that a pasted or piped number costs one call per block, and a byte at a time at the pauses,
// so that keys typed beyond the last one the program needs stay for the next program. A wait
// for input first comes to the foreground (job_control.h), and on the controlling terminal
// looks every quarter of a second whether the program is still there. Where an input watcher
// reads the descriptor while no key is being read (input_watcher.h), the bytes it got come first.
// POSIX systems only.
#ifndef BIGCALC_DESCRIPTOR_SOURCE_H
#define BIGCALC_DESCRIPTOR_SOURCE_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <csignal>
#include <cstddef>

#include "echo_output.h"
#include "input_watcher.h"
#include "key_reader.h"
#include "signal_keys.h"

namespace console {

class descriptor_source final : public byte_source {
 public:
  // Reads `fd`. Before each wait for input, `echo` is written out: what has been typed shows
  // first.
  descriptor_source(int fd, echo_output& echo) : fd_(fd), echo_(echo) {}

  int read_byte(int timeout_ms) override;
  int error() const override { return error_; }
  bool byte_waiting() const override { return next_ != filled_; }

  // Reads the bytes already waiting, without waiting for more, once the key mode is on. They were
  // typed while the terminal was still in its line mode: where that turned Enter into a line
  // feed, those line feeds are Enter.
  void read_typed_ahead();

  // Where the terminal's own signal keys cannot reach the program, the program acts on them as
  // it reads them (take_signal_keys(): those of the settings at the moment); `watched`, at once,
  // wherever it is, once start_watching() has a thread read the input whenever the program is
  // not reading it itself.
  void read_signal_keys(signal_key_reading how);
  // Where the keys are watched: a watcher reads the input whenever no key is being read. Without
  // a thread for it, the keys are acted on as they are read.
  void start_watching();
  // No byte is read by the watcher from now on; those it read and were not taken are dropped.
  void stop_watching();
  // From long work on the program's own thread, now and then: where the signal keys are watched
  // for and no thread could be started to do it, reads what is waiting now, so that those keys
  // typed meanwhile act at once. Nothing otherwise.
  void keep_watch() { watched_.look(); }

  // From now on a read takes one byte, the fewest a key can need.
  void read_sparingly() { sparing_ = true; }
  // A key has been read: the watcher may read again. With `last` nothing more is read at all.
  void key_read(bool last);

 private:
  enum state { open, ended, failed };

  // The descriptor shared with the input watcher, one reader at a time: the watcher while no
  // key is being read, this source from its first wait for a key until the key is read.
  class watcher_handoff {
   public:
    // The watcher started on `fd` (input_watcher::start()). Where no thread can be made it
    // looks only when look() asks, and claim() and release() do nothing; with no watcher at
    // all, none of the rest does anything.
    void start(int fd) {
      watching_ = watcher_.start(fd);
      looking_ = !watching_;
    }
    // Without the watcher's thread: its one look now (input_watcher::look_now()).
    void look() { looking_ = looking_ && watcher_.look_now(); }
    // The watcher stopped, and what it read but was not taken dropped.
    void stop();
    // Moves the bytes the watcher read meanwhile into `to` (up to `room`); how many.
    std::size_t take(unsigned char* to, std::size_t room);
    // The descriptor is this source's until release(). True when it has just been taken from
    // a running watcher, whose last read may have brought bytes to take().
    bool claim();
    // The watcher may read again: the key has been read.
    void release();

   private:
    input_watcher watcher_;
    bool watching_ = false;  // the watcher's thread runs
    bool looking_ = false;   // no thread: look() reads for it
    bool claimed_ = false;
  };

  bool take_watched();
  bool wait_readable(int timeout_ms);
  bool typed_in_line_mode();
  void read_once(bool enter_became_line_feed);
  void filled(std::size_t count, bool enter_became_line_feed, bool signal_keys_unseen);

  int fd_;
  echo_output& echo_;
  state state_ = open;
  int error_ = 0;
  std::sig_atomic_t seen_retaken_ = 0;  // the retakes of the key mode looked at so far
  bool sparing_ = false;
  bool acting_on_signal_keys_ = false;
  bool watching_for_signal_keys_ = false;
  watcher_handoff watched_;
  unsigned char buffer_[65536];
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace console

#endif
