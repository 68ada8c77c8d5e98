#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "console.h"
#include "front_end.h"
#include "progress.h"
#include "standard_output.h"

namespace {

int report_input_failure() {
  report(std::string("cannot read standard input: ") + std::strerror(console::input_error()));
  return 1;
}

int report_entry_failure(const char* name) {
  if (std::cout.fail()) {
    return report_output_failure();
  }
  if (console::input_error() != 0) {
    return report_input_failure();
  }
  report(std::string("input ended before number ") + name + " was complete");
  return 1;
}

// Waits for one key; running out of keys ends the wait as a key would. Returns 0, or the exit
// status once the run cannot go on, having said why.
int pause_for_key() {
  if (!flush_output()) {
    return report_output_failure();
  }
  if (console::read_key() == console::input_failed) {
    return report_input_failure();
  }
  return 0;
}

}  // namespace

nodeptr* insert_num() {
  nodeptr* head = nullptr;
  // Appending through a handle that holds the tail walks no links, so entry stays linear.
  nodeptr* tail = nullptr;
  std::size_t count = 0;
  for (;;) {
    // While keys are already waiting (a paste, a pipe) nothing is written until they run out.
    if (!console::key_waiting() && !flush_output()) {
      break;
    }
    const int key = console::read_key();
    if (key == console::end_of_input || key == console::input_failed) {
      break;
    }
    // Codes are judged as signed characters: 128 to 255 are negative and never digits.
    const int code = (key & 0xFF) >= 128 ? (key & 0xFF) - 256 : (key & 0xFF);
    if (code == '\r' && count != 0) {
      // The echo and standard output may share a terminal: each shows in the order written.
      console::flush_echo();
      std::cout << '\n';
      return head;
    }
    if (code >= '0' && code <= '9') {
      if (count == 0 && !flush_output()) {
        break;
      }
      console::echo(static_cast<char>(code));
      tail = add_node(code - '0', &tail, 0, count);
      if (count == 0) {
        head = tail;
      }
      ++count;
    }
  }
  if (head != nullptr) {
    del_nodeptr(head);
  }
  return nullptr;
}

int run_calculator() {
  std::cout << "\t\t\t  * Welcome To Program *\n\n";
  std::cout << "Enter Number A :";
  nodeptr* const a = insert_num();
  if (a == nullptr) {
    return report_entry_failure("A");
  }
  std::cout << "\n\nEnter Number B : ";
  nodeptr* const b = insert_num();
  if (b == nullptr) {
    del_nodeptr(a);
    return report_entry_failure("B");
  }
  // What is left to read is a key at each of the two pauses; keys typed beyond them are the
  // shell's.
  console::last_keys(2);
  std::cout << "\n*******************\n";
  const char product_prompt[] = "{A*B} ====> ";
  std::cout << '\n' << product_prompt;
  // A long product takes a while: show what is being worked on meanwhile, and how far it has got,
  // once the prompt is on the screen.
  const std::optional<std::size_t> figure_column =
      flush_output() ? std::optional<std::size_t>(sizeof product_prompt - 1) : std::nullopt;
  nodeptr* const product = watched_product(a, b, figure_column);
  display_nodeptr(product);
  del_nodeptr(product);
  int status = pause_for_key();
  nodeptr* sum = nullptr;
  if (status == 0) {
    std::cout << "a+b = ";
    sum = sum_nodeptr(a, b);
    display_nodeptr(sum);
    status = pause_for_key();
  }
  del_nodeptr(a);
  del_nodeptr(b);
  if (sum != nullptr) {
    del_nodeptr(sum);
  }
  return status;
}
