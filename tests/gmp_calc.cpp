// The calculator's two results computed by GMP: reads A and B, one per line, and writes the
// product and the sum, one per line, padded with zeros the way long multiplication pads them.
#include <iostream>
#include <string>

#include "gmp_reference.h"

int main() {
  std::string a;
  std::string b;
  if (!std::getline(std::cin, a) || !std::getline(std::cin, b) || a.empty() || b.empty()) {
    std::cerr << "usage: gmp_calc < 'A<newline>B'\n";
    return 2;
  }
  std::cout << reference_product(a, b) << '\n' << reference_sum(a, b) << '\n';
  return 0;
}
