// Writing to a descriptor in full, whatever kind of file it is and however it was left: a
// terminal or pipe that an earlier program made non-blocking is waited on, not given up on.
#ifndef BIGCALC_OUTPUT_H
#define BIGCALC_OUTPUT_H

#include <cstddef>
#include <streambuf>
#include <string>

namespace console {

// Writes all `size` bytes to `fd`, waiting while the descriptor cannot take more and going on
// after partial writes and interrupted calls. Returns 0, or the errno value of the write that
// failed (on Windows the system's own error code is kept too: see failure_text()).
int write_all(int fd, const char* data, std::size_t size);

// A stream buffer for std::cout that writes through write_all() to a descriptor and keeps the
// reason of the first write that failed. Once one has failed, nothing more is written.
class descriptor_buffer final : public std::streambuf {
 public:
  explicit descriptor_buffer(int fd);
  descriptor_buffer(const descriptor_buffer&) = delete;
  descriptor_buffer& operator=(const descriptor_buffer&) = delete;
  // Why the first failed write failed, as a message; empty while none has.
  const std::string& failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool drain();
  bool write_through(const char* data, std::size_t size);

  int fd_;
  std::string failure_;
  char buffer_[65536];
};

// An unbuffered stream buffer for messages (std::cerr): each insertion goes out at once through
// write_all(), so a message inserted in one piece is written in one piece. It holds nothing that
// could fail for want of memory. Once a write has failed the stream reports it (badbit).
class message_buffer final : public std::streambuf {
 public:
  explicit message_buffer(int fd) : fd_(fd) {}
  message_buffer(const message_buffer&) = delete;
  message_buffer& operator=(const message_buffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  int fd_;
};

// The message for a write that failed with `error` (an errno value) just now: at most
// longest_failure_text characters, valid until the next call.
inline constexpr std::size_t longest_failure_text = 255;
const char* failure_text(int error);

}  // namespace console

#endif
