// Building, reading and checking digit lists in tests.
#ifndef BIGCALC_TESTS_LIST_HELPERS_H
#define BIGCALC_TESTS_LIST_HELPERS_H

#include <string>

#include "digit_list.h"

// A list holding the digits of `digits`, which must be non-empty and all decimal.
nodeptr* make_list(const std::string& digits);

// The digits of a list, read from its head.
std::string digits_of(const nodeptr* head);

// Empty when every pair of neighbours links both ways and the ends are null; else what is wrong.
std::string link_faults(const nodeptr* head);

// A list released when the holder goes out of scope.
struct owned_list {
  explicit owned_list(nodeptr* h) : head(h) {}
  ~owned_list() {
    if (head != nullptr) {
      del_nodeptr(head);
    }
  }
  owned_list(owned_list&& other) noexcept : head(other.head) { other.head = nullptr; }
  owned_list(const owned_list&) = delete;
  owned_list& operator=(const owned_list&) = delete;
  nodeptr* head;
};

#endif
