// A set of 64-bit integers in one flat table (open addressing, linear probing): a membership
// test once per row allocates nothing per element, as a node-based set does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/hash.h"

namespace tarn {

class IntegerSet {
 public:
  // Whether `value` was not a member; it is one afterwards.
  bool insert(std::int64_t value) {
    if (value == kEmpty) {
      const bool added = !holds_empty_marker_;
      holds_empty_marker_ = true;
      return added;
    }
    if ((size_ + 1) * 2 > slots_.size()) grow();
    std::size_t slot = slot_of(value);
    while (slots_[slot] != kEmpty) {
      if (slots_[slot] == value) return false;
      slot = (slot + 1) & (slots_.size() - 1);
    }
    slots_[slot] = value;
    ++size_;
    return true;
  }
  bool empty() const { return size_ == 0 && !holds_empty_marker_; }
  // Each member once, in no particular order.
  template <class Visit>
  void for_each(Visit&& visit) const {
    if (holds_empty_marker_) visit(kEmpty);
    for (std::int64_t value : slots_) {
      if (value != kEmpty) visit(value);
    }
  }

 private:
  // Marks a free slot; the value itself, when inserted, is held by a flag.
  static constexpr std::int64_t kEmpty = std::numeric_limits<std::int64_t>::min();

  std::size_t slot_of(std::int64_t value) const {
    return static_cast<std::size_t>(mix_bits(static_cast<std::uint64_t>(value))) &
           (slots_.size() - 1);
  }

  void grow() {
    std::vector<std::int64_t> old(slots_.empty() ? 16 : slots_.size() * 2, kEmpty);
    old.swap(slots_);
    for (std::int64_t value : old) {
      if (value == kEmpty) continue;
      std::size_t slot = slot_of(value);
      while (slots_[slot] != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = value;
    }
  }

  std::vector<std::int64_t> slots_;
  std::size_t size_ = 0;
  bool holds_empty_marker_ = false;
};

}  // namespace tarn
