#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <utility>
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

// An observer is told every so many node steps of the product's work, in short rows and long
// ones alike (a long a and a short b, and the other way round): `done` steps on by exactly that
// many each time, within `whole`, which is 0 while the operands are walked and then the work
// the product comes to, less a few steps a row for the carries it does not make. The product is
// the same as without one, and so are the nodes it leaves.
TEST(MultiplicationNodeptr, TellsTheObserverEverySoManySteps) {
  struct report {
    std::uint64_t done;
    std::uint64_t whole;
  };
  const std::string long_digits = std::string(400, '9') + "7";
  const std::pair<std::string, std::string> cases[] = {
      {"7", "3"},    {"12", "345"},      {"987", "65"},
      {"0000", "9"}, {"7", long_digits}, {long_digits, "7"},
  };
  for (const auto& [a_digits, b_digits] : cases) {
    owned_list a(make_list(a_digits));
    owned_list b(make_list(b_digits));
    owned_list unobserved(multiplication_nodeptr(a.head, b.head));
    const std::uint64_t m = a_digits.size();
    const std::uint64_t walks = (m - 1) + (b_digits.size() - 1);
    std::uint64_t steps = 0;  // the work, as told at every step
    std::uint64_t whole = 0;
    for (const std::uint64_t every : {1, 3, 64}) {
      const std::string where =
          a_digits.substr(0, 5) + " x " + b_digits.substr(0, 5) + " every " + std::to_string(every);
      std::vector<report> reports;
      const product_observer observer{
          [](void* context, std::uint64_t done, std::uint64_t whole) {
            static_cast<std::vector<report>*>(context)->push_back({done, whole});
          },
          &reports, every};
      const std::size_t before = node_pool::live();
      owned_list observed(multiplication_nodeptr(a.head, b.head, &observer));
      EXPECT_EQ(node_pool::live() - before, digits_of(observed.head).size()) << where;
      EXPECT_EQ(digits_of(observed.head), digits_of(unobserved.head)) << where;
      EXPECT_EQ(link_faults(observed.head), "") << where;
      if (every == 1) {
        ASSERT_FALSE(reports.empty());
        steps = reports.back().done;
        whole = reports.back().whole;
        EXPECT_LE(steps, whole) << where;
        EXPECT_LE(whole - steps, 4 * m) << where;
      }
      ASSERT_EQ(reports.size(), steps / every) << where;
      for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].done, (i + 1) * every) << where << " report " << i;
        EXPECT_EQ(reports[i].whole, reports[i].done <= walks ? 0 : whole)
            << where << " report " << i;
      }
    }
  }
}

}  // namespace
