// The calculator's two results computed by GMP: reads A and B, one per line, and writes the
// product and the sum, one per line, padded with zeros the way long multiplication pads them.
#include <gmpxx.h>

#include <algorithm>
#include <iostream>
#include <string>

namespace {
std::string padded(const mpz_class& value, std::size_t width) {
  std::string digits = value.get_str();
  if (digits.size() < width) {
    digits.insert(0, width - digits.size(), '0');
  }
  return digits;
}
}  // namespace

int main() {
  std::string a;
  std::string b;
  if (!std::getline(std::cin, a) || !std::getline(std::cin, b) || a.empty() || b.empty()) {
    std::cerr << "usage: gmp_calc < 'A<newline>B'\n";
    return 2;
  }
  const mpz_class x(a, 10);
  const mpz_class y(b, 10);
  std::cout << padded(x * y, a.size() + b.size() - 1) << '\n'
            << padded(x + y, std::max(a.size(), b.size())) << '\n';
  return 0;
}
