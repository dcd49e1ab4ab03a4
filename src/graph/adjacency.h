// One node's relationships as one heap block, so walking them reads consecutive memory instead
// of one relationship record per step, and each entry names the node at the other end.
//
// The block is a small header and `capacity` entries. Outgoing entries fill the front, oldest
// first (a new one goes after the others); incoming entries fill the back, newest first (a new
// one goes in front of the others). Either list grows without moving the other, and both are
// read newest first from their own end. A removal closes its gap by moving only the entries
// newer than the removed one, so the others keep their order.
//
// A node without relationships owns no block. The handle packs into 8 bytes at 4-byte
// alignment (the pointer kept as raw bytes, as NodeLabels does) so node slots stay small; in a
// vacant node slot the same bytes link the free list instead, marked by an upper half no block
// address has (user-space addresses stay far below 2^63).
// Growth may throw std::bad_alloc and happens only in `reserve`; every other change is
// noexcept, which is how the store keeps its strong guarantee.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "graph/ids.h"

namespace tarn {

struct AdjacencyEntry {
  Slot relationship;
  Slot neighbour;  // the end node of an outgoing entry, the start node of an incoming one
};

class Adjacency {
 public:
  Adjacency() noexcept = default;
  ~Adjacency() { release(); }
  Adjacency(const Adjacency&) = delete;
  Adjacency& operator=(const Adjacency&) = delete;
  Adjacency(Adjacency&& other) noexcept { take(other); }
  Adjacency& operator=(Adjacency&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }

  std::uint32_t out_degree() const {
    const Block* b = block();
    return b == nullptr ? 0 : b->out_count;
  }
  std::uint32_t in_degree() const {
    const Block* b = block();
    return b == nullptr ? 0 : b->in_count;
  }
  bool empty() const { return block() == nullptr; }
  // Entries the block holds room for (0 without a block), for tests and the self-check.
  std::uint32_t capacity() const {
    const Block* b = block();
    return b == nullptr ? 0 : b->capacity;
  }

  // The outgoing entries oldest first: the newest is the last.
  std::span<const AdjacencyEntry> outgoing() const {
    const Block* b = block();
    if (b == nullptr) return {};
    return {b->entries(), b->out_count};
  }
  // The incoming entries newest first.
  std::span<const AdjacencyEntry> incoming() const {
    const Block* b = block();
    if (b == nullptr) return {};
    return {b->entries() + (b->capacity - b->in_count), b->in_count};
  }

  // Starts loading the block for a caller that walks it soon. A plain load, not a prefetch
  // instruction: those may be dropped when the address is not in the translation cache, which
  // for blocks spread over the heap is the usual case. Nothing waits for the value.
  void prefetch() const {
    if (const Block* b = block()) {
      [[maybe_unused]] volatile std::uint32_t first_word = b->out_count;
    }
  }

  // The free-list link of a vacant node slot. REQUIRES for hold_free_link: empty().
  void hold_free_link(Slot next) noexcept {
    raw_[0] = next;
    raw_[1] = kLinkMark;
  }
  Slot free_link() const { return raw_[0]; }

  // Makes sure `more` pushes neither allocate nor fail. May throw std::bad_alloc; changes no
  // entry either way.
  void reserve(std::uint32_t more) {
    const Block* b = block();
    if (b != nullptr && std::uint64_t{b->out_count} + b->in_count + more <= b->capacity) return;
    grow(more);
  }
  // REQUIRES: room reserved since the last push.
  void push_outgoing(AdjacencyEntry entry) noexcept {
    Block* b = block();
    b->entries()[b->out_count++] = entry;
  }
  void push_incoming(AdjacencyEntry entry) noexcept {
    Block* b = block();
    ++b->in_count;
    b->entries()[b->capacity - b->in_count] = entry;
  }
  // Removes the entry of `relationship`, searching from the newest; the others keep their
  // order. The block is freed once empty, and shrunk when mostly unused (if memory allows).
  // REQUIRES: the list holds the relationship.
  void erase_outgoing(Slot relationship) noexcept;
  void erase_incoming(Slot relationship) noexcept;

 private:
  struct Block {
    std::uint32_t out_count;
    std::uint32_t in_count;
    std::uint32_t capacity;
    AdjacencyEntry* entries() { return reinterpret_cast<AdjacencyEntry*>(this + 1); }
    const AdjacencyEntry* entries() const {
      return reinterpret_cast<const AdjacencyEntry*>(this + 1);
    }
  };
  static_assert(sizeof(Block) == 12 && alignof(Block) == alignof(AdjacencyEntry));

  static constexpr std::uint32_t kLinkMark = 0xFFFFFFFFu;

  Block* block() const {
    if (raw_[1] == kLinkMark) return nullptr;
    Block* pointer = nullptr;
    std::memcpy(&pointer, raw_, sizeof pointer);
    return pointer;
  }
  void set_block(Block* pointer) {
    raw_[0] = raw_[1] = 0;
    std::memcpy(raw_, &pointer, sizeof pointer);
  }
  // A block of `capacity` entries holding this one's entries, or nullptr when `nothrow` and
  // memory ran out. REQUIRES: capacity >= the entry count.
  Block* copy_to(std::uint32_t capacity, bool nothrow) const;
  // reserve(more) where the block lacks the room.
  void grow(std::uint32_t more);
  void after_erase() noexcept;
  void release() noexcept;
  void take(Adjacency& other) noexcept {
    std::memcpy(raw_, other.raw_, sizeof raw_);
    other.set_block(nullptr);
  }

  std::uint32_t raw_[2] = {0, 0};
};

static_assert(sizeof(void*) <= 8 && sizeof(Adjacency) == 8 && alignof(Adjacency) == 4);

}  // namespace tarn
