// The calculator's results as GMP computes them, padded the way long multiplication pads them.
#ifndef BIGCALC_TESTS_GMP_REFERENCE_H
#define BIGCALC_TESTS_GMP_REFERENCE_H

#include <gmpxx.h>

#include <algorithm>
#include <cstddef>
#include <string>

// The exact value, with leading zeros up to `width` digits.
inline std::string padded(const mpz_class& value, std::size_t width) {
  std::string digits = value.get_str();
  if (digits.size() < width) {
    digits.insert(0, width - digits.size(), '0');
  }
  return digits;
}

// A product is m + n - 1 digits long at least, a sum as long as the longer operand.
inline std::string reference_product(const std::string& a, const std::string& b) {
  return padded(mpz_class(a, 10) * mpz_class(b, 10), a.size() + b.size() - 1);
}

inline std::string reference_sum(const std::string& a, const std::string& b) {
  return padded(mpz_class(a, 10) + mpz_class(b, 10), std::max(a.size(), b.size()));
}

#endif
