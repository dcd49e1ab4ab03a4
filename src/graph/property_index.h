// Equality indexes over one label and one property key: the store builds one the first time a
// lookup asks for it and keeps it current through every later write.
//
// An index files each node that carries the label under a hash of its property's value, when
// that value is one an equality test can find by hash: a boolean, a string, or a number (not
// NaN). Numbers hash by their value as a double, with -0.0 as 0.0, so 1 and 1.0 share a bucket
// as value_equals wants; a bucket may hold unequal values (hash collisions, integers beyond
// 2^53), so a lookup still compares each candidate. Other values (null, NaN, lists, maps,
// temporal values) are not filed, and lookups for them scan instead.
//
// The indexes are a cache: one that cannot be kept current (allocation failure) is dropped,
// and at most kMaxIndexes live at once (the oldest goes first), so they never make a write
// fail and their memory stays bounded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graph/ids.h"
#include "graph/property_keys.h"
#include "result/value.h"

namespace tarn {

struct PropertyIndex {
  LabelCode label = 0;
  PropertyKey key = 0;
  std::unordered_map<std::uint64_t, std::vector<Slot>> buckets;

  // Files `slot` under `hash`. May throw std::bad_alloc.
  void add(std::uint64_t hash, Slot slot) { buckets[hash].push_back(slot); }
  // Takes `slot` out of the bucket of `hash`; nothing when it is not there.
  void remove(std::uint64_t hash, Slot slot) noexcept {
    auto bucket = buckets.find(hash);
    if (bucket == buckets.end()) return;
    std::vector<Slot>& slots = bucket->second;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (slots[i] != slot) continue;
      slots[i] = slots.back();
      slots.pop_back();
      if (slots.empty()) buckets.erase(bucket);
      return;
    }
  }
};

inline constexpr std::size_t kMaxIndexes = 8;

// The hash a value is filed under, or none when equality lookups for it are not indexed.
std::optional<std::uint64_t> property_index_hash(const Value& value);
// The hash of a string value with this text.
std::uint64_t property_index_text_hash(std::string_view text);

}  // namespace tarn
