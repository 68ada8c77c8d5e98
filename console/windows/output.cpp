// Writes on Windows, through the C runtime so that a descriptor in text mode still turns each
// line end into CR LF.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "output.h"

namespace console {

namespace {
// The system's own code for the last failed write: the runtime folds many of them into one
// errno value (a pipe whose reader has gone is "Invalid argument").
unsigned long last_system_error = 0;
}  // namespace

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    errno = 0;
    _doserrno = 0;
    const int done = _write(fd, data, chunk);
    if (done < 0) {
      last_system_error = _doserrno;
      return errno != 0 ? errno : EIO;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return 0;
}

std::string failure_text(int error) {
  char text[256];
  if (last_system_error != 0 &&
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     last_system_error, 0, text, sizeof text, nullptr) != 0) {
    std::string message = text;
    // The system's messages end in a full stop and a line end; ours have neither.
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
      message.pop_back();
    }
    return message;
  }
  return std::strerror(error);
}

}  // namespace console
