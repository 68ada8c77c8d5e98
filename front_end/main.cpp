#include <iostream>
#include <new>

#include "console.h"
#include "front_end.h"

int main(int argc, char* argv[]) {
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
    // has given the terminal back by now.
    std::cerr << "bigcalc: out of memory\n";
    return 1;
  }
}
