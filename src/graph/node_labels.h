// The labels of one stored node: label codes in the order the node got them, each with its
// position in that label's index set.
//
// Most nodes carry one label, which sits inline; more spill to a heap array. The record packs
// into 16 bytes at 4-byte alignment (the heap pointer is kept as raw bytes) so node slots stay
// small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

static_assert(sizeof(void*) <= 8);

#include "graph/ids.h"
#include "graph/slot_set.h"

namespace tarn {

class NodeLabels {
 public:
  struct Member {
    LabelCode label;
    SetPosition position;
  };

  NodeLabels() noexcept = default;
  ~NodeLabels() { release(); }
  NodeLabels(const NodeLabels&) = delete;
  NodeLabels& operator=(const NodeLabels&) = delete;
  NodeLabels(NodeLabels&& other) noexcept { take(other); }
  NodeLabels& operator=(NodeLabels&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const Member> members() const { return {data(), size_}; }
  std::span<Member> members() { return {data(), size_}; }

  // Index of `label` among the members, or size() when absent.
  std::size_t find(LabelCode label) const {
    const Member* members = data();
    for (std::size_t i = 0; i < size_; ++i) {
      if (members[i].label == label) return i;
    }
    return size_;
  }

  // Makes sure the next push_back neither allocates nor fails. May throw std::bad_alloc.
  void reserve_one();
  // REQUIRES: reserve_one() succeeded since the last push_back.
  void push_back(Member member) noexcept { data()[size_++] = member; }
  // Removes the member at `index`; the later members keep their order.
  void erase(std::size_t index) noexcept {
    Member* members = data();
    for (std::size_t i = index + 1; i < size_; ++i) members[i - 1] = members[i];
    --size_;
  }

 private:
  bool inline_storage() const { return capacity_ <= 1; }
  Member* heap() const {
    Member* pointer;
    std::memcpy(&pointer, &inline_, sizeof pointer);
    return pointer;
  }
  void set_heap(Member* pointer) {
    std::memcpy(static_cast<void*>(&inline_), &pointer, sizeof pointer);
  }
  Member* data() { return inline_storage() ? &inline_ : heap(); }
  const Member* data() const { return inline_storage() ? &inline_ : heap(); }
  void release() noexcept;
  void take(NodeLabels& other) noexcept {
    inline_ = other.inline_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = 0;
    other.capacity_ = 1;
  }

  // With capacity 1 the one member itself; beyond, the bytes of a pointer to `capacity_`
  // members (a pointer fits in a Member, and keeping it as bytes keeps the 4-byte alignment).
  Member inline_{};
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 1;
};

static_assert(sizeof(NodeLabels) == 16 && alignof(NodeLabels) == 4);

}  // namespace tarn
