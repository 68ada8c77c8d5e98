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

#endif
