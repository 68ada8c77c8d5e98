/*
 * Converts digit strings to linked lists and back, first character at the head, and checks the
 * links both ways.
 */
#include "list_helpers.h"

#include <cassert>
#include <cstddef>

nodeptr* make_list(const std::string& digits) {
  assert(!digits.empty());
  nodeptr* head = nullptr;
  nodeptr* tail = nullptr;  // appending from the tail walks no links
  for (std::size_t i = 0; i < digits.size(); ++i) {
    assert(digits[i] >= '0' && digits[i] <= '9');
    tail = add_node(digits[i] - '0', &tail, 0, i);
    if (i == 0) {
      // Later passes move only tail, so the first node must be kept here.
      head = tail;
    }
  }
  return head;
}

std::string digits_of(const nodeptr* head) {
  std::string digits;
  for (const nodeptr* node = head; node != nullptr; node = node->next) {
    digits += static_cast<char>('0' + node->digit);
  }
  return digits;
}

std::string link_faults(const nodeptr* head) {
  if (head == nullptr) {
    return "null head";
  }
  if (head->prev != nullptr) {
    return "head has a prev";
  }
  std::size_t index = 0;
  // Positions count from zero, so a bad prev in the third node reports 2. A next chain that loops
  // also ends here, since one prev cannot match two predecessors.
  for (const nodeptr* node = head; node->next != nullptr; node = node->next, ++index) {
    if (node->next->prev != node) {
      return "node " + std::to_string(index + 1) + " does not link back";
    }
  }
  return "";
}
