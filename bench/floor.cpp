// The floor for the calculator's speed: the least its algorithm can cost on its nodes.
//
// The same keys read from standard input (a digit is entered, Enter ends a number that has a
// digit, every other byte is ignored), the same dialogue written to standard output, and the
// same node operations on the same 24-byte nodes: each number a doubly linked list of digits,
// nodes taken from a free list carved out of large blocks, the product by long multiplication
// with one row per digit of A (as many zeros as its place, then B times the digit, then the
// carry), each row added into a new running total and the old total and the row released, head
// first. Nothing else: no terminal, no signals, no checks, one file the compiler sees whole.
//
// tools/bench.sh times bigcalc against it; a test checks that both write the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "dialogue_text.h"

namespace {

struct node {
  std::int32_t digit;
  node* prev;  // more significant
  node* next;  // less significant
};
static_assert(sizeof(node) == 24, "the calculator's node");

// Released nodes, linked through `next`, and the untouched rest of the newest block. Each loop
// works on a copy of its own, a local whose address is never taken: a store into a node can then
// never change it, and the compiler keeps it in registers.
struct pool {
  node* free = nullptr;
  node* unused = nullptr;
  node* unused_end = nullptr;
};
pool nodes;

node* take(pool& p) {
  if (p.free != nullptr) {
    node* const n = p.free;
    p.free = n->next;
    return n;
  }
  if (p.unused == p.unused_end) {
    constexpr std::size_t block_nodes = std::size_t{1} << 16;
    p.unused = static_cast<node*>(std::malloc(block_nodes * sizeof(node)));
    if (p.unused == nullptr) {
      std::exit(1);
    }
    p.unused_end = p.unused + block_nodes;
  }
  return p.unused++;
}

void release(node* head) {
  pool p = nodes;
  while (head != nullptr) {
    node* const next = head->next;
    head->next = p.free;
    p.free = head;
    head = next;
  }
  nodes = p;
}

// A new node before `head` (null for a new list); returns it, the new head.
node* push_front(pool& p, node* head, int digit) {
  node* const n = take(p);
  n->digit = digit;
  n->prev = nullptr;
  n->next = head;
  if (head != nullptr) {
    head->prev = n;
  }
  return n;
}

node* units(node* n) {
  while (n->next != nullptr) {
    n = n->next;
  }
  return n;
}

node* sum(node* a, node* b) {
  // Both walks in one loop: each step waits on the memory of the one before it, and two walks
  // side by side take about as long as the longer one. Without it the floor would lose to
  // bigcalc, which walks them so.
  while (a->next != nullptr && b->next != nullptr) {
    a = a->next;
    b = b->next;
  }
  a = units(a);
  b = units(b);
  pool p = nodes;
  node* s = nullptr;
  int carry = 0;
  while (a != nullptr || b != nullptr) {
    int column = carry;
    if (a != nullptr) {
      column += a->digit;
      a = a->prev;
    }
    if (b != nullptr) {
      column += b->digit;
      b = b->prev;
    }
    carry = column >= 10 ? 1 : 0;
    s = push_front(p, s, column - 10 * carry);
  }
  if (carry != 0) {
    s = push_front(p, s, carry);
  }
  nodes = p;
  return s;
}

node* product(node* a, node* b) {
  node* total = push_front(nodes, nullptr, 0);
  b = units(b);
  std::size_t shift = 0;
  for (a = units(a); a != nullptr; a = a->prev, ++shift) {
    pool p = nodes;
    node* row = nullptr;
    for (std::size_t i = 0; i < shift; ++i) {
      row = push_front(p, row, 0);
    }
    int carry = 0;
    for (node* d = b; d != nullptr; d = d->prev) {
      const int value = a->digit * d->digit + carry;
      carry = value / 10;
      row = push_front(p, row, value % 10);
    }
    if (carry != 0) {
      row = push_front(p, row, carry);
    }
    nodes = p;
    node* const new_total = sum(total, row);
    release(total);
    release(row);
    total = new_total;
  }
  return total;
}

// Appends at the tail and returns the head; exits with 1 if the input ends first.
node* read_number() {
  node* head = nullptr;
  node* tail = nullptr;
  for (;;) {
    const int key = std::getchar();
    if (key == EOF) {
      std::exit(1);
    }
    if (key == '\r' && head != nullptr) {
      std::fputs("\n", stdout);
      return head;
    }
    if (key >= '0' && key <= '9') {
      node* const n = take(nodes);
      n->digit = key - '0';
      n->prev = tail;
      n->next = nullptr;
      if (tail != nullptr) {
        tail->next = n;
      } else {
        head = n;
      }
      tail = n;
    }
  }
}

void display(const node* n) {
  char text[4096];
  std::size_t used = 0;
  for (; n != nullptr; n = n->next) {
    text[used++] = static_cast<char>('0' + n->digit);
    if (used == sizeof text) {
      std::fwrite(text, 1, used, stdout);
      used = 0;
    }
  }
  std::fwrite(text, 1, used, stdout);
}

}  // namespace

int main() {
  std::fputs(dialogue_text::until_a().c_str(), stdout);
  node* const a = read_number();
  std::fputs("\n\n", stdout);
  std::fputs(dialogue_text::prompt_b, stdout);
  node* const b = read_number();
  std::fputs("\n", stdout);
  std::fputs(dialogue_text::stars, stdout);
  std::fputs("\n\n", stdout);
  std::fputs(dialogue_text::product_lead, stdout);
  std::fflush(stdout);
  display(product(a, b));
  std::fflush(stdout);
  std::getchar();
  std::fputs(dialogue_text::sum_lead, stdout);
  display(sum(a, b));
  std::fflush(stdout);
  std::getchar();
  return 0;
}
