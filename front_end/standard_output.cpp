/*
 * Flushes std::cout and turns a failed write into one line on standard error and exit status 1;
 * flush_output() saves the error that report_output_failure() may need later.
 */
#include "standard_output.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "console.h"
#include "output.h"

namespace {

int output_error = 0;  // errno of the failed write, kept past later calls that may change errno

int say_output_failed(const std::string& reason) {
  report(reason.empty() ? "cannot write standard output"
                        : "cannot write standard output: " + reason);
  return 1;
}

}  // namespace

bool flush_output() {
  // A flush can fail without setting errno, and a leftover value would then be given as the
  // reason.
  errno = 0;
  std::cout.flush();
  if (std::cout.fail()) {
    output_error = errno;
    return false;
  }
  return true;
}

int report_output_failure() {
  const std::string reason = console::output_failure();
  // The console's own reason comes first.
  if (reason.empty() && output_error != 0) {
    return say_output_failed(std::strerror(output_error));
  }
  return say_output_failed(reason);
}

int write_answer(const char* text) {
  const int error = console::write_all(1, text, std::strlen(text));
  return error == 0 ? 0 : say_output_failed(console::failure_text(error));
}

void report(const std::string& message) {
  std::cerr << "bigcalc: " + message + "\n";
}
