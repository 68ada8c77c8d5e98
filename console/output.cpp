// The stream buffers for standard output and for messages (output.h), on top of write_all(),
// which each system has its own of.
#include "output.h"

namespace console {

descriptor_buffer::descriptor_buffer(int fd) : fd_(fd) {
  // Room for the message made in advance of need: a failure copies it in, never allocates.
  failure_.reserve(longest_failure_text);
  setp(buffer_, buffer_ + sizeof buffer_);
}

bool descriptor_buffer::write_through(const char* data, std::size_t size) {
  if (!failure_.empty()) {
    return false;
  }
  const int error = write_all(fd_, data, size);
  if (error != 0) {
    failure_.assign(failure_text(error));
    return false;
  }
  return true;
}

bool descriptor_buffer::drain() {
  const std::size_t used = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_, buffer_ + sizeof buffer_);
  return used == 0 || write_through(buffer_, used);
}

descriptor_buffer::int_type descriptor_buffer::overflow(int_type c) {
  if (!drain()) {
    return traits_type::eof();
  }
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize descriptor_buffer::xsputn(const char* s, std::streamsize n) {
  const std::size_t size = static_cast<std::size_t>(n);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    traits_type::copy(pptr(), s, size);
    pbump(static_cast<int>(n));
    return n;
  }
  // Too big for what is left: what is held goes first, then this straight through.
  if (!drain() || !write_through(s, size)) {
    return 0;
  }
  return n;
}

int descriptor_buffer::sync() {
  return drain() ? 0 : -1;
}

message_buffer::int_type message_buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  const char one = traits_type::to_char_type(c);
  return write_all(fd_, &one, 1) == 0 ? c : traits_type::eof();
}

std::streamsize message_buffer::xsputn(const char* s, std::streamsize n) {
  return write_all(fd_, s, static_cast<std::size_t>(n)) == 0 ? n : 0;
}

}  // namespace console
