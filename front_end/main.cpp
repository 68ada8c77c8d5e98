#include <iostream>
#include <new>

#include "console.h"
#include "front_end.h"
#include "output.h"

namespace {

int run(int argc, char* argv[]) {
  const int answered = answer_command_line(argc, argv);
  if (answered != run_dialogue) {
    return answered;
  }
  try {
    // Before the banner, so that keys typed ahead are read the same way as the rest.
    const console::session console_session;
    return run_calculator();
  } catch (const std::bad_alloc&) {
    // Numbers are limited only by memory; running out is an answer, not a crash. The session
    // has given the terminal back by now. One insertion, and nothing to allocate.
    std::cerr << "bigcalc: out of memory\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  // Every message goes out whole, in one write, waiting while standard error is a pipe or
  // terminal left non-blocking and full; std::cerr is as found again before the program ends.
  console::message_buffer standard_error(2);
  std::streambuf* const previous_error = std::cerr.rdbuf(&standard_error);
  const int status = run(argc, argv);
  std::cerr.rdbuf(previous_error);
  return status;
}
