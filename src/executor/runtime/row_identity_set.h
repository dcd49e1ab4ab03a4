// The rows a DISTINCT or UNION has kept, by identity hash: entries are numbers the caller gives
// (its kept rows' places), chained per bucket through flat arrays, so a row is looked up with no
// allocation and an entry can leave (a bounded selection drops rows it no longer keeps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarn {

class RowIdentitySet {
 public:
  // The entry whose row `same(entry)` says is the one hashed to `hash`, or kNone.
  template <class Same>
  std::uint32_t find(std::size_t hash, Same&& same) const {
    if (heads_.empty()) return kNone;
    for (std::uint32_t e = heads_[bucket(hash)]; e != kNone; e = next_[e]) {
      if (hashes_[e] == hash && same(e)) return e;
    }
    return kNone;
  }

  // REQUIRES: `entry` is not in the set.
  void insert(std::uint32_t entry, std::size_t hash) {
    if (entry >= next_.size()) {
      next_.resize(entry + 1, kNone);
      hashes_.resize(entry + 1, 0);
    }
    hashes_[entry] = hash;
    if (++count_ > heads_.size()) grow();
    link(entry);
  }

  // REQUIRES: `entry` is in the set.
  void erase(std::uint32_t entry) {
    std::uint32_t* at = &heads_[bucket(hashes_[entry])];
    while (*at != entry) at = &next_[*at];
    *at = next_[entry];
    --count_;
  }

  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

 private:
  // The high half folded onto the low: a float's hash may differ in its high bits alone, while
  // rows of integers met in order (a range, ids) differ in the low ones, and keep to
  // neighbouring buckets, which a full mix would scatter over memory.
  std::size_t bucket(std::size_t hash) const { return (hash ^ (hash >> 32)) & (heads_.size() - 1); }
  void link(std::uint32_t entry) {
    std::uint32_t& head = heads_[bucket(hashes_[entry])];
    next_[entry] = head;
    head = entry;
  }

  // Doubles the buckets (at least 16), moving every entry in a chain to its new bucket.
  void grow() {
    std::vector<std::uint32_t> old = std::move(heads_);
    heads_.assign(old.empty() ? 16 : old.size() * 2, kNone);
    for (std::uint32_t head : old) {
      for (std::uint32_t e = head; e != kNone;) {
        const std::uint32_t following = next_[e];
        link(e);
        e = following;
      }
    }
  }

  std::vector<std::uint32_t> heads_;  // per bucket: its first entry
  std::vector<std::uint32_t> next_;   // per entry: the next in its bucket
  std::vector<std::size_t> hashes_;   // per entry
  std::size_t count_ = 0;
};

}  // namespace tarn
