// A terminal's input watched on a thread of its own, for a terminal whose interrupt and quit keys
// the program acts on itself (one that is not its controlling terminal, where the terminal's own
// signals go to another session): those keys must end the program wherever it is, in long work
// or in a write that waits for a stalled reader, not only when it next reads a key. POSIX systems
// only.
//
// One thread at a time reads the descriptor: the watcher while the owner (the key reader) leaves
// it alone, keeping what it reads for the owner; the owner itself between claim() and release().
#ifndef BIGCALC_INPUT_WATCHER_H
#define BIGCALC_INPUT_WATCHER_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <pthread.h>

#include <cstddef>
#include <vector>

namespace console {

extern "C" void* watch_input(void* watcher);  // the watcher's thread

class input_watcher {
 public:
  input_watcher();
  ~input_watcher();
  input_watcher(const input_watcher&) = delete;
  input_watcher& operator=(const input_watcher&) = delete;

  // Starts watching `fd`, the signals blocked on the watcher's thread (but those its own faults
  // raise) so that their handlers run on the caller's. False when no thread could be started:
  // the owner then reads alone, and may call look_now() from its long work instead.
  bool start(int fd);
  // Where start() could not make the thread: does on the caller's thread what the thread would,
  // once and without waiting: reads the bytes waiting on `fd`, keeps them to take() and acts on
  // their signal keys. False once the input has ended or failed, when there is no more to see.
  bool look_now();
  // Ends the watching. Bytes read and not taken are dropped.
  void stop();
  // Moves up to `room` of the bytes read and not yet taken into `to`, oldest first; how many.
  std::size_t take(unsigned char* to, std::size_t room);
  // The owner reads the descriptor itself from now on, until release(). Returns once a read by
  // the watcher is over; the bytes it got are to take().
  void claim();
  void release();

 private:
  friend void* watch_input(void* watcher);
  void watch();
  bool create_thread();  // on a stack sized to watch(), not the system's default
  bool room_for_a_read();
  bool read_waiting(unsigned char* chunk);

  int fd_ = -1;
  int wake_read_ = -1;  // a pipe whose writing end ends the watcher's wait on the descriptor
  int wake_write_ = -1;
  pthread_t thread_{};
  bool running_ = false;
  pthread_mutex_t mutex_;
  pthread_cond_t changed_;  // claimed_, stopping_ or the bytes held
  bool claimed_ = false;
  bool stopping_ = false;
  std::vector<unsigned char> held_;
  std::size_t taken_ = 0;  // the bytes at the start of held_ that the owner has taken
};

}  // namespace console

#endif
