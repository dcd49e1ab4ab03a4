// The buckets of an equality index: node slots filed under 64-bit hashes, in one flat table.
//
// A bucket is one 16-byte entry of an open-addressing table (linear probing, at most 7/8 full,
// removal by shifting the entries after it back, so no tombstones): its hash, its number of
// slots, and the slot itself when it holds one, which is the common case of a key with distinct
// values, or else the number of a slot list kept aside. A filed value costs its entry and
// nothing more, where a node-based map with a list per value took some 80 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graph/ids.h"

namespace tarn {

class SlotBuckets {
 public:
  // The slots filed under `hash`, in their positions; empty when none are.
  std::span<const Slot> find(std::uint64_t hash) const {
    if (entries_.empty()) return {};
    for (std::size_t at = home(hash);; at = (at + 1) & mask()) {
      const Entry& entry = entries_[at];
      if (entry.count == 0) return {};
      if (entry.hash == hash) return slots(entry);
    }
  }

  // The number of buckets.
  std::size_t size() const { return used_; }

  // Every bucket: `visit(hash, std::span<const Slot>)`, in no meaningful order.
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (const Entry& entry : entries_) {
      if (entry.count != 0) visit(entry.hash, slots(entry));
    }
  }

  // Files `slot` last in the bucket of `hash` and gives its position there. May throw
  // std::bad_alloc, after which the buckets may be inconsistent.
  std::uint32_t add(std::uint64_t hash, Slot slot);

  // Takes the slot at `position` of the bucket of `hash` out when it is `slot`, moving the last
  // slot of the bucket into its place; gives the slot moved (kNoSlot when none was), or false
  // when `slot` is not there. A bucket left empty goes.
  struct Removed {
    bool found = false;
    Slot moved = kNoSlot;
  };
  Removed remove(std::uint64_t hash, std::uint32_t position, Slot slot) noexcept;

 private:
  struct Entry {
    std::uint64_t hash = 0;
    std::uint32_t count = 0;  // 0: no bucket here
    std::uint32_t held = 0;   // the slot when count == 1, else its list in lists_
  };

  std::size_t mask() const { return entries_.size() - 1; }
  std::size_t home(std::uint64_t hash) const {
    // Fibonacci hashing: the multiplier spreads any hash's bits over the high half.
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  std::span<const Slot> slots(const Entry& entry) const {
    if (entry.count == 1) return {&entry.held, 1};
    return lists_[entry.held];
  }
  std::size_t find_entry(std::uint64_t hash) const;
  void grow();
  void erase_entry(std::size_t at) noexcept;

  std::vector<Entry> entries_;  // empty or a power of two long
  unsigned shift_ = 64;
  std::size_t used_ = 0;
  std::vector<std::vector<Slot>> lists_;   // the slots of buckets holding two or more
  std::vector<std::uint32_t> free_lists_;  // numbers in lists_ no bucket uses
};

}  // namespace tarn
