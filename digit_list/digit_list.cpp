#include "digit_list.h"

#include <cassert>
#include <iostream>
#include <new>

#include "node_pool.h"

namespace {

const nodeptr* units_digit(const nodeptr* node) {
  while (node->next != nullptr) {
    node = node->next;
  }
  return node;
}

// Both walks at once: each step waits on the memory of the one before it, and two independent
// walks interleaved cost little more than the longer one.
void units_digits(const nodeptr*& a, const nodeptr*& b) {
  while (a->next != nullptr && b->next != nullptr) {
    a = a->next;
    b = b->next;
  }
  a = units_digit(a);
  b = units_digit(b);
}

std::uint64_t length_from_units(const nodeptr* units) {
  std::uint64_t length = 0;
  for (; units != nullptr; units = units->prev) {
    ++length;
  }
  return length;
}

}  // namespace

nodeptr* add_node(int digit, nodeptr** list, int front, std::size_t count) {
  assert(list != nullptr);
  nodeptr* node = new (node_pool::take()) nodeptr{digit, nullptr, nullptr};
  if (count == 0) {
    *list = node;
    return node;
  }
  nodeptr* end = *list;
  assert(end != nullptr);
  if (front == 0) {
    while (end->next != nullptr) {
      end = end->next;
    }
    end->next = node;
    node->prev = end;
  } else {
    while (end->prev != nullptr) {
      end = end->prev;
    }
    end->prev = node;
    node->next = end;
  }
  return node;
}

void del_nodeptr(nodeptr* head) {
  assert(head != nullptr && head->prev == nullptr);
  while (head != nullptr) {
    nodeptr* next = head->next;
    node_pool::give_back(head);
    head = next;
  }
  node_pool::settle();
}

void display_nodeptr(const nodeptr* head) {
  assert(head != nullptr);
  // One formatted write per digit costs far more than the digit; batch them.
  char text[4096];
  std::size_t used = 0;
  for (const nodeptr* node = head; node != nullptr; node = node->next) {
    assert(node->digit >= 0 && node->digit <= 9);
    text[used++] = static_cast<char>('0' + node->digit);
    if (used == sizeof text) {
      std::cout.write(text, static_cast<std::streamsize>(used));
      used = 0;
    }
  }
  std::cout.write(text, static_cast<std::streamsize>(used));
}

nodeptr* sum_nodeptr(const nodeptr* a, const nodeptr* b) {
  assert(a != nullptr && b != nullptr);
  units_digits(a, b);
  bool a_done = false;
  bool b_done = false;
  int carry = 0;
  nodeptr* sum = nullptr;
  std::size_t count = 0;
  while (!a_done || !b_done) {
    int column = carry;
    // A finished operand contributes 0 to the remaining columns.
    if (!a_done) {
      column += a->digit;
      if (a->prev == nullptr) {
        a_done = true;
      } else {
        a = a->prev;
      }
    }
    if (!b_done) {
      column += b->digit;
      if (b->prev == nullptr) {
        b_done = true;
      } else {
        b = b->prev;
      }
    }
    assert(column <= 19);
    carry = column >= 10 ? 1 : 0;  // a compare, not a division, on the path from column to column
    sum = add_node(column - 10 * carry, &sum, 1, count++);
  }
  if (carry > 0) {
    sum = add_node(carry, &sum, 1, count);
  }
  return sum;
}

nodeptr* multiplication_nodeptr(const nodeptr* a, const nodeptr* b, const row_observer* observer) {
  assert(a != nullptr && b != nullptr);
  nodeptr* total = nullptr;
  add_node(0, &total, 0, 0);
  a = units_digit(a);
  const nodeptr* const b_units = units_digit(b);
  std::uint64_t done = 0;
  std::uint64_t whole = 0;
  if (observer != nullptr) {
    const std::uint64_t m = length_from_units(a);
    whole = m * length_from_units(b_units) + m * (m - 1) / 2;
  }
  std::size_t shift = 0;  // the power of ten of a's current digit
  bool a_done = false;
  while (!a_done) {
    a_done = a->prev == nullptr;
    nodeptr* row = nullptr;
    std::size_t row_count = 0;
    while (row_count < shift) {
      row = add_node(0, &row, 1, row_count++);
    }
    int carry = 0;
    for (const nodeptr* d = b_units; d != nullptr; d = d->prev) {
      const int product = a->digit * d->digit + carry;
      assert(product <= 89);
      carry = product / 10;
      row = add_node(product % 10, &row, 1, row_count++);
    }
    if (carry > 0) {
      row = add_node(carry, &row, 1, row_count);
    }
    ++shift;
    nodeptr* const new_total = sum_nodeptr(total, row);
    del_nodeptr(total);
    del_nodeptr(row);
    total = new_total;
    if (observer != nullptr) {
      done += row_count;  // the row's length with its shifted zeros: this row's share of the whole
      observer->row_added(observer->context, done, whole);
    }
    if (!a_done) {
      a = a->prev;
    }
  }
  return total;
}
