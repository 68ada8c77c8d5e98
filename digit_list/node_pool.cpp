#include "node_pool.h"

#include <algorithm>
#include <new>

namespace node_pool {

#ifndef BIGCALC_PLAIN_NODES

namespace detail {

namespace {

// Blocks start small, so a short run stays small, and double up to a size where the allocator's
// own overhead per block no longer shows.
constexpr std::size_t first_block_nodes = 128;
constexpr std::size_t largest_block_nodes = std::size_t{1} << 16;

struct block_header {
  block_header* older;
};

// Nodes follow the header, aligned as a node must be.
constexpr std::size_t header_size =
    (sizeof(block_header) + alignof(nodeptr) - 1) / alignof(nodeptr) * alignof(nodeptr);

block_header* newest = nullptr;
std::size_t next_block_nodes = first_block_nodes;
std::size_t block_nodes = 0;  // in all the blocks held

}  // namespace

state with_new_block(state p) {
  pool = p;
  const std::size_t nodes = next_block_nodes;
  void* const memory = ::operator new(header_size + nodes * sizeof(nodeptr));
  block_header* const block = static_cast<block_header*>(memory);
  block->older = newest;
  newest = block;
  block_nodes += nodes;
  next_block_nodes = std::min(nodes * 2, largest_block_nodes);
  nodeptr* const first = reinterpret_cast<nodeptr*>(static_cast<char*>(memory) + header_size);
  p.unused = first;
  p.unused_end = first + nodes;
  return p;
}

void release_blocks() noexcept {
  while (newest != nullptr) {
    block_header* const older = newest->older;
    ::operator delete(newest);
    newest = older;
  }
  next_block_nodes = first_block_nodes;
  block_nodes = 0;
  pool = state{};
}

}  // namespace detail

std::size_t live() noexcept {
  std::size_t free = static_cast<std::size_t>(pool.unused_end - pool.unused);
  for (const nodeptr* node = pool.free_list; node != nullptr; node = node->next) {
    ++free;
  }
  return detail::block_nodes - free;
}

#else

std::size_t live() noexcept {
  return detail::live;
}

#endif

}  // namespace node_pool
