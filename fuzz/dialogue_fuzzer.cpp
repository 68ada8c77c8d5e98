// The whole dialogue on arbitrary keys, the way the program runs it on piped input, checked
// against a model of the entry rules written apart from the program.
//
// Input: the first byte chooses how keys arrive (bit 0 set: from a terminal, with escape
// sequences decoded); the rest are the bytes typed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogue_text.h"
#include "front_end.h"
#include "gmp_reference.h"
#include "memory_keyboard.h"

namespace {

const std::string banner = dialogue_text::until_a();
const std::string b_prompt = dialogue_text::until_b().substr(banner.size());

// A failed check is a finding: libFuzzer keeps the input and reports the line.
#define check(ok) ((ok) ? (void)0 : failed(__LINE__))
[[noreturn]] void failed(int line) {
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

std::string expected_results(const std::string& a, const std::string& b) {
  return dialogue_text::transcript(reference_product(a, b), reference_sum(a, b));
}

// One number by the entry rules: digits count, a carriage return ends the number once it has a
// digit, and every other byte, 128 to 255 among them, is ignored. False if the keys run out.
bool model_number(const std::string& keys, std::size_t& at, std::string& number) {
  while (at < keys.size()) {
    const unsigned char c = static_cast<unsigned char>(keys[at++]);
    if (c == '\r' && !number.empty()) {
      return true;
    }
    if (c >= '0' && c <= '9') {
      number += static_cast<char>(c);
    }
  }
  return false;
}

void check_piped(const std::string& keys) {
  std::size_t at = 0;
  std::string a;
  std::string b;
  const bool has_a = model_number(keys, at, a);
  const bool has_b = has_a && model_number(keys, at, b);

  captured_dialogue dialogue(keys);
  const int status = run_calculator();
  const std::string out = dialogue.out.str();
  if (!has_a) {
    check(status == 1 && out == banner && dialogue.keyboard.echoed == a);
    check(dialogue.err.str() == "bigcalc: input ended before number A was complete\n");
  } else if (!has_b) {
    check(status == 1 && out == banner + b_prompt && dialogue.keyboard.echoed == a + b);
    check(dialogue.err.str() == "bigcalc: input ended before number B was complete\n");
  } else {
    check(status == 0 && out == expected_results(a, b) && dialogue.keyboard.echoed == a + b);
    check(dialogue.err.str().empty());
    // One read per key up to B's Enter, and one for each pause.
    check(dialogue.keyboard.output_at_reads.size() == at + 2);
  }
}

// From a terminal, special keys are decoded; whatever the decoding, only digits typed as digits
// may be taken, and the results must be right for the numbers echoed.
void check_terminal(const std::string& keys) {
  captured_dialogue dialogue(keys, true);
  const int status = run_calculator();
  const std::string& echoed = dialogue.keyboard.echoed;
  std::size_t matched = 0;
  for (std::size_t i = 0; i < keys.size() && matched < echoed.size(); ++i) {
    matched += keys[i] == echoed[matched] ? 1 : 0;
  }
  check(matched == echoed.size());
  std::string a;
  std::string b;
  for (std::size_t i = 0; i < echoed.size(); ++i) {
    check(echoed[i] >= '0' && echoed[i] <= '9');
    (dialogue.keyboard.output_at_echoes[i] == banner.size() ? a : b) += echoed[i];
  }
  if (status == 0) {
    check(!a.empty() && !b.empty() && dialogue.out.str() == expected_results(a, b));
  } else {
    check(status == 1 && dialogue.out.str().rfind(banner, 0) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string keys(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) != 0) {
    check_terminal(keys);
  } else {
    check_piped(keys);
  }
  return 0;
}
