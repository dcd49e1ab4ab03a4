// The compact stored form of one record's properties: one block of bytes per record, entries in
// insertion order, each an interned key code, a tag and the payload.
//
// Most records hold a few small properties, and a general map (a shared pointer, a vector, a
// text key and a 24-byte value per entry, a heap block per text) costs several times the data.
// Here keys are codes (one byte below 255), integers take the width they need, booleans and
// null live in the tag, short texts are stored inline, and everything else (long texts, lists,
// maps, temporal values) is one shared value the block owns. Up to 15 bytes of entries sit in
// the 16-byte block itself, so a record with one small property allocates nothing.
//
// Entry layout: key (1 byte, or 0xFF and 4 bytes), tag (1 byte), payload (0 to 8 bytes, or for a
// short text its length byte and its bytes). Multi-byte fields are copied with memcpy, so the
// layout needs no alignment.
//
// Invariants:
//   1. Keys are unique within a block; entries never span past the block's length.
//   2. A block lives on the heap exactly when its entries exceed the inline room.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "graph/property_keys.h"
#include "graph/types.h"
#include "result/value.h"

namespace tarn {

class ValueMap;

enum class PropertyTag : std::uint8_t {
  Null,
  False,
  True,
  Int8,
  Int16,
  Int32,
  Int64,
  Float,
  Text,   // a length byte and that many bytes
  Boxed,  // an owned heap Value, by pointer
};

// One stored property: a view into its block, valid until the block changes or goes.
class StoredProperty {
 public:
  StoredProperty(PropertyTag tag, const unsigned char* payload) : tag_(tag), payload_(payload) {}

  PropertyTag tag() const { return tag_; }
  // The value it reads back as: scalars and short texts are built (a short text allocates its
  // text), boxed values are shared.
  Value value() const;
  // value_equals(wanted, value()), without building the value.
  bool equals(const Value& wanted) const;
  // property_index_hash(value()), without building the value.
  std::optional<std::uint64_t> index_hash() const;
  // The number of an integer tag (Int8 to Int64), and of a Float, read in place.
  std::int64_t integer() const {
    switch (tag_) {
      case PropertyTag::Int8:
        return read<std::int8_t>();
      case PropertyTag::Int16:
        return read<std::int16_t>();
      case PropertyTag::Int32:
        return read<std::int32_t>();
      default:
        return read<std::int64_t>();
    }
  }
  double floating() const { return read<double>(); }
  // The text of a short text: its length byte, then its bytes.
  std::string_view text() const {
    return std::string_view(reinterpret_cast<const char*>(payload_ + 1), *payload_);
  }
  // The owned value of a boxed entry.
  const Value& boxed() const;
  // The payload's bytes, right after the tag in the block.
  const unsigned char* payload() const { return payload_; }
  std::size_t payload_size() const;

 private:
  template <class T>
  T read() const {
    T value;
    std::memcpy(&value, payload_, sizeof(T));
    return value;
  }
  PropertyTag tag_;
  const unsigned char* payload_;
};

class PropertyBlock {
 public:
  PropertyBlock() noexcept { raw_[kLengthByte] = 0; }
  PropertyBlock(PropertyBlock&& other) noexcept;
  PropertyBlock& operator=(PropertyBlock&& other) noexcept;
  PropertyBlock(const PropertyBlock&) = delete;
  PropertyBlock& operator=(const PropertyBlock&) = delete;
  ~PropertyBlock() { destroy(); }

  bool empty() const { return raw_[kLengthByte] == 0; }
  bool on_heap() const { return raw_[kLengthByte] == kOnHeap; }
  std::span<const unsigned char> bytes() const;
  // Whether the block is inline and owns no boxed value: then its 16 bytes, the room past the
  // entries zeroed, say everything it holds, and two such blocks with equal bytes read back
  // alike (within one store).
  bool self_contained(std::array<unsigned char, 16>& out) const;
  // The block of bytes self_contained gave. REQUIRES: they came from it.
  static PropertyBlock from_self_contained(const std::array<unsigned char, 16>& bytes) {
    PropertyBlock block;
    std::memcpy(block.raw_, bytes.data(), sizeof(block.raw_));
    return block;
  }
  // Entries, by walking them.
  std::size_t size() const;

  // `visit(PropertyKey, StoredProperty)` for each entry in insertion order.
  template <class Visit>
  void for_each(Visit&& visit) const;
  std::optional<StoredProperty> find(PropertyKey key) const;
  // Overwrites the payload of `key` with `value` when both are unboxed and encode to the same
  // number of bytes, which cannot fail; false, changing nothing, otherwise.
  bool overwrite_in_place(PropertyKey key, const Value& value);

  // What is wrong with the block, for the store's self-check: an entry that does not decode,
  // a key of `key_count` or more, a repeated key, a boxed null, the wrong home. Empty when sound.
  std::string fault(std::size_t key_count) const;

  static constexpr std::size_t kInlineBytes = 15;

 private:
  friend class PropertyBlockWriter;
  static constexpr std::size_t kLengthByte = 15;
  static constexpr unsigned char kOnHeap = 0xFF;
  unsigned char* heap_data() const;
  std::uint32_t heap_length() const;
  void destroy() noexcept;
  // `visit(PropertyKey, StoredProperty)` for each entry in order until it returns true; whether
  // it did. Always inlined: a lookup is a few entries' loop, and it runs per record on scans.
  template <class Visit>
  [[gnu::always_inline]] inline bool walk(Visit&& visit) const;

  // Inline: the entries in raw_[0, length), the length in raw_[15]. On the heap: the pointer in
  // raw_[0, 8), the length in raw_[8, 12), kOnHeap in raw_[15].
  alignas(8) unsigned char raw_[16];
};

static_assert(sizeof(PropertyBlock) == 16);

namespace property_block_detail {

inline constexpr unsigned char kWideKey = 0xFF;

// Decodes the entry at `p`; returns the position of its payload.
inline const unsigned char* decode_entry(const unsigned char* p, PropertyKey& key,
                                         PropertyTag& tag) {
  if (*p == kWideKey) {
    std::memcpy(&key, p + 1, sizeof(PropertyKey));
    p += 1 + sizeof(PropertyKey);
  } else {
    key = *p++;
  }
  tag = static_cast<PropertyTag>(*p++);
  return p;
}

// `payload` is read only for a text, whose size it holds.
inline std::size_t payload_size(PropertyTag tag, const unsigned char* payload) {
  static constexpr unsigned char kSizes[] = {0, 0, 0, 1, 2, 4, 8, 8, 0, sizeof(const Value*)};
  if (tag == PropertyTag::Text) return 1 + std::size_t{*payload};
  const auto index = static_cast<std::size_t>(tag);
  return index < sizeof(kSizes) ? kSizes[index] : 0;
}

}  // namespace property_block_detail

inline unsigned char* PropertyBlock::heap_data() const {
  unsigned char* data;
  std::memcpy(&data, raw_, sizeof(data));
  return data;
}

inline std::uint32_t PropertyBlock::heap_length() const {
  std::uint32_t length;
  std::memcpy(&length, raw_ + 8, sizeof(length));
  return length;
}

inline std::span<const unsigned char> PropertyBlock::bytes() const {
  if (on_heap()) return {heap_data(), heap_length()};
  return {raw_, raw_[kLengthByte]};
}

template <class Visit>
[[gnu::always_inline]] inline bool PropertyBlock::walk(Visit&& visit) const {
  const std::span<const unsigned char> all = bytes();
  const unsigned char* p = all.data();
  const unsigned char* end = p + all.size();
  while (p < end) {
    PropertyKey key = 0;
    PropertyTag tag = PropertyTag::Null;
    const unsigned char* payload = property_block_detail::decode_entry(p, key, tag);
    if (visit(key, StoredProperty(tag, payload))) return true;
    p = payload + property_block_detail::payload_size(tag, payload);
  }
  return false;
}

inline std::optional<StoredProperty> PropertyBlock::find(PropertyKey key) const {
  std::optional<StoredProperty> found;
  walk([&](PropertyKey entry_key, StoredProperty property) {
    if (entry_key != key) return false;
    found = property;
    return true;
  });
  return found;
}

template <class Visit>
void PropertyBlock::for_each(Visit&& visit) const {
  walk([&](PropertyKey key, StoredProperty property) {
    visit(key, property);
    return false;
  });
}

// Builds a block entry by entry, in order. Owns every boxed value it wrote until finish()
// hands them to the block, so a failure part-way frees everything.
class PropertyBlockWriter {
 public:
  PropertyBlockWriter() = default;
  PropertyBlockWriter(const PropertyBlockWriter&) = delete;
  PropertyBlockWriter& operator=(const PropertyBlockWriter&) = delete;
  ~PropertyBlockWriter();

  // REQUIRES: `key` not written yet. Both may throw std::bad_alloc, writing nothing then.
  void add(PropertyKey key, const Value& value);
  void add(PropertyKey key, StoredProperty property);  // a copy of another block's entry
  // add(key, Value::string(text)), without the value when the text is stored inline.
  void add_text(PropertyKey key, std::string_view text);
  // add(key, Value::integer(value)), add(key, Value::floating(value)), add(key, Value::null())
  // and add(key, Value::boolean(value)), without the value.
  void add_integer(PropertyKey key, std::int64_t value);
  void add_float(PropertyKey key, double value);
  void add_null(PropertyKey key) { add_tag(key, PropertyTag::Null); }
  void add_boolean(PropertyKey key, bool value) {
    add_tag(key, value ? PropertyTag::True : PropertyTag::False);
  }
  // May throw std::bad_alloc, the writer keeping what it wrote.
  PropertyBlock finish();

 private:
  unsigned char* room(std::size_t bytes);
  void put_key(unsigned char*& p, PropertyKey key);
  void add_tag(PropertyKey key, PropertyTag tag);
  void free_boxed() noexcept;

  std::unique_ptr<unsigned char[]> grown_;
  unsigned char small_[64];
  unsigned char* data_ = small_;
  std::size_t size_ = 0;
  std::size_t capacity_ = sizeof(small_);
  bool boxed_ = false;  // whether an entry written since the last finish() is boxed
};

// ---- Conversions --------------------------------------------------------------------------
// The block of a map whose values are in stored form, order kept; interns the keys. May throw
// std::bad_alloc (keys interned on the way stay, unused).
PropertyBlock encode_properties(const ValueMap& map, PropertyKeys& keys);
// The map the block reads back as, order kept: the shared empty map for an empty block.
std::shared_ptr<const ValueMap> decode_properties(const PropertyBlock& block,
                                                  const PropertyKeys& keys);
// The same as a property map.
PropertyMap decode_property_map(const PropertyBlock& block, const PropertyKeys& keys);
// A copy of the block with `key` set to `value`: replaced in its place, or appended.
PropertyBlock block_with(const PropertyBlock& block, PropertyKey key, const Value& value);
// A copy of the block with every one of `changes` set, as block_with would one after the
// other, in one pass: time linear in the entries of both. REQUIRES: the keys are distinct.
PropertyBlock block_with_all(const PropertyBlock& block,
                             std::span<const std::pair<PropertyKey, const Value*>> changes);
// A copy of the block without `key`, the others in order.
PropertyBlock block_without(const PropertyBlock& block, PropertyKey key);

}  // namespace tarn
