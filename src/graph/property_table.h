// The property blocks of one kind of record, by handle. Most relationships and many nodes have
// no properties; keeping blocks in a side table costs those records 4 bytes instead of 16.
// Blocks sit in fixed-size chunks rather than one growing array: growing never copies the
// table, and the memory a grown array leaves behind is never paid for.
//
// Invariants:
//   1. Handle 0 (kNoProperties) is never handed out and stands for the empty block.
//   2. The block of a handle in use is not empty; a free handle's block is.
//   3. The free-handle list always has room for every handle, so releasing cannot allocate.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "graph/property_block.h"
#include "graph/records.h"

namespace tarn {

class PropertyTable {
 public:
  // Handle 0 takes the first place of the first chunk, which is made on the first store.
  PropertyTable() = default;

  const PropertyBlock& get(PropertyHandle handle) const {
    if (handle == kNoProperties) return empty_block();
    return chunks_[handle >> kChunkBits][handle & kChunkMask];
  }
  // REQUIRES: `handle` is in use.
  PropertyBlock& get(PropertyHandle handle) {
    return chunks_[handle >> kChunkBits][handle & kChunkMask];
  }

  // Makes sure the next `store` neither allocates nor fails. May throw std::bad_alloc.
  void reserve() {
    if (free_.empty() && size_ == capacity()) {
      if (chunks_.size() == chunks_.capacity()) chunks_.reserve(chunks_.size() * 2 + 4);
      chunks_.push_back(std::make_unique<PropertyBlock[]>(kChunkSize));
      if (size_ == 0) size_ = 1;
    }
    if (free_.capacity() < capacity()) free_.reserve(capacity() + capacity() / 2);
  }

  // Keeps `block` and returns its handle; an empty block gets kNoProperties and needs no
  // reserve. REQUIRES: reserve() succeeded since the last store of a non-empty block.
  PropertyHandle store(PropertyBlock block) noexcept {
    if (block.empty()) return kNoProperties;
    PropertyHandle handle;
    if (!free_.empty()) {
      handle = free_.back();
      free_.pop_back();
    } else {
      handle = static_cast<PropertyHandle>(size_++);
    }
    get(handle) = std::move(block);
    return handle;
  }

  // Handles ever handed out plus one (handle 0), and the free ones, for the store's self-check.
  std::size_t size() const { return size_ == 0 ? 1 : size_; }
  const std::vector<PropertyHandle>& free_handles() const { return free_; }

  // Frees the block and its handle.
  void release(PropertyHandle handle) noexcept {
    if (handle == kNoProperties) return;
    get(handle) = PropertyBlock{};
    free_.push_back(handle);
  }

 private:
  static constexpr unsigned kChunkBits = 12;
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;
  static constexpr std::size_t kChunkMask = kChunkSize - 1;
  std::size_t capacity() const { return chunks_.size() * kChunkSize; }
  static const PropertyBlock& empty_block() {
    static const PropertyBlock empty;
    return empty;
  }

  std::vector<std::unique_ptr<PropertyBlock[]>> chunks_;
  std::size_t size_ = 0;
  std::vector<PropertyHandle> free_;
};

}  // namespace tarn
