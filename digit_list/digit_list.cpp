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

// add_node on the pool state given: the loops below pass their own copy of it (see node_pool.h).
nodeptr* add_node(node_pool::state& pool, int digit, nodeptr** list, int front, std::size_t count) {
  assert(list != nullptr);
  void* const storage = node_pool::take(pool);
  if (count == 0) {
    node_pool::list_started();
    *list = new (storage) nodeptr{digit, nullptr, nullptr};
    return *list;
  }
  nodeptr* end = *list;
  assert(end != nullptr);
  if (front == 0) {
    for (nodeptr* after = end->next; after != nullptr; after = after->next) {
      end = after;
    }
    nodeptr* const node = new (storage) nodeptr{digit, end, nullptr};
    end->next = node;
    return node;
  }
  // Written so that from the head, where every prepend of the arithmetic starts, the walk is
  // one load and a test.
  for (nodeptr* before = end->prev; before != nullptr; before = before->prev) {
    end = before;
  }
  nodeptr* const node = new (storage) nodeptr{digit, nullptr, end};
  end->prev = node;
  return node;
}

}  // namespace

nodeptr* add_node(int digit, nodeptr** list, int front, std::size_t count) {
  return add_node(node_pool::pool, digit, list, front, count);
}

void del_nodeptr(nodeptr* head) {
  assert(head != nullptr && head->prev == nullptr);
  node_pool::state pool = node_pool::pool;
  while (head != nullptr) {
    nodeptr* next = head->next;
    node_pool::give_back(pool, head);
    head = next;
  }
  node_pool::pool = pool;
  node_pool::list_released();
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
  node_pool::state pool = node_pool::pool;
  int carry = 0;
  nodeptr* sum = nullptr;
  std::size_t count = 0;
  // The columns where both operands have a digit, up to the head of the shorter one.
  for (;;) {
    const int column = a->digit + b->digit + carry;
    assert(column <= 19);
    carry = column >= 10 ? 1 : 0;  // a compare, not a division, on the path from column to column
    sum = add_node(pool, column - 10 * carry, &sum, 1, count);
    ++count;  // here, not as count++ in the call: the compiler then keeps one copy of it, not two
    if (a->prev == nullptr || b->prev == nullptr) {
      break;
    }
    a = a->prev;
    b = b->prev;
  }
  // The longer operand's digits above those, with the carry running on through them.
  for (const nodeptr* rest = a->prev != nullptr ? a->prev : b->prev; rest != nullptr;
       rest = rest->prev) {
    const int column = rest->digit + carry;
    carry = column >= 10 ? 1 : 0;
    sum = add_node(pool, column - 10 * carry, &sum, 1, count);
    ++count;
  }
  if (carry > 0) {
    sum = add_node(pool, carry, &sum, 1, count);
  }
  node_pool::pool = pool;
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
    node_pool::state pool = node_pool::pool;
    nodeptr* row = nullptr;
    std::size_t row_count = 0;
    while (row_count < shift) {
      row = add_node(pool, 0, &row, 1, row_count);
      ++row_count;
    }
    // Read once: for all the compiler knows, a store into the row could change a's digit.
    // Unsigned, as no product of digits is negative: dividing by 10 is then a multiply and a
    // shift.
    const unsigned a_digit = a->digit;
    unsigned carry = 0;
    for (const nodeptr* d = b_units; d != nullptr; d = d->prev) {
      const unsigned product = a_digit * d->digit + carry;
      assert(product <= 89);
      carry = product / 10;
      row = add_node(pool, product % 10, &row, 1, row_count);
      ++row_count;
    }
    if (carry > 0) {
      row = add_node(pool, carry, &row, 1, row_count);
    }
    node_pool::pool = pool;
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
