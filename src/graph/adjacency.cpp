// Growth, shrinking and removal in a node's adjacency block.
#include "graph/adjacency.h"

#include <algorithm>
#include <limits>
#include <new>

namespace tarn {

namespace {

// Capacities are odd: a 12-byte header and an odd number of 8-byte entries fill the common
// 16-byte allocation granules with no bytes to spare beyond the allocator's own word.
std::uint64_t odd(std::uint64_t capacity) { return capacity | 1; }

}  // namespace

Adjacency::Block* Adjacency::copy_to(std::uint32_t capacity, bool nothrow) const {
  const std::size_t bytes = sizeof(Block) + std::size_t{capacity} * sizeof(AdjacencyEntry);
  void* memory = nothrow ? ::operator new(bytes, std::nothrow) : ::operator new(bytes);
  if (memory == nullptr) return nullptr;
  Block* grown = new (memory) Block{0, 0, capacity};
  if (const Block* old = block()) {
    std::copy_n(old->entries(), old->out_count, grown->entries());
    std::copy_n(old->entries() + (old->capacity - old->in_count), old->in_count,
                grown->entries() + (capacity - old->in_count));
    grown->out_count = old->out_count;
    grown->in_count = old->in_count;
  }
  return grown;
}

void Adjacency::grow(std::uint32_t more) {
  const Block* b = block();
  const std::uint64_t count = b == nullptr ? 0 : std::uint64_t{b->out_count} + b->in_count;
  const std::uint64_t capacity = b == nullptr ? 0 : b->capacity;
  const std::uint64_t needed = count + more;
  if (needed <= capacity) return;
  // A quarter more each time, and at least four: few spare entries per node, and a node that
  // gains its relationships one at a time is copied every fourth, not every second, while small.
  std::uint64_t grown =
      capacity == 0 ? needed : capacity + std::max<std::uint64_t>(4, capacity / 4);
  grown = odd(std::max(grown, needed));
  if (grown > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  Block* bigger = copy_to(static_cast<std::uint32_t>(grown), false);  // may throw; nothing changed
  release();
  set_block(bigger);
}

void Adjacency::erase_outgoing(Slot relationship) noexcept {
  Block* b = block();
  AdjacencyEntry* entries = b->entries();
  std::uint32_t i = b->out_count;
  while (entries[--i].relationship != relationship) {
  }
  std::copy(entries + i + 1, entries + b->out_count, entries + i);
  --b->out_count;
  after_erase();
}

void Adjacency::erase_incoming(Slot relationship) noexcept {
  Block* b = block();
  AdjacencyEntry* entries = b->entries();
  const std::uint32_t first = b->capacity - b->in_count;
  std::uint32_t i = first;
  while (entries[i].relationship != relationship) ++i;
  std::copy_backward(entries + first, entries + i, entries + i + 1);
  --b->in_count;
  after_erase();
}

void Adjacency::after_erase() noexcept {
  const Block* b = block();
  const std::uint32_t count = b->out_count + b->in_count;
  if (count == 0) {
    release();
    return;
  }
  // Give back a block at most a quarter used; keep it when no memory is to be had.
  constexpr std::uint32_t kSmallest = 16;
  if (b->capacity < kSmallest || std::uint64_t{count} * 4 > b->capacity) return;
  Block* smaller = copy_to(static_cast<std::uint32_t>(odd(std::uint64_t{count} * 2)), true);
  if (smaller == nullptr) return;
  release();
  set_block(smaller);
}

void Adjacency::release() noexcept {
  Block* b = block();
  if (b == nullptr) return;
  b->~Block();
  ::operator delete(b);
  set_block(nullptr);
}

}  // namespace tarn
