#include <iostream>
#include <new>

#include "console.h"
#include "front_end.h"

int main() {
  // Before the banner, so that keys typed ahead are read the same way as the rest.
  const console::session console_session;
  try {
    return run_calculator();
  } catch (const std::bad_alloc&) {
    // Numbers are limited only by memory; running out is an answer, not a crash.
    std::cerr << "bigcalc: out of memory\n";
    return 1;
  }
}
