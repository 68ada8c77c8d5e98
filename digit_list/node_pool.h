// Where the nodes of digit lists come from.
//
// A product makes and releases nodes by the million, one at a time, and a general-purpose
// allocator spends more on that than the arithmetic does. The pool carves nodes out of large
// blocks and hands released nodes out again first. Once no list is in use it returns every
// block, so a program that releases all its lists ends with nothing allocated, and a list never
// released keeps its blocks allocated where a leak check sees them.
//
// Built with BIGCALC_PLAIN_NODES (the sanitizer builds), every node is its own allocation, so that
// AddressSanitizer sees each use after release and each node never released.
#ifndef BIGCALC_NODE_POOL_H
#define BIGCALC_NODE_POOL_H

#include <cstddef>

#include "digit_list.h"

namespace node_pool {

// The pool's state. A loop that takes or gives back node after node works on a copy of it, a
// local whose address is never taken, and puts the copy back when it is done: the compiler then
// keeps the copy in registers through the loop, where it would otherwise load and store the
// pool's own at every node. Nothing else may take or give back a node while a copy is out.
struct state {
  nodeptr* free_list = nullptr;  // released nodes, linked through `next`
  nodeptr* unused = nullptr;     // the untouched rest of the newest block
  nodeptr* unused_end = nullptr;
};
inline state pool;

// Storage for one node, not yet initialised. Throws std::bad_alloc when memory runs out.
inline nodeptr* take(state& p);

// Releases a node that take() returned.
inline void give_back(state& p, nodeptr* node) noexcept;

// The pool counts lists in use rather than nodes, which would cost an instruction for every node
// made and every node released. A node belongs to a list from the add_node that starts the list
// to the del_nodeptr that releases it whole, so when no list is in use, no node is.
inline void list_started() noexcept;

// Called once a whole list is given back: returns the blocks to the system if it was the last.
inline void list_released() noexcept;

// How many nodes are taken and not given back; counted afresh at each call, for the tests.
std::size_t live() noexcept;

namespace detail {

// `p` with a new block as its untouched nodes. The pool's own state is `p` meanwhile, so that
// it is whole if memory runs out.
state with_new_block(state p);
void release_blocks() noexcept;

}  // namespace detail

#ifndef BIGCALC_PLAIN_NODES

namespace detail {
inline std::size_t lists_in_use = 0;
}  // namespace detail

inline nodeptr* take(state& p) {
  if (p.free_list != nullptr) {
    nodeptr* const node = p.free_list;
    p.free_list = node->next;
    return node;
  }
  if (p.unused == p.unused_end) {
    p = detail::with_new_block(p);
  }
  return p.unused++;
}

inline void give_back(state& p, nodeptr* node) noexcept {
  node->next = p.free_list;
  p.free_list = node;
}

inline void list_started() noexcept {
  ++detail::lists_in_use;
}

inline void list_released() noexcept {
  if (--detail::lists_in_use == 0) {
    detail::release_blocks();
  }
}

#else

namespace detail {
inline std::size_t live = 0;
}  // namespace detail

inline nodeptr* take(state&) {
  nodeptr* const node = new nodeptr;
  ++detail::live;
  return node;
}

inline void give_back(state&, nodeptr* node) noexcept {
  --detail::live;
  delete node;
}

inline void list_started() noexcept {}

inline void list_released() noexcept {}

#endif

}  // namespace node_pool

#endif
