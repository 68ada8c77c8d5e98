#include "standard_output.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "console.h"

namespace {
int output_error = 0;  // errno of the failed write, kept past later calls that may change errno
}  // namespace

bool flush_output() {
  errno = 0;
  std::cout.flush();
  if (std::cout.fail()) {
    output_error = errno;
    return false;
  }
  return true;
}

int report_output_failure() {
  std::cerr << "bigcalc: cannot write standard output";
  const std::string reason = console::output_failure();
  if (!reason.empty()) {
    std::cerr << ": " << reason;
  } else if (output_error != 0) {
    std::cerr << ": " << std::strerror(output_error);
  }
  std::cerr << '\n';
  return 1;
}
