#include <gmpxx.h>
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "digit_list.h"
#include "gmp_reference.h"
#include "list_helpers.h"
#include "node_pool.h"

namespace {

std::string captured_display(const nodeptr* head) {
  std::ostringstream out;
  std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
  display_nodeptr(head);
  std::cout.rdbuf(saved);
  return out.str();
}

TEST(AddNode, StartsAListWhateverTheHandleAndFrontHeld) {
  for (const int front : {0, 1, 7}) {
    nodeptr stale{5, nullptr, nullptr};
    nodeptr* handle = &stale;
    nodeptr* const node = add_node(4, &handle, front, 0);
    EXPECT_EQ(handle, node);
    EXPECT_EQ(node->digit, 4);
    EXPECT_EQ(node->prev, nullptr);
    EXPECT_EQ(node->next, nullptr);
    del_nodeptr(node);
  }
}

TEST(AddNode, AppendsAndPrependsToTheSameList) {
  nodeptr* head = nullptr;
  add_node(1, &head, 0, 0);
  add_node(2, &head, 0, 1);
  add_node(3, &head, 0, 2);
  EXPECT_EQ(digits_of(head), "123");
  EXPECT_EQ(head->digit, 1);

  nodeptr* front = nullptr;
  front = add_node(3, &front, 1, 0);
  front = add_node(2, &front, 1, 1);
  front = add_node(1, &front, 1, 2);
  EXPECT_EQ(digits_of(front), "123");

  // Mixed, and from handles that point into the middle of the list.
  nodeptr* const two = head->next;
  nodeptr* middle = two;
  head = add_node(0, &middle, 1, 3);
  add_node(4, &middle, 0, 4);
  EXPECT_EQ(middle, two);  // appending and prepending leave the handle alone
  EXPECT_EQ(digits_of(head), "01234");
  EXPECT_EQ(link_faults(head), "");
  EXPECT_EQ(link_faults(front), "");
  del_nodeptr(head);
  del_nodeptr(front);
}

TEST(DisplayNodeptr, WritesEveryDigitAsStored) {
  for (const std::string& digits : {std::string("0"), std::string("7"), std::string("00"),
                                    std::string("0070"), std::string(10000, '9') + "0123456789"}) {
    owned_list list(make_list(digits));
    EXPECT_EQ(captured_display(list.head), digits);
  }
}

TEST(DelNodeptr, ReleasesEveryNode) {
  const std::size_t before = node_pool::live();
  del_nodeptr(make_list("7"));
  del_nodeptr(make_list("1234567890"));
  EXPECT_EQ(node_pool::live(), before);
}

struct case_row {
  const char* a;
  const char* b;
  const char* expected;
};

TEST(SumNodeptr, AddsColumnByColumnKeepingTheLongerLength) {
  const case_row rows[] = {
      {"5", "10", "15"},   {"1", "99", "100"},         {"99", "1", "100"},
      {"99", "99", "198"}, {"007", "1", "008"},        {"00", "00", "00"},
      {"0", "0", "0"},     {"9", "9", "18"},           {"0", "123", "123"},
      {"12", "34", "46"},  {"999999", "1", "1000000"},
  };
  for (const case_row& row : rows) {
    owned_list a(make_list(row.a));
    owned_list b(make_list(row.b));
    owned_list sum(sum_nodeptr(a.head, b.head));
    EXPECT_EQ(digits_of(sum.head), row.expected) << row.a << " + " << row.b;
    EXPECT_EQ(link_faults(sum.head), "");
  }
}

TEST(MultiplicationNodeptr, KeepsTheRowsLeadingZeros) {
  const std::string nines(20, '9');
  const std::string nines_squared = std::string(19, '9') + "8" + std::string(19, '0') + "1";
  const case_row rows[] = {
      {"12", "34", "408"},
      {"99", "9", "891"},
      {"0", "0", "0"},
      {"0", "123", "000"},
      {"123", "0", "000"},
      {"12", "0", "00"},
      {"00", "00", "000"},
      {"007", "1", "007"},
      {"10", "10", "100"},
      {"9", "9", "81"},
      {"1", "1", "1"},
      {"5", "2", "10"},
      {nines.c_str(), nines.c_str(), nines_squared.c_str()},
  };
  for (const case_row& row : rows) {
    owned_list a(make_list(row.a));
    owned_list b(make_list(row.b));
    owned_list product(multiplication_nodeptr(a.head, b.head));
    EXPECT_EQ(digits_of(product.head), row.expected) << row.a << " x " << row.b;
    EXPECT_EQ(link_faults(product.head), "");
  }
}

std::string random_operand(std::mt19937_64& random, std::size_t max_length) {
  std::uniform_int_distribution<std::size_t> length(1, max_length);
  std::uniform_int_distribution<int> digit(0, 9);
  std::string digits(length(random), '0');
  const bool leading_zeros = random() % 4 == 0;
  const std::size_t zeros = leading_zeros ? random() % digits.size() + 1 : 0;
  for (std::size_t i = zeros; i < digits.size(); ++i) {
    digits[i] = static_cast<char>('0' + digit(random));
  }
  return digits;
}

// Sum and product of random operands against GMP, under the leading-zero rule; neither operation
// may change its operands or leave anything but its result allocated.
TEST(Arithmetic, MatchesGmpOnRandomOperands) {
  std::mt19937_64 random(20261215);
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t max_length = trial % 4 == 0 ? 300 : 12;
    const std::string a_digits = random_operand(random, max_length);
    const std::string b_digits = random_operand(random, max_length);
    owned_list a(make_list(a_digits));
    owned_list b(make_list(b_digits));

    std::size_t before = node_pool::live();
    owned_list sum(sum_nodeptr(a.head, b.head));
    const std::size_t sum_nodes = node_pool::live() - before;
    const std::string sum_digits = digits_of(sum.head);
    EXPECT_EQ(sum_nodes, sum_digits.size());
    EXPECT_EQ(sum_digits, reference_sum(a_digits, b_digits)) << a_digits << " + " << b_digits;

    before = node_pool::live();
    owned_list product(multiplication_nodeptr(a.head, b.head));
    const std::size_t product_nodes = node_pool::live() - before;
    const std::string product_digits = digits_of(product.head);
    EXPECT_EQ(product_nodes, product_digits.size());
    EXPECT_EQ(product_digits, reference_product(a_digits, b_digits))
        << a_digits << " x " << b_digits;
    EXPECT_EQ(link_faults(product.head), "");

    EXPECT_EQ(digits_of(a.head), a_digits);
    EXPECT_EQ(digits_of(b.head), b_digits);
    EXPECT_EQ(link_faults(a.head), "");
    EXPECT_EQ(link_faults(b.head), "");
    if (HasFailure()) {
      break;
    }
  }
}

}  // namespace

namespace {

// Every operand of one to three digits, leading zeros included: 1,110 of them, and every pair.
TEST(Arithmetic, MatchesGmpOnEveryPairOfUpToThreeDigits) {
  std::vector<std::string> operands;
  int count = 1;
  for (std::size_t length = 1; length <= 3; ++length) {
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
    values.emplace_back(digits, 10);
  }
  long failures = 0;
  for (std::size_t i = 0; i < operands.size() && failures < 10; ++i) {
    for (std::size_t j = 0; j < operands.size(); ++j) {
      const std::size_t m = operands[i].size();
      const std::size_t n = operands[j].size();
      owned_list sum(sum_nodeptr(lists[i].head, lists[j].head));
      owned_list product(multiplication_nodeptr(lists[i].head, lists[j].head));
      const std::string sum_expected = padded(values[i] + values[j], std::max(m, n));
      const std::string product_expected = padded(values[i] * values[j], m + n - 1);
      if (digits_of(sum.head) != sum_expected || digits_of(product.head) != product_expected) {
        ADD_FAILURE() << operands[i] << ", " << operands[j] << ": sum " << digits_of(sum.head)
                      << ", product " << digits_of(product.head);
        ++failures;
      }
    }
  }
  for (std::size_t i = 0; i < operands.size(); ++i) {
    ASSERT_EQ(digits_of(lists[i].head), operands[i]);
  }
}

}  // namespace
