#include <string>

#include "front_end.h"
#include "standard_output.h"

#ifndef BIGCALC_VERSION
#error "BIGCALC_VERSION comes from project() in the top CMakeLists.txt"
#endif

namespace {

// Each system's own: on Windows keys come from the console only, and the guide beside the
// program takes the place of the manual page.
constexpr const char* usage =
    "Usage: bigcalc [OPTION]\n"
    "Multiply and add two whole, non-negative decimal numbers of any length.\n"
    "\n"
    "bigcalc asks for two numbers, A and B, typed key by key: digits, then Enter.\n"
    "It shows A*B, waits for a key, shows A+B, waits for one more key, and ends.\n"
#ifdef _WIN32
    "Any key other than a digit or Enter is ignored. Keys come from the console\n"
    "window only, never from a pipe or a file.\n"
#else
    "Any key other than a digit or Enter is ignored. Keys may also come from a pipe\n"
    "or a file, one byte per key, with a carriage return for Enter:\n"
    "\n"
    "  printf '12\\r34\\r' | bigcalc\n"
#endif
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and licence and exit\n"
    "\n"
    "Exit status: 0 after a complete run, 1 if the input ended early or could not be\n"
    "read, memory ran out or output could not be written, 2 for a wrong command line.\n"
    "\n"
#ifdef _WIN32
    "README.txt, beside bigcalc.exe in its zip, has the details.\n";
#else
    "The manual page, bigcalc(1), has the details: man bigcalc\n";
#endif

constexpr const char* version =
    "bigcalc " BIGCALC_VERSION
    "\n"
    "Copyright (c) the bigcalc developers. Released under the MIT licence (Expat):\n"
    "free to use, change and pass on, with no warranty. Its text is in\n"
#ifdef _WIN32
    "LICENSE.txt, beside bigcalc.exe in its zip.\n";
#else
    // Where the package puts it, and where an install from source does under its prefix,
    // which is chosen only when installing.
    "/usr/share/doc/bigcalc/copyright, or share/doc/bigcalc/copyright under the\n"
    "prefix bigcalc was installed into.\n";
#endif

int misuse(const std::string& what) {
  report(what + "\nTry 'bigcalc --help' for more information.");
  return 2;
}

}  // namespace

int answer_command_line(int argc, const char* const argv[]) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_ended || arg == "-" || arg.size() < 2 || arg[0] != '-') {
      return misuse("unexpected argument '" + arg + "'");
    }
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      return write_answer(usage);
    } else if (arg == "--version") {
      return write_answer(version);
    } else if (arg[1] == '-') {
      return misuse("unrecognized option '" + arg + "'");
    } else if (arg[1] == 'h') {
      return write_answer(usage);  // short options may come several to a word: the first decides
    } else {
      return misuse(std::string("invalid option -- '") + arg[1] + "'");
    }
  }
  return run_dialogue;
}
