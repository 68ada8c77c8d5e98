// Whole, non-negative decimal numbers of any length, held as doubly linked lists of digits.
//
// A list is known by its most significant node, the head; following `next` from the head gives
// the digits in written order and ends at the units digit. A list is never empty and may start
// with zeros, which are kept: 0, 0, 7 stays three nodes and is written as 007.
#ifndef BIGCALC_DIGIT_LIST_H
#define BIGCALC_DIGIT_LIST_H

#include <cstddef>
#include <cstdint>

struct nodeptr {
  std::int32_t digit;  // 0 to 9
  nodeptr* prev;       // one place more significant; null at the head
  nodeptr* next;       // one place less significant; null at the units digit
};

// Allocates one node holding `digit` and links it into the list whose handle is `*list`.
// count == 0 starts a new list: the node is stored into `*list`, whatever it held.
// Otherwise `*list` must hold a node of the list, and the new node goes after the last node
// reached by following `next` from it (front == 0) or before the first node reached by following
// `prev` (front != 0); `*list` is left alone, so a caller that prepends keeps the returned node as
// its new head. Only whether `count` is 0 matters. Returns the new node.
nodeptr* add_node(int digit, nodeptr** list, int front, std::size_t count);

// Releases every node of the list that starts at `head`.
void del_nodeptr(nodeptr* head);

// Writes the digits from `head` onwards to standard output: no sign, separator or line end.
void display_nodeptr(const nodeptr* head);

// Returns a new list holding a + b, as many digits long as the longer operand, plus one when the
// top column carries. The operands are only read.
nodeptr* sum_nodeptr(const nodeptr* a, const nodeptr* b);

// Told how far a product has got, from inside its loops: once every `steps_between_calls` node
// steps of its work, however long its rows, so that what the caller does alongside (a look at
// a clock, at the keys) comes at a steady pace of the product's work. A node step is a node the
// product's loops make, walk past or release. `done` is the steps taken so far, and `whole` the
// most the product can take for its operands' lengths (about 5 × (m × n + m × m / 2) for m
// digits of a and n of b, a few steps a row more than it takes where no carry lengthens a row
// or a total), or 0 while the product still walks its operands to their units digits, before it
// knows their lengths. Called from the product's own loops: it must return quickly, and must not
// touch a digit list.
struct product_observer {
  void (*progress)(void* context, std::uint64_t done, std::uint64_t whole);
  void* context;
  std::uint64_t steps_between_calls;  // 0 is taken as 1
};

// Returns a new list holding a × b by long multiplication: one row per digit of a, each added
// into a running total. For m digits of a and n of b it is m + n - 1 digits long, plus one when
// the value needs it. Costs on the order of m × (m + n) steps, so the shorter number is best
// passed as a. The operands are only read; every intermediate list is released. `observer`,
// when given, is told as the product goes how far it has got.
nodeptr* multiplication_nodeptr(const nodeptr* a, const nodeptr* b,
                                const product_observer* observer = nullptr);

#endif
