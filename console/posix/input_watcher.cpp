// The input watcher (input_watcher.h): its thread, the bytes it holds for the key reader, and the
// hand-over of the descriptor between the two. Only POSIX calls, threads included.
#include "input_watcher.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

#include "above_standard.h"
#include "signal_keys.h"

namespace console {

namespace {

// A terminal's input queue holds about this much: one read rarely gets more.
constexpr std::size_t read_size = 4096;

// The watcher's stack: its one read buffer and a few calls, with room to spare for a signal
// handler that a fault of its own would run there. The system's default (the stack limit,
// often 8 MiB) would be refused by an address-space limit that the program itself fits in.
constexpr std::size_t stack_size = 64 * 1024 + read_size;

// Holds a mutex for a scope.
class locked {
 public:
  explicit locked(pthread_mutex_t& m) : m_(m) { pthread_mutex_lock(&m_); }
  ~locked() { pthread_mutex_unlock(&m_); }
  locked(const locked&) = delete;
  locked& operator=(const locked&) = delete;

 private:
  pthread_mutex_t& m_;
};

}  // namespace

extern "C" void* watch_input(void* watcher) {
  static_cast<input_watcher*>(watcher)->watch();
  return nullptr;
}

input_watcher::input_watcher() {
  pthread_mutex_init(&mutex_, nullptr);
  pthread_cond_init(&changed_, nullptr);
}

input_watcher::~input_watcher() {
  stop();
  pthread_cond_destroy(&changed_);
  pthread_mutex_destroy(&mutex_);
}

bool input_watcher::start(int fd) {
  fd_ = fd;
  int ends[2];
  if (pipe(ends) != 0) {
    return false;
  }
  wake_read_ = above_standard(ends[0]);
  wake_write_ = above_standard(ends[1]);
  bool started = wake_read_ >= 0 && wake_write_ >= 0;
  if (started) {
    // Created with the signals blocked, the thread starts with them blocked: a signal sent to
    // the process goes to the caller's thread, and its handler runs there. All but those a
    // fault of the thread's own raises on it, which no block can hold off: blocked, they would
    // end the program without its handler, the terminal left in the key mode.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
      sigdelset(&all, fault);
    }
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
      held_.reserve(read_size);
      started = create_thread();
    } catch (const std::bad_alloc&) {
      started = false;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  running_ = started;
  if (!started) {
    close(wake_read_);
    close(wake_write_);
    wake_read_ = wake_write_ = -1;
  }
  return started;
}

void input_watcher::stop() {
  if (!running_) {
    return;
  }
  {
    const locked lock(mutex_);
    stopping_ = true;
    pthread_cond_broadcast(&changed_);
  }
  const char wake = 0;
  while (write(wake_write_, &wake, 1) < 0 && errno == EINTR) {
  }
  pthread_join(thread_, nullptr);
  running_ = false;
  stopping_ = false;
  claimed_ = false;
  close(wake_read_);
  close(wake_write_);
  wake_read_ = wake_write_ = -1;
  held_.clear();
  taken_ = 0;
}

bool input_watcher::create_thread() {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    return false;
  }
  // Some systems take only a whole number of pages (macOS; its pages, and some Linux systems' on
  // ARM, are 16 KiB), which 68 KiB is not: rounded up to one.
  const long least = sysconf(_SC_THREAD_STACK_MIN);
  const long page = sysconf(_SC_PAGESIZE);
  std::size_t size = std::max(stack_size, least > 0 ? static_cast<std::size_t>(least) : 0);
  if (page > 0) {
    const std::size_t whole = static_cast<std::size_t>(page);
    size = (size + whole - 1) / whole * whole;
  }
  const bool created = pthread_attr_setstacksize(&attributes, size) == 0 &&
                       pthread_create(&thread_, &attributes, watch_input, this) == 0;
  pthread_attr_destroy(&attributes);
  return created;
}

std::size_t input_watcher::take(unsigned char* to, std::size_t room) {
  const locked lock(mutex_);
  const std::size_t n = std::min(room, held_.size() - taken_);
  if (n == 0) {
    return 0;
  }
  std::memcpy(to, held_.data() + taken_, n);
  taken_ += n;
  if (taken_ == held_.size()) {
    held_.clear();
    taken_ = 0;
  }
  pthread_cond_broadcast(&changed_);  // there is room again, should the watcher have run short
  return n;
}

void input_watcher::claim() {
  // The watcher reads only while it holds the lock and the descriptor is not claimed.
  const locked lock(mutex_);
  claimed_ = true;
}

void input_watcher::release() {
  const locked lock(mutex_);
  claimed_ = false;
  pthread_cond_broadcast(&changed_);
}

// Room in held_ for one more read. False when memory is short: the watcher then reads nothing
// until the owner has taken some, rather than lose a byte. Called with the lock held.
bool input_watcher::room_for_a_read() {
  if (held_.capacity() - held_.size() >= read_size) {
    return true;
  }
  if (taken_ > 0) {
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(taken_));
    taken_ = 0;
    if (held_.capacity() - held_.size() >= read_size) {
      return true;
    }
  }
  try {
    held_.reserve(std::max(2 * held_.capacity(), held_.size() + read_size));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void input_watcher::watch() {
  unsigned char chunk[read_size];
  for (;;) {
    struct pollfd waits[2] = {{fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      return;
    }
    if (waits[1].revents != 0) {
      return;  // stop() has asked
    }
    const locked lock(mutex_);
    while (!stopping_ && (claimed_ || !room_for_a_read())) {
      pthread_cond_wait(&changed_, &mutex_);
    }
    if (stopping_) {
      return;
    }
    // While the owner held the descriptor it may have read what woke us: a read now would wait
    // for the next key with the lock held, and the owner with it.
    struct pollfd now {
      fd_, POLLIN, 0
    };
    if (poll(&now, 1, 0) > 0 && !read_waiting(chunk)) {
      return;
    }
  }
}

bool input_watcher::look_now() {
  struct pollfd now {
    fd_, POLLIN, 0
  };
  if (running_ || poll(&now, 1, 0) <= 0) {
    return true;
  }
  unsigned char chunk[read_size];
  const locked lock(mutex_);
  return !room_for_a_read() || read_waiting(chunk);
}

// One read of bytes known to be waiting, through `chunk` (read_size bytes) into held_, with
// their signal keys acted on. Called with the lock held and room made. False at the end of the
// input or a failure, which the owner's own read meets in turn.
bool input_watcher::read_waiting(unsigned char* chunk) {
  const ssize_t got = read(fd_, chunk, read_size);
  if (got > 0) {
    const std::size_t keys = take_signal_keys(chunk, static_cast<std::size_t>(got));
    held_.insert(held_.end(), chunk, chunk + keys);  // room_for_a_read() made the room
    return true;
  }
  return got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace console
