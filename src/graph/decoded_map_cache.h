// Property maps decoded from small blocks, shared between the records whose blocks are equal
// byte for byte. Many records carry the same few small properties (a year, a flag), so the
// values built for them can share one map instead of each holding its own; a shared map is as
// immutable as any other, so no caller can tell.
//
// Direct-mapped and bounded: a block's bytes pick one place, and a map decoded for other bytes
// that land there replaces the one kept. Only blocks that are self-contained (inline, nothing
// boxed) are shared this way; the others are decoded each time.
//
// Invariant: a kept map is what its bytes decode to in this store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/hash.h"
#include "graph/property_block.h"
#include "result/value_map.h"

namespace tarn {

class DecodedMapCache {
 public:
  static constexpr std::size_t kEntries = 1024;

  // The map `block` reads back as (shared with earlier records of the same bytes when it is
  // self-contained). May throw std::bad_alloc.
  std::shared_ptr<const ValueMap> decode(const PropertyBlock& block, const PropertyKeys& keys) {
    std::array<unsigned char, 16> bytes;
    if (!block.self_contained(bytes)) return decode_properties(block, keys);
    if (entries_.empty()) entries_.resize(kEntries);
    Entry& entry = entries_[place(bytes)];
    if (entry.map && entry.bytes == bytes) return entry.map;
    std::shared_ptr<const ValueMap> map = decode_properties(block, keys);
    entry.bytes = bytes;
    entry.map = map;
    return map;
  }

  // Every kept map with its bytes: `visit(bytes, const ValueMap&)`, for the store's self-check.
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (const Entry& entry : entries_) {
      if (entry.map) visit(entry.bytes, *entry.map);
    }
  }

 private:
  struct Entry {
    std::array<unsigned char, 16> bytes{};
    std::shared_ptr<const ValueMap> map;
  };

  static std::size_t place(const std::array<unsigned char, 16>& bytes) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, bytes.data(), 8);
    std::memcpy(&high, bytes.data() + 8, 8);
    const std::uint64_t mixed = mix_bits(hash_combine(low, high));
    return static_cast<std::size_t>(mixed >> 54) & (kEntries - 1);
  }

  std::vector<Entry> entries_;  // empty until the first self-contained decode
};

}  // namespace tarn
