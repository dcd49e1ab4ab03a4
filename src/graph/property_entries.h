// A record's property entries read where the store keeps them: a view of the bytes, copied
// freely, valid until the record changes. Lookups walk the entries in place, so what they
// return points into the store, not into the view. Like a pointer, a view may be null (no
// record) and is used through ->.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "graph/property_block.h"

namespace tarn {

class PropertyEntries {
 public:
  PropertyEntries() = default;
  PropertyEntries(std::nullptr_t) {}  // NOLINT: no record, as a null pointer says
  explicit PropertyEntries(std::span<const unsigned char> bytes) : bytes_(bytes), present_(true) {}

  friend bool operator==(const PropertyEntries& entries, std::nullptr_t) {
    return !entries.present_;
  }
  explicit operator bool() const { return present_; }
  const PropertyEntries* operator->() const { return this; }

  bool empty() const { return bytes_.empty(); }
  // Where the entries start, for a scan that asks the cache for the records ahead of it.
  const unsigned char* data() const { return bytes_.data(); }
  std::optional<StoredProperty> find(PropertyKey key) const {
    // A found entry's payload points into the bytes, the absent key's Null entry at nothing.
    const StoredProperty entry = find_or_null(key);
    if (entry.payload() == nullptr) return std::nullopt;
    return entry;
  }
  // find() for loops over many records: an absent key gives a Null entry (the two read
  // alike), and the result stays in registers where an optional would go through memory.
  StoredProperty find_or_null(PropertyKey key) const {
    const unsigned char* p = bytes_.data();
    const unsigned char* end = p + bytes_.size();
    while (p < end) {
      PropertyKey entry_key = 0;
      PropertyTag tag = PropertyTag::Null;
      const unsigned char* payload = property_block_detail::decode_entry(p, entry_key, tag);
      if (entry_key == key) return StoredProperty(tag, payload);
      p = payload + property_block_detail::payload_size(tag, payload);
    }
    return StoredProperty(PropertyTag::Null, nullptr);
  }
  // The Integer stored under `key`, into `number`; false where the key holds another value or
  // none. The entries of a record with one property begin with it, so where the first entry
  // is the key it is read with no walk.
  bool integer_of(PropertyKey key, std::int64_t& number) const {
    const unsigned char* p = bytes_.data();
    StoredProperty entry(PropertyTag::Null, nullptr);
    if (key < property_block_detail::kWideKey && !bytes_.empty() && p[0] == key) [[likely]] {
      entry = StoredProperty(static_cast<PropertyTag>(p[1]), p + 2);
    } else {
      entry = find_or_null(key);
    }
    if (entry.tag() < PropertyTag::Int8 || entry.tag() > PropertyTag::Int64) return false;
    number = entry.integer();
    return true;
  }

 private:
  std::span<const unsigned char> bytes_;
  bool present_ = false;
};

}  // namespace tarn
