// The Windows side of output.h: write_all() through the C runtime, so that a descriptor in text
// mode still turns each line end into CR LF, and failure_text() in the system's own words.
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

const char* failure_text(int error) {
  static char text[longest_failure_text + 1];
  const DWORD size =
      last_system_error != 0
          ? FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           last_system_error, 0, text, sizeof text, nullptr)
          : 0;
  if (size == 0) {
    return std::strerror(error);
  }
  // The system's messages end in a full stop and a line end; ours have neither.
  DWORD end = size;
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == '.')) {
    --end;
  }
  text[end] = '\0';
  return text;
}

}  // namespace console
