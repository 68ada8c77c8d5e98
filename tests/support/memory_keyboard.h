// Runs the calculator's dialogue on keys held in memory, the way the program runs it on piped
// input, and keeps everything it writes.
#ifndef BIGCALC_TESTS_MEMORY_KEYBOARD_H
#define BIGCALC_TESTS_MEMORY_KEYBOARD_H

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "key_reader.h"

class memory_keyboard final : public console::keyboard {
 public:
  memory_keyboard(const std::string& bytes, bool from_terminal)
      : bytes_(bytes),
        source_(reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size()),
        keys_(source_, from_terminal) {}

  int read_key() override {
    output_at_reads.push_back(output_so_far ? output_so_far() : std::string());
    return keys_.read_key();
  }
  void echo(char c) override {
    echoed += c;
    output_at_echoes.push_back(output_so_far ? output_so_far().size() : 0);
  }

  std::string echoed;
  std::vector<std::size_t> output_at_echoes;  // how much had been written at each echo
  std::vector<std::string> output_at_reads;   // standard output as it stood at each key read
  std::string (*output_so_far)() = nullptr;

 private:
  std::string bytes_;
  console::memory_source source_;
  console::key_reader keys_;
};

// Standard output and standard error captured, and the console attached to memory keys, for
// the lifetime of the object.
class captured_dialogue {
 public:
  explicit captured_dialogue(const std::string& keys, bool from_terminal = false)
      : keyboard(keys, from_terminal) {
    current = this;
    keyboard.output_so_far = [] { return current->out.str(); };
    saved_out_ = std::cout.rdbuf(out.rdbuf());
    saved_err_ = std::cerr.rdbuf(err.rdbuf());
    console::attach(&keyboard);
  }
  ~captured_dialogue() {
    console::attach(nullptr);
    std::cout.rdbuf(saved_out_);
    std::cerr.rdbuf(saved_err_);
    std::cout.clear();
    current = nullptr;
  }
  captured_dialogue(const captured_dialogue&) = delete;
  captured_dialogue& operator=(const captured_dialogue&) = delete;

  memory_keyboard keyboard;
  std::ostringstream out;
  std::ostringstream err;

 private:
  static inline captured_dialogue* current = nullptr;
  std::streambuf* saved_out_;
  std::streambuf* saved_err_;
};

#endif
