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
#include <vector>

#include "graph/ids.h"
#include "graph/property_keys.h"
#include "graph/slot_buckets.h"
#include "result/value.h"

namespace tarn {

// Each filed slot's position in its bucket is kept by slot in a flat array, so filing or taking
// out a node costs O(1) expected however many nodes share its value. Memory per index: a
// 16-byte entry per distinct filed hash in a table at most 7/8 full (slot_buckets.h), 4 bytes
// per slot of a bucket holding two or more (up to twice that in vector capacity), and the
// position array's 4 bytes per node slot up to the highest slot ever filed; with at most
// kMaxIndexes indexes, the whole is linear in the store's node slots.
// The order within a bucket is not meaningful: lookups sort their candidates by label order.
struct PropertyIndex {
  static constexpr std::uint32_t kNotFiled = 0xFFFFFFFFu;

  LabelCode label = 0;
  PropertyKey key = 0;
  SlotBuckets buckets;
  // By slot: where that slot sits in its bucket, or kNotFiled.
  std::vector<std::uint32_t> positions;

  // Files `slot`, which must not be filed yet, under `hash`. May throw std::bad_alloc, after
  // which the index may be inconsistent and must be dropped.
  void add(std::uint64_t hash, Slot slot) {
    if (slot >= positions.size()) positions.resize(std::size_t{slot} + 1, kNotFiled);
    positions[slot] = buckets.add(hash, slot);
  }
  // Takes `slot` out of the bucket of `hash`; nothing when it is not there.
  void remove(std::uint64_t hash, Slot slot) noexcept {
    if (slot >= positions.size() || positions[slot] == kNotFiled) return;
    const SlotBuckets::Removed removed = buckets.remove(hash, positions[slot], slot);
    if (!removed.found) return;
    if (removed.moved != kNoSlot) positions[removed.moved] = positions[slot];
    positions[slot] = kNotFiled;
  }
};

inline constexpr std::size_t kMaxIndexes = 8;

// The hash a value is filed under, or none when equality lookups for it are not indexed.
std::optional<std::uint64_t> property_index_hash(const Value& value);
// The hash of a string value with this text.
std::uint64_t property_index_text_hash(std::string_view text);

}  // namespace tarn
