// Sum and product of two arbitrary digit lists against GMP.
//
// Input: two numbers separated by the first ','; every other byte is a digit, (byte - '0') mod 10,
// so "007,12" reads as it looks. An empty number is a single 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "digit_list.h"
#include "gmp_reference.h"
#include "list_helpers.h"

namespace {

std::string digits_from(const std::uint8_t* data, std::size_t size) {
  std::string digits;
  for (std::size_t i = 0; i < size; ++i) {
    digits += static_cast<char>('0' + (data[i] + 2) % 10);  // +2 is -'0' mod 10
  }
  return digits.empty() ? "0" : digits;
}

// A failed check is a finding: libFuzzer keeps the input and reports the line.
#define check(ok) ((ok) ? (void)0 : failed(__LINE__))
[[noreturn]] void failed(int line) {
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t comma = 0;
  while (comma < size && data[comma] != ',') {
    ++comma;
  }
  const std::string a_digits = digits_from(data, comma);
  const std::string b_digits =
      comma < size ? digits_from(data + comma + 1, size - comma - 1) : std::string("0");
  nodeptr* const a = make_list(a_digits);
  nodeptr* const b = make_list(b_digits);
  nodeptr* const sum = sum_nodeptr(a, b);
  nodeptr* const product = multiplication_nodeptr(a, b);

  check(digits_of(sum) == reference_sum(a_digits, b_digits));
  check(digits_of(product) == reference_product(a_digits, b_digits));
  check(link_faults(sum).empty() && link_faults(product).empty());
  check(digits_of(a) == a_digits && digits_of(b) == b_digits);
  check(link_faults(a).empty() && link_faults(b).empty());

  del_nodeptr(a);
  del_nodeptr(b);
  del_nodeptr(sum);
  del_nodeptr(product);
  return 0;
}
