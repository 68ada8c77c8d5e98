// The echo on a POSIX system: the terminal it is written to, apart from standard output, and the
// characters held back while more keys are already waiting, written in one go before the program
// waits, so that a pasted number costs a write per block, not per digit. POSIX systems only.
#ifndef BIGCALC_ECHO_OUTPUT_H
#define BIGCALC_ECHO_OUTPUT_H

#ifndef BIGCALC_CONSOLE_LIBRARY
#error "private to the console library: include console.h, output.h, note.h or key_reader.h"
#endif

#include <cstddef>

namespace console {

class echo_output {
 public:
  echo_output() = default;
  ~echo_output();  // closes the terminal; what is still held back is dropped
  echo_output(const echo_output&) = delete;
  echo_output& operator=(const echo_output&) = delete;

  // Echoes on the terminal at `path` from now on. Where it cannot be opened by that name (a
  // terminal owned by another user, on which the program was only given descriptors), through a
  // standard descriptor open for writing on that same terminal, the one `open_fd` is: standard
  // input, then standard output, then standard error, since a shell's `<` gives input read-only
  // and `>` output write-only. With none, the echo is dropped: it never goes into a file or pipe.
  void open(const char* path, int open_fd = -1);
  // Holds `c` back, writing what is held first when there is no room for it.
  void add(char c);
  // Writes what is held back. A failed echo is not worth ending the program for: the digits are
  // taken all the same.
  void flush();

 private:
  int fd_ = -1;
  char held_[4096];
  std::size_t used_ = 0;
};

}  // namespace console

#endif
