/*
 * Checks the digit list's building, display, release and arithmetic on fixed cases. Lists are
 * built from strings, passed to the operation and read back as strings, with link_faults()
 * checking the links and node_pool::live() the release of nodes. The expected strings carry
 * leading zeros on purpose, since the length of a result is part of what is tested. Lists made
 * directly with add_node() are released by hand at the end of their test.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "digit_list.h"
#include "list_helpers.h"
#include "node_pool.h"

namespace {

// Lends std::cout a string buffer for the call. The old buffer must go back before `out` is
// destroyed, or std::cout would be left pointing at a dead one.
std::string captured_display(const nodeptr* head) {
  std::ostringstream out;
  std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
  display_nodeptr(head);
  std::cout.rdbuf(saved);
  return out.str();
}

// The last argument is the number of nodes already in the list. At 0 the handle's old value must
// be neither linked to nor kept, whichever end is asked for.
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

// Appending leaves `head` on the first node, so its result can be dropped. Prepending returns the
// new front without moving the handle, so the caller has to assign it, or `front` would stay on
// the 3.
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
  // The handle points at the 2 of "123", yet the 0 and the 4 must land at the two ends, not beside
  // it.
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

// Compares with the count at the start, so nodes that are already live do not matter.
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

// The result is as long as the longer operand, plus one digit if the last column carries: "007" +
// "1" stays "008", while "99" + "1" grows to "100".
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

// Operands of m and n digits give m + n - 1 columns, and one more digit if the last one carries:
// "0" times "123" is "000", while "99" times "9" has two columns and grows to "891".
TEST(MultiplicationNodeptr, KeepsTheRowsLeadingZeros) {
  const std::string nines(20, '9');
  // (10^20 - 1)^2 = 10^40 - 2 * 10^20 + 1, which is 19 nines, an 8, 19 zeros and a 1.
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

// An observer is told once per row, with work that grows with the running total and reaches
// the whole exactly at the last row; the product is the same as without one.
TEST(MultiplicationNodeptr, TellsTheObserverAfterEachRow) {
  struct report {
    std::uint64_t done;
    std::uint64_t whole;
  };
  struct observer_case {
    const char* a;
    const char* b;
    std::vector<report> reports;
  };
  // There is one row for each digit of a, and each row counts one more than the row before,
  // starting from the length of b. For "987" and "65" the rows count 2, 3 and 4, so the reports
  // are 2, 5 and 9 out of 9. Zeros are not skipped: "0000" still makes four rows.
  const observer_case cases[] = {
      {"7", "3", {{1, 1}}},
      {"12", "345", {{3, 7}, {7, 7}}},
      {"987", "65", {{2, 9}, {5, 9}, {9, 9}}},
      {"0000", "9", {{1, 10}, {3, 10}, {6, 10}, {10, 10}}},
  };
  for (const observer_case& c : cases) {
    std::vector<report> reports;
    // The lambda captures nothing; the vector to fill reaches it through the context pointer.
    const row_observer observer{
        [](void* context, std::uint64_t done, std::uint64_t whole) {
          static_cast<std::vector<report>*>(context)->push_back({done, whole});
        },
        &reports};
    owned_list a(make_list(c.a));
    owned_list b(make_list(c.b));
    owned_list observed(multiplication_nodeptr(a.head, b.head, &observer));
    owned_list unobserved(multiplication_nodeptr(a.head, b.head));
    EXPECT_EQ(digits_of(observed.head), digits_of(unobserved.head)) << c.a << " x " << c.b;
    // Must stop the test on a mismatch, because the loop below indexes the expected reports by the
    // actual count.
    ASSERT_EQ(reports.size(), c.reports.size()) << c.a << " x " << c.b;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].done, c.reports[i].done) << c.a << " x " << c.b << " row " << i;
      EXPECT_EQ(reports[i].whole, c.reports[i].whole) << c.a << " x " << c.b << " row " << i;
    }
  }
}

}  // namespace
