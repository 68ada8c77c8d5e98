// Sum and product against GMP: random operands, and every pair of short ones.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "digit_list.h"
#include "gmp_reference.h"
#include "list_helpers.h"
#include "node_pool.h"

namespace {

// Draws a length from 1 to `max_length`, which must be at least 1 for that range to be valid, then
// fills in random digits behind an optional run of zeros.
std::string random_operand(std::mt19937_64& random, std::size_t max_length) {
  std::uniform_int_distribution<std::size_t> length(1, max_length);
  std::uniform_int_distribution<int> digit(0, 9);
  std::string digits(length(random), '0');
  const bool leading_zeros = random() % 4 == 0;
  // The run is 1 to size() zeros long, so it can cover the whole operand: a length of 3 with a run
  // of 3 gives "000".
  const std::size_t zeros = leading_zeros ? random() % digits.size() + 1 : 0;
  for (std::size_t i = zeros; i < digits.size(); ++i) {
    digits[i] = static_cast<char>('0' + digit(random));
  }
  return digits;
}

// Sum and product of random operands against GMP, under the leading-zero rule, the product with
// an observer too; neither operation may change its operands or leave anything but its result
// allocated.
TEST(Arithmetic, MatchesGmpOnRandomOperands) {
  // The fixed seed repeats the same operands on every run with a given standard library, so a
  // failing trial can be reproduced.
  std::mt19937_64 random(20261215);
  for (int trial = 0; trial < 400; ++trial) {
    // One trial in four may reach 300 digits; the others stay at 12 or fewer.
    const std::size_t max_length = trial % 4 == 0 ? 300 : 12;
    const std::string a_digits = random_operand(random, max_length);
    const std::string b_digits = random_operand(random, max_length);
    owned_list a(make_list(a_digits));
    owned_list b(make_list(b_digits));

    // Counted once a and b exist, so that the difference is only what the sum leaves behind.
    std::size_t before = node_pool::live();
    owned_list sum(sum_nodeptr(a.head, b.head));
    const std::size_t sum_nodes = node_pool::live() - before;
    const std::string sum_digits = digits_of(sum.head);
    EXPECT_EQ(sum_nodes, sum_digits.size());
    EXPECT_EQ(sum_digits, reference_sum(a_digits, b_digits)) << a_digits << " + " << b_digits;

    // Counted afresh, since the sum's nodes are still held here.
    before = node_pool::live();
    owned_list product(multiplication_nodeptr(a.head, b.head));
    const std::size_t product_nodes = node_pool::live() - before;
    const std::string product_digits = digits_of(product.head);
    EXPECT_EQ(product_nodes, product_digits.size());
    EXPECT_EQ(product_digits, reference_product(a_digits, b_digits))
        << a_digits << " x " << b_digits;
    EXPECT_EQ(link_faults(product.head), "");
    // With an observer the loops run in stretches that end every few steps, wherever they fall.
    const product_observer observer{[](void*, std::uint64_t, std::uint64_t) {}, nullptr,
                                    1 + random() % 7};
    owned_list observed(multiplication_nodeptr(a.head, b.head, &observer));
    EXPECT_EQ(digits_of(observed.head), product_digits) << a_digits << " x " << b_digits;
    EXPECT_EQ(link_faults(observed.head), "");

    // Checked after the sum and both products, so a change made by any of the three shows.
    EXPECT_EQ(digits_of(a.head), a_digits);
    EXPECT_EQ(digits_of(b.head), b_digits);
    EXPECT_EQ(link_faults(a.head), "");
    EXPECT_EQ(link_faults(b.head), "");
    if (HasFailure()) {
      break;
    }
  }
}

// Every operand of one to three digits, leading zeros included: 1,110 of them, and every pair.
TEST(Arithmetic, MatchesGmpOnEveryPairOfUpToThreeDigits) {
  std::vector<std::string> operands;
  int count = 1;
  for (std::size_t length = 1; length <= 3; ++length) {
    // 10, 100, then 1000 values, each padded to its length: 7 gives "7", "07" and "007".
    count *= 10;
    for (int value = 0; value < count; ++value) {
      operands.push_back(padded(mpz_class(value), length));
    }
  }
  ASSERT_EQ(operands.size(), 1110u);
  std::vector<owned_list> lists;
  std::vector<mpz_class> values;
  lists.reserve(operands.size());
  for (const std::string& digits : operands) {
    lists.emplace_back(make_list(digits));
    // Base 10 is spelled out because GMP's default takes a leading zero as octal, and "010" would
    // become 8.
    values.emplace_back(digits, 10);
  }
  long failures = 0;
  // The limit is looked at only between rows, so a row once begun runs through every j.
  for (std::size_t i = 0; i < operands.size() && failures < 10; ++i) {
    for (std::size_t j = 0; j < operands.size(); ++j) {
      const std::size_t m = operands[i].size();
      const std::size_t n = operands[j].size();
      owned_list sum(sum_nodeptr(lists[i].head, lists[j].head));
      owned_list product(multiplication_nodeptr(lists[i].head, lists[j].head));
      // The width is a minimum that a last carry may pass: 007 + 1 gives "008", 99 + 1 gives
      // "100".
      const std::string sum_expected = padded(values[i] + values[j], std::max(m, n));
      // Likewise at least m + n - 1 digits: 12 x 0 gives "00", while 99 x 9 outgrows its two and
      // gives "891".
      const std::string product_expected = padded(values[i] * values[j], m + n - 1);
      if (digits_of(sum.head) != sum_expected || digits_of(product.head) != product_expected) {
        ADD_FAILURE() << operands[i] << ", " << operands[j] << ": sum " << digits_of(sum.head)
                      << ", product " << digits_of(product.head);
        ++failures;
      }
    }
  }
  // By now the lists have served in many pairs, on both sides, and must still read as they were
  // made.
  for (std::size_t i = 0; i < operands.size(); ++i) {
    ASSERT_EQ(digits_of(lists[i].head), operands[i]);
  }
}

}  // namespace
