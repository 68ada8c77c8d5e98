#include "digit_list.h"

#include <cassert>
#include <iostream>
#include <new>

#include "node_pool.h"

namespace {

constexpr std::size_t unbounded = static_cast<std::size_t>(-1);

// The product's steps between two calls of its observer, counted down across its loops and rows
// alike. Each loop runs in stretches that end where the count does, and counts the steps of a
// stretch off at its end: the steps themselves cost nothing more than the loop's own count, and
// however long a row, the observer is told every so many steps. Without an observer a stretch
// is the whole loop.
class paced_work {
 public:
  explicit paced_work(const product_observer* observer)
      : observer_(observer),
        between_(observer == nullptr ? unbounded : steps_between(*observer)),
        left_(between_) {}

  void know_whole(std::uint64_t whole) { whole_ = whole; }

  // How many of `wanted` more steps a loop may take before the observer is told.
  std::size_t stretch(std::size_t wanted) const { return wanted < left_ ? wanted : left_; }

  // A loop has taken `steps` more, the last stretch(). With `pool`, the loop's copy of the
  // pool's state, the pool's own is whole while the observer is told.
  void took(std::size_t steps) {
    left_ -= steps;
    if (left_ == 0) {
      tell();
    }
  }
  void took(std::size_t steps, node_pool::state& pool) {
    left_ -= steps;
    if (left_ == 0) {
      node_pool::pool = pool;
      tell();
      pool = node_pool::pool;
    }
  }

 private:
  static std::size_t steps_between(const product_observer& observer) {
    const std::uint64_t steps = observer.steps_between_calls;
    return steps == 0 ? 1 : steps > unbounded ? unbounded : static_cast<std::size_t>(steps);
  }

  void tell() {
    left_ = between_;
    if (observer_ != nullptr) {
      done_ += between_;
      observer_->progress(observer_->context, done_, whole_);
    }
  }

  const product_observer* const observer_;
  const std::size_t between_;
  std::size_t left_;
  std::uint64_t done_ = 0;
  std::uint64_t whole_ = 0;
};

// Walks from `node` to its list's units digit, adding the nodes passed to `length`, with the
// product's looks: for an operand whose length is not known yet.
const nodeptr* units_digit(const nodeptr* node, std::size_t& length, paced_work& work) {
  while (node->next != nullptr) {
    std::size_t steps = 0;
    for (const std::size_t most = work.stretch(unbounded); steps < most && node->next != nullptr;
         ++steps) {
      node = node->next;
    }
    length += steps;
    work.took(steps);
  }
  return node;
}

// Both walks at once, from the heads to the units digits, adding the nodes each passes to its
// length: each step waits on the memory of the one before it, and two independent walks
// interleaved cost little more than the longer one.
void units_digits(const nodeptr*& a, std::size_t& a_length, const nodeptr*& b,
                  std::size_t& b_length) {
  std::size_t both = 0;
  while (a->next != nullptr && b->next != nullptr) {
    a = a->next;
    b = b->next;
    ++both;
  }
  a_length += both;
  b_length += both;
  paced_work unobserved(nullptr);
  a = units_digit(a, a_length, unobserved);
  b = units_digit(b, b_length, unobserved);
}

// The same for lists whose lengths are known, with the product's looks: counted rather than
// looked for, and so in stretches.
void walk_to_units(const nodeptr*& a, std::size_t a_length, const nodeptr*& b, std::size_t b_length,
                   paced_work& work) {
  std::size_t both = (a_length < b_length ? a_length : b_length) - 1;
  while (both > 0) {
    const std::size_t steps = work.stretch(both);
    both -= steps;
    for (std::size_t i = steps; i > 0; --i) {
      a = a->next;
      b = b->next;
    }
    work.took(steps);
  }
  const nodeptr*& longer = a_length > b_length ? a : b;
  std::size_t rest = a_length > b_length ? a_length - b_length : b_length - a_length;
  while (rest > 0) {
    const std::size_t steps = work.stretch(rest);
    rest -= steps;
    for (std::size_t i = steps; i > 0; --i) {
      longer = longer->next;
    }
    work.took(steps);
  }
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

// The columns of a sum, from the units digits `a` and `b` of lists `a_length` and `b_length`
// digits long to their heads, in stretches: first those where both have a digit, then those of
// the longer one alone, the carry running on through them. Returns the sum's head, and its
// length in `length`.
nodeptr* add_columns(const nodeptr* a, std::size_t a_length, const nodeptr* b, std::size_t b_length,
                     paced_work& work, std::size_t& length) {
  node_pool::state pool = node_pool::pool;
  int carry = 0;
  nodeptr* sum = nullptr;
  std::size_t count = 0;
  const std::size_t both = a_length < b_length ? a_length : b_length;
  while (count < both) {
    const std::size_t stretch_end = count + work.stretch(both - count);
    const std::size_t from = count;
    while (count < stretch_end) {
      const int column = a->digit + b->digit + carry;
      assert(column <= 19);
      carry = column >= 10 ? 1 : 0;  // a compare, not a division, on the path from column to column
      sum = add_node(pool, column - 10 * carry, &sum, 1, count);
      ++count;  // here, not as count++ in the call: the compiler then keeps one copy of it, not two
      a = a->prev;
      b = b->prev;
    }
    work.took(count - from, pool);
  }
  const nodeptr* rest = a_length > b_length ? a : b;
  const std::size_t all = a_length > b_length ? a_length : b_length;
  while (count < all) {
    const std::size_t stretch_end = count + work.stretch(all - count);
    const std::size_t from = count;
    while (count < stretch_end) {
      const int column = rest->digit + carry;
      carry = column >= 10 ? 1 : 0;
      sum = add_node(pool, column - 10 * carry, &sum, 1, count);
      ++count;
      rest = rest->prev;
    }
    work.took(count - from, pool);
  }
  if (carry > 0) {
    sum = add_node(pool, carry, &sum, 1, count);
    ++count;
  }
  node_pool::pool = pool;
  length = count;
  return sum;
}

// del_nodeptr() for a list `length` nodes long, in stretches.
void release(nodeptr* head, std::size_t length, paced_work& work) {
  assert(head != nullptr && head->prev == nullptr);
  node_pool::state pool = node_pool::pool;
  while (length > 0) {
    const std::size_t steps = work.stretch(length);
    length -= steps;
    for (std::size_t i = steps; i > 0; --i) {
      nodeptr* const next = head->next;
      node_pool::give_back(pool, head);
      head = next;
    }
    work.took(steps, pool);
  }
  assert(head == nullptr);
  node_pool::pool = pool;
  node_pool::list_released();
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
  std::size_t a_length = 1;
  std::size_t b_length = 1;
  units_digits(a, a_length, b, b_length);
  paced_work unobserved(nullptr);
  std::size_t length = 0;
  return add_columns(a, a_length, b, b_length, unobserved, length);
}

nodeptr* multiplication_nodeptr(const nodeptr* a, const nodeptr* b,
                                const product_observer* observer) {
  assert(a != nullptr && b != nullptr);
  paced_work work(observer);
  nodeptr* total = nullptr;
  add_node(0, &total, 0, 0);
  std::size_t total_length = 1;
  std::size_t m = 1;
  std::size_t n = 1;
  a = units_digit(a, m, work);
  const nodeptr* const b_units = units_digit(b, n, work);
  // The most the loops below can take. Row i's: its i zeros and n digits; then, as the row with
  // its carry is i + n + 1 digits at most and the total before it i + n (1 before the first
  // row), at most i + n steps to their units digits, i + n + 1 columns, and releases of
  // i + n + 1 and i + n nodes (1): 5 × (i + n) + 2, less n - 1 for the first. And the walks
  // to the operands' units digits above, m - 1 and n - 1 steps.
  work.know_whole(5 * (std::uint64_t{m} * n + std::uint64_t{m} * (m - 1) / 2) +
                  3 * std::uint64_t{m} - 1);
  std::size_t shift = 0;  // the power of ten of a's current digit
  bool a_done = false;
  while (!a_done) {
    a_done = a->prev == nullptr;
    node_pool::state pool = node_pool::pool;
    nodeptr* row = nullptr;
    std::size_t row_count = 0;
    while (row_count < shift) {
      const std::size_t stretch_end = row_count + work.stretch(shift - row_count);
      const std::size_t from = row_count;
      while (row_count < stretch_end) {
        row = add_node(pool, 0, &row, 1, row_count);
        ++row_count;
      }
      work.took(row_count - from, pool);
    }
    // Read once: for all the compiler knows, a store into the row could change a's digit.
    // Unsigned, as no product of digits is negative: dividing by 10 is then a multiply and a
    // shift.
    const unsigned a_digit = a->digit;
    unsigned carry = 0;
    const nodeptr* d = b_units;
    const std::size_t digits_end = shift + n;
    while (row_count < digits_end) {
      const std::size_t stretch_end = row_count + work.stretch(digits_end - row_count);
      const std::size_t from = row_count;
      while (row_count < stretch_end) {
        const unsigned product = a_digit * d->digit + carry;
        assert(product <= 89);
        carry = product / 10;
        row = add_node(pool, product % 10, &row, 1, row_count);
        ++row_count;
        d = d->prev;
      }
      work.took(row_count - from, pool);
    }
    if (carry > 0) {
      row = add_node(pool, carry, &row, 1, row_count);
      ++row_count;
    }
    node_pool::pool = pool;
    ++shift;
    // The new total is the sum of the old total and the row, as sum_nodeptr() makes it, and the
    // two are released as del_nodeptr() releases them: each loop with the product's looks.
    const nodeptr* total_units = total;
    const nodeptr* row_units = row;
    walk_to_units(total_units, total_length, row_units, row_count, work);
    std::size_t new_length = 0;
    nodeptr* const new_total =
        add_columns(total_units, total_length, row_units, row_count, work, new_length);
    release(total, total_length, work);
    release(row, row_count, work);
    total = new_total;
    total_length = new_length;
    if (!a_done) {
      a = a->prev;
    }
  }
  return total;
}
