// Standard output and standard error as the front end writes them, shared by the dialogue and
// the command line.
#ifndef BIGCALC_STANDARD_OUTPUT_H
#define BIGCALC_STANDARD_OUTPUT_H

#include <string>

// Writes out everything held for std::cout: the screen must show it before the program waits
// for a key or echoes one. Returns false once standard output cannot be written.
bool flush_output();

// Says on standard error that standard output could not be written, and why; returns the exit
// status for it, 1.
int report_output_failure();

// Writes `text` to standard output whole, outside the dialogue (the command line's answers).
// Returns 0, or 1 once it could not be written, having said why.
int write_answer(const char* text);

// Says "bigcalc: MESSAGE" on standard error, inserted into std::cerr in one piece so that it is
// written in one (main gives std::cerr a console::message_buffer).
void report(const std::string& message);

#endif
