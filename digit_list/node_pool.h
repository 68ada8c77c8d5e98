// Where the nodes of digit lists come from.
//
// A product makes and releases nodes by the million, one at a time, and a general-purpose
// allocator spends more on that than the arithmetic does. The pool carves nodes out of large
// blocks and hands released nodes out again first. Once no node is in use it returns every
// block, so a program that releases all its lists ends with nothing allocated, and a node never
// released keeps its blocks allocated where a leak check sees them.
//
// Built with BIGCALC_PLAIN_NODES (the sanitizer builds), every node is its own allocation, so that
// AddressSanitizer sees each use after release and each node never released.
#ifndef BIGCALC_NODE_POOL_H
#define BIGCALC_NODE_POOL_H

#include <cstddef>
#include <cstdint>

#include "digit_list.h"

namespace node_pool {

// Storage for one node, not yet initialised. Throws std::bad_alloc when memory runs out.
inline nodeptr* take();

// Releases a node that take() returned.
inline void give_back(nodeptr* node) noexcept;

// Returns the blocks to the system if no node is in use; called after releasing a whole list,
// so that releasing one node stays a handful of register operations.
inline void settle() noexcept;

// How many nodes are taken and not given back.
inline std::size_t live() noexcept;

namespace detail {

// Held as integers rather than node pointers: a store into a node can then never change them,
// so the compiler keeps them in registers through a loop that builds or releases a list.
struct state {
  std::uintptr_t free_list = 0;  // released nodes, linked through `next`
  std::uintptr_t unused = 0;     // the untouched rest of the newest block
  std::uintptr_t unused_end = 0;
  std::size_t live = 0;
};
inline state pool;

nodeptr* take_from_new_block();
void release_blocks() noexcept;

}  // namespace detail

#ifndef BIGCALC_PLAIN_NODES

inline nodeptr* take() {
  detail::state& p = detail::pool;
  nodeptr* node;
  if (p.free_list != 0) {
    node = reinterpret_cast<nodeptr*>(p.free_list);
    p.free_list = reinterpret_cast<std::uintptr_t>(node->next);
  } else if (p.unused != p.unused_end) {
    node = reinterpret_cast<nodeptr*>(p.unused);
    p.unused += sizeof(nodeptr);
  } else {
    node = detail::take_from_new_block();
  }
  ++p.live;
  return node;
}

inline void give_back(nodeptr* node) noexcept {
  detail::state& p = detail::pool;
  node->next = reinterpret_cast<nodeptr*>(p.free_list);
  p.free_list = reinterpret_cast<std::uintptr_t>(node);
  --p.live;
}

inline void settle() noexcept {
  if (detail::pool.live == 0) {
    detail::release_blocks();
  }
}

#else

inline nodeptr* take() {
  nodeptr* const node = new nodeptr;
  ++detail::pool.live;
  return node;
}

inline void give_back(nodeptr* node) noexcept {
  --detail::pool.live;
  delete node;
}

inline void settle() noexcept {}

#endif

inline std::size_t live() noexcept {
  return detail::pool.live;
}

}  // namespace node_pool

#endif
