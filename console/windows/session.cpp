// The session on Windows (console.h): standard output through its stream buffer, and the keys
// and their echo from the C runtime's own calls, which already behave as the program needs,
// special keys included.
#include <conio.h>

#include <cstdio>
#include <iostream>

#include "console.h"
#include "note.h"
#include "output.h"

namespace console {

namespace {

class runtime_keyboard final : public keyboard {
 public:
  int read_key() override {
    // With no console to read (a detached program, or one whose input was never a console) the
    // runtime answers EOF every time: that is the end of the keys, not a key.
    const int key = _getch();
    return key == EOF ? end_of_input : key & 0xFF;
  }
  void echo(char c) override { _putch(static_cast<unsigned char>(c)); }
};

runtime_keyboard the_keyboard;
descriptor_buffer* standard_output = nullptr;
std::streambuf* previous_output = nullptr;

}  // namespace

session::session() {
  standard_output = new descriptor_buffer(1);
  previous_output = std::cout.rdbuf(standard_output);
  attach(&the_keyboard);
  allow_notes();  // the console's control handler wipes a note, from the first one on
}

session::~session() {
  attach(nullptr);
  std::cout.flush();
  std::cout.rdbuf(previous_output);
  delete standard_output;
  standard_output = nullptr;
}

std::string output_failure() {
  return standard_output != nullptr ? standard_output->failure() : std::string();
}

}  // namespace console
