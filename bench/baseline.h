// A plain, line-by-line transcription of the list operations and the long multiplication, with
// no care for speed: the yardstick the real product is held against.
#ifndef BIGCALC_BENCH_BASELINE_H
#define BIGCALC_BENCH_BASELINE_H

#include "digit_list.h"

namespace baseline {

// Adds and multiplies decimal numbers held as doubly linked lists, one digit per node, most
// significant first. Both operations walk to the units through next, then return through prev,
// prepending each result digit with add_node. The product adds one shifted row per digit of a into
// a running total. Operands must not be null and are left unchanged; each result is a new list for
// the caller to release. add_node sets *list only for the first node, so whoever prepends must
// store the returned node as the new head.
inline nodeptr* add_node(int digit, nodeptr** list, int front, int count) {
  nodeptr* node = new nodeptr;
  node->digit = digit;
  if (count == 0) {
    node->prev = nullptr;
    node->next = nullptr;
    *list = node;
  } else if (front == 0) {
    nodeptr* at = *list;
    int last = 0;
    while (last == 0) {
      if (at->next == nullptr) {
        last = 1;
      } else {
        at = at->next;
      }
    }
    at->next = node;
    node->prev = at;
    node->next = nullptr;
  } else {
    nodeptr* at = *list;
    int last = 0;
    while (last == 0) {
      if (at->prev == nullptr) {
        last = 1;
      } else {
        at = at->prev;
      }
    }
    at->prev = node;
    node->prev = nullptr;
    node->next = at;
  }
  return node;
}

inline void del_nodeptr(nodeptr* head) {
  int last = 0;
  while (last == 0) {
    // Read before the delete, since the node is gone afterwards. The list must have a node, and
    // nodes before head are not released.
    nodeptr* next = head->next;
    if (next == nullptr) {
      last = 1;
    }
    delete head;
    head = next;
  }
}

inline nodeptr* sum_nodeptr(nodeptr* a, nodeptr* b) {
  while (a->next != nullptr) {
    a = a->next;
  }
  while (b->next != nullptr) {
    b = b->next;
  }
  int carry = 0;
  int count = 0;
  int a_done = 0;
  int b_done = 0;
  nodeptr* result = nullptr;
  // A number that has run out adds 0 to the remaining columns.
  while (a_done == 0 || b_done == 0) {
    int x = 0;
    int y = 0;
    if (a_done == 0) {
      x = a->digit;
      if (a->prev == nullptr) {
        a_done = 1;
      }
    }
    if (b_done == 0) {
      y = b->digit;
      if (b->prev == nullptr) {
        b_done = 1;
      }
    }
    int v = x + y + carry;
    int d;
    if (v <= 9) {
      d = v;
      carry = 0;
    } else {
      // The largest column is 9 + 9 + 1 = 19: digit 9, carry 1.
      d = v % 10;
      carry = v / 10;
    }
    result = baseline::add_node(d, &result, 1, count);
    count++;
    if (a_done == 0) {
      a = a->prev;
    }
    if (b_done == 0) {
      b = b->prev;
    }
  }
  if (carry > 0) {
    result = baseline::add_node(carry, &result, 1, count);
  }
  return result;
}

inline nodeptr* multiplication_nodeptr(nodeptr* a, nodeptr* b) {
  nodeptr* total = nullptr;
  baseline::add_node(0, &total, 0, 0);
  while (a->next != nullptr) {
    a = a->next;
  }
  while (b->next != nullptr) {
    b = b->next;
  }
  int row_index = 0;
  int carry = 0;
  int a_done = 0;
  while (a_done == 0) {
    if (a->prev == nullptr) {
      a_done = 1;
    }
    nodeptr* row = nullptr;
    int row_count = 0;
    // The zeros give the row its place: 34 times 12 makes rows 68 and 340, total 408.
    for (int i = 0; i < row_index; i++) {
      row = baseline::add_node(0, &row, 1, row_count);
      row_count++;
    }
    nodeptr* at = b;
    int b_done = 0;
    while (b_done == 0) {
      // At most 9 * 9 + 8 = 89, so the carry stays a single digit.
      int t = a->digit * at->digit + carry;
      int d;
      if (t > 9) {
        d = t % 10;
        carry = t / 10;
      } else {
        d = t;
        carry = 0;
      }
      row = baseline::add_node(d, &row, 1, row_count);
      row_count++;
      if (at->prev == nullptr) {
        b_done = 1;
      } else {
        at = at->prev;
      }
    }
    if (carry > 0) {
      row = baseline::add_node(carry, &row, 1, row_count);
      // carry outlives the row, so a leftover would leak into the next one.
      carry = 0;
    }
    row_count = 0;
    row_index++;
    nodeptr* new_total = baseline::sum_nodeptr(total, row);
    baseline::del_nodeptr(total);
    baseline::del_nodeptr(row);
    total = new_total;
    if (a_done == 0) {
      a = a->prev;
    }
  }
  return total;
}

}  // namespace baseline

#endif
