// The calculator's dialogue, on top of the digit lists and the console.
#ifndef BIGCALC_FRONT_END_H
#define BIGCALC_FRONT_END_H

#include "digit_list.h"

// Reads one number from the console, key by key, echoing each digit it accepts, up to an Enter
// that follows at least one digit; then writes "\n". Every other key is ignored. Returns the new
// list, or null when no number could be read: the keys ended first, reading them failed
// (console::input_error() says why), or standard output could not be written (then std::cout
// has failed).
nodeptr* insert_num();

// Runs the whole dialogue once and returns the process exit status.
int run_calculator();

// What answer_command_line() returns when the command line asks for the dialogue.
inline constexpr int run_dialogue = -1;

// Reads the command line as GNU and POSIX tools do: --help (-h) and --version are answered on
// standard output (status 0); any other option or an operand is reported on standard error
// (status 2). Returns that status, or run_dialogue when there is nothing but the program's name
// (and perhaps "--").
int answer_command_line(int argc, const char* const argv[]);

#endif
