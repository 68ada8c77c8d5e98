// Standard output as the front end writes it, shared by the dialogue and the command line.
#ifndef BIGCALC_STANDARD_OUTPUT_H
#define BIGCALC_STANDARD_OUTPUT_H

// Writes out everything held for std::cout: the screen must show it before the program waits
// for a key or echoes one. Returns false once standard output cannot be written.
bool flush_output();

// Says on standard error that standard output could not be written, and why; returns the exit
// status for it, 1.
int report_output_failure();

#endif
