// Encoding, decoding and reading the compact property blocks.
#include "graph/property_block.h"

#include <algorithm>
#include <limits>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graph/property_index.h"
#include "result/value_map.h"

namespace tarn {

namespace {

// Texts up to this many bytes are stored inline; longer ones are boxed so that reading them
// shares the text instead of copying it.
constexpr std::size_t kMaxInlineText = 48;
// Keys below this value take a single byte. The value itself is never written as a key: it
// announces that the full PropertyKey follows.
constexpr unsigned char kWideKey = property_block_detail::kWideKey;

template <class T>
T load(const unsigned char* p) {
  // Payloads follow keys and tags of varying size, so they stand at any alignment; copying bytes
  // avoids a misaligned access.
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

template <class T>
void store(unsigned char* p, T value) {
  std::memcpy(p, &value, sizeof(T));
}

// Must agree with what put_key writes, because the writer reserves and counts by this size.
std::size_t key_size(PropertyKey key) { return key < kWideKey ? 1 : 1 + sizeof(PropertyKey); }

// The narrow widths are sign-extended on return, so a stored Int8 of -1 reads back as the 64-bit
// -1. Any tag other than the three narrow ones is read as eight bytes.
std::int64_t load_integer(PropertyTag tag, const unsigned char* p) {
  switch (tag) {
    case PropertyTag::Int8:
      return load<std::int8_t>(p);
    case PropertyTag::Int16:
      return load<std::int16_t>(p);
    case PropertyTag::Int32:
      return load<std::int32_t>(p);
    default:
      return load<std::int64_t>(p);
  }
}

// Picks the narrowest width that holds the value, bounds included: 127 and -128 give Int8, 128 and
// -129 give Int16. Since equal integers get equal tags, a change of value can change the payload's
// size, which overwrite_in_place has to check.
PropertyTag integer_tag(std::int64_t value) {
  if (value >= std::numeric_limits<std::int8_t>::min() &&
      value <= std::numeric_limits<std::int8_t>::max()) {
    return PropertyTag::Int8;
  }
  if (value >= std::numeric_limits<std::int16_t>::min() &&
      value <= std::numeric_limits<std::int16_t>::max()) {
    return PropertyTag::Int16;
  }
  if (value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    return PropertyTag::Int32;
  }
  return PropertyTag::Int64;
}

// The tag `value` is stored under.
PropertyTag tag_for(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Null:
      return PropertyTag::Null;
    case ValueKind::Boolean:
      // The tag alone carries a boolean, so no payload is written for it.
      return *value.as_boolean() ? PropertyTag::True : PropertyTag::False;
    case ValueKind::Integer:
      return integer_tag(*value.as_integer());
    case ValueKind::Float:
      return PropertyTag::Float;
    case ValueKind::String:
      // The limit counts bytes, not characters: a text of 48 bytes stays inline and one of 49 is
      // boxed.
      return value.as_string()->size() <= kMaxInlineText ? PropertyTag::Text : PropertyTag::Boxed;
    default:
      return PropertyTag::Boxed;
  }
}

// Only a text's size depends on its content: one length byte plus the bytes, so "abc" takes 4. For
// the other tags the size follows from the tag, which is why no payload pointer is needed.
std::size_t encoded_payload_size(PropertyTag tag, const Value& value) {
  if (tag == PropertyTag::Text) return 1 + value.as_string()->size();
  return property_block_detail::payload_size(tag, nullptr);
}

// Relies on Boxed being the highest tag; one numbered above it would be reported as unknown by
// fault().
bool valid_tag(unsigned char tag) { return tag <= static_cast<unsigned char>(PropertyTag::Boxed); }

}  // namespace

// ---- StoredProperty ---------------------------------------------------------------------------

const Value& StoredProperty::boxed() const { return *load<const Value*>(payload_); }

std::size_t StoredProperty::payload_size() const {
  return property_block_detail::payload_size(tag_, payload_);
}

Value StoredProperty::value() const {
  switch (tag_) {
    case PropertyTag::Null:
      return Value::null();
    case PropertyTag::False:
      return Value::boolean(false);
    case PropertyTag::True:
      return Value::boolean(true);
    case PropertyTag::Int8:
    case PropertyTag::Int16:
    case PropertyTag::Int32:
    case PropertyTag::Int64:
      return Value::integer(load_integer(tag_, payload_));
    case PropertyTag::Float:
      return Value::floating(load<double>(payload_));
    case PropertyTag::Text:
      return Value::string(std::string(text()));
    case PropertyTag::Boxed:
      return boxed();
  }
  // Reached only when the tag byte holds none of the listed tags.
  return Value::null();
}

bool StoredProperty::equals(const Value& wanted) const {
  switch (tag_) {
    case PropertyTag::Text: {
      // Null when the wanted value is not a string, which makes the two unequal. The stored text
      // is compared in place, without building a string.
      const std::string* wanted_text = wanted.as_string();
      return wanted_text != nullptr && *wanted_text == text();
    }
    case PropertyTag::Boxed:
      return value_equals(wanted, boxed());
    default:
      return value_equals(wanted, value());  // a scalar: building it allocates nothing
  }
}

std::optional<std::uint64_t> StoredProperty::index_hash() const {
  switch (tag_) {
    case PropertyTag::Text:
      // Hashes the bytes where they lie, so a lookup by inline text builds no Value.
      return property_index_text_hash(text());
    case PropertyTag::Boxed:
      return property_index_hash(boxed());
    default:
      return property_index_hash(value());
  }
}

// ---- PropertyBlock ----------------------------------------------------------------------------

PropertyBlock::PropertyBlock(PropertyBlock&& other) noexcept {
  // Copying the raw bytes takes over the heap pointer and the boxed values with them. Zeroing the
  // other's length byte then makes it empty, so that its destructor does not free what this block
  // now owns.
  std::memcpy(raw_, other.raw_, sizeof(raw_));
  other.raw_[kLengthByte] = 0;
}

PropertyBlock& PropertyBlock::operator=(PropertyBlock&& other) noexcept {
  if (this != &other) {
    // The old contents must go first: once the bytes are overwritten, the pointers to them are
    // lost.
    destroy();
    std::memcpy(raw_, other.raw_, sizeof(raw_));
    other.raw_[kLengthByte] = 0;
  }
  return *this;
}

// Gives the block's bytes only when they hold no pointer, neither to a heap buffer nor to a boxed
// value, so the copy needs no owner. An empty block also answers false, and `out` is left
// untouched on every false.
bool PropertyBlock::self_contained(std::array<unsigned char, 16>& out) const {
  if (empty() || on_heap()) return false;
  bool boxed = false;
  for_each([&](PropertyKey, StoredProperty property) {
    boxed = boxed || property.tag() == PropertyTag::Boxed;
  });
  if (boxed) return false;
  // Zeroing the unused tail makes the result depend on the entries alone, not on bytes left behind
  // them.
  out.fill(0);
  std::memcpy(out.data(), raw_, raw_[kLengthByte]);
  out[kLengthByte] = raw_[kLengthByte];
  return true;
}

void PropertyBlock::destroy() noexcept {
  if (empty()) return;
  // Boxed values are deleted before the heap buffer, because the pointers to them are stored
  // inside it.
  for_each([](PropertyKey, StoredProperty property) {
    if (property.tag() == PropertyTag::Boxed) delete &property.boxed();
  });
  if (on_heap()) delete[] heap_data();
  // Leaves the block empty, so a second call does nothing.
  raw_[kLengthByte] = 0;
}

// No count is stored; each call walks all entries.
std::size_t PropertyBlock::size() const {
  std::size_t count = 0;
  for_each([&](PropertyKey, StoredProperty) { ++count; });
  return count;
}

// Replaces a value without rebuilding the block, possible only if the new payload has the old
// one's size. Going from 5 to 100 works, as both are Int8; 100 to 200 needs Int16 and is refused.
// On false nothing has changed, and the caller has to build a new block.
bool PropertyBlock::overwrite_in_place(PropertyKey key, const Value& value) {
  const std::optional<StoredProperty> old = find(key);
  // A boxed entry owns its Value; writing over the pointer would leak it.
  if (!old || old->tag() == PropertyTag::Boxed) return false;
  const PropertyTag tag = tag_for(value);
  if (tag == PropertyTag::Boxed || encoded_payload_size(tag, value) != old->payload_size()) {
    return false;
  }
  // The view points into this block's own bytes; the tag sits just before the payload.
  auto* payload = const_cast<unsigned char*>(old->payload());
  payload[-1] = static_cast<unsigned char>(tag);
  switch (tag) {
    case PropertyTag::Int8:
      // The casts lose nothing, since tag_for chose a width that holds the value.
      store(payload, static_cast<std::int8_t>(*value.as_integer()));
      break;
    case PropertyTag::Int16:
      store(payload, static_cast<std::int16_t>(*value.as_integer()));
      break;
    case PropertyTag::Int32:
      store(payload, static_cast<std::int32_t>(*value.as_integer()));
      break;
    case PropertyTag::Int64:
      store(payload, *value.as_integer());
      break;
    case PropertyTag::Float:
      store(payload, *value.as_float());
      break;
    case PropertyTag::Text:
      // The old entry may be of another kind whose payload has the same size: its first byte
      // is no length.
      *payload = static_cast<unsigned char>(value.as_string()->size());
      std::memcpy(payload + 1, value.as_string()->data(), value.as_string()->size());
      break;
    default:
      break;
  }
  return true;
}

// Checks the encoding entry by entry and names the first thing wrong, or returns an empty string.
// Each test guards the reads after it, so their order matters.
std::string PropertyBlock::fault(std::size_t key_count) const {
  // finish() keeps every block that fits inline, so a heap block must be longer than that.
  if (on_heap() && heap_length() <= kInlineBytes) return "a short block on the heap";
  if (!on_heap() && raw_[kLengthByte] > kInlineBytes) return "an inline block over its room";
  const std::span<const unsigned char> all = bytes();
  const unsigned char* p = all.data();
  const unsigned char* end = p + all.size();
  std::vector<PropertyKey> seen;
  while (p < end) {
    const std::size_t left = static_cast<std::size_t>(end - p);
    // An entry needs at least a key byte and a tag byte; a wide key adds sizeof(PropertyKey)
    // bytes. This has to hold before decode_entry reads them.
    if (left < 2 || (*p == kWideKey && left < 2 + sizeof(PropertyKey))) return "a cut entry";
    PropertyKey key = 0;
    PropertyTag tag = PropertyTag::Null;
    const unsigned char* payload = property_block_detail::decode_entry(p, key, tag);
    if (!valid_tag(static_cast<unsigned char>(tag))) return "an unknown tag";
    if (key >= key_count) return "an unknown key";
    for (PropertyKey other : seen) {
      if (other == key) return "a repeated key";
    }
    seen.push_back(key);
    // A text's size is read from its first payload byte, which must therefore lie inside the
    // block.
    if (payload == end && tag == PropertyTag::Text) return "a cut entry";
    const std::size_t size = property_block_detail::payload_size(tag, payload);
    if (size > static_cast<std::size_t>(end - payload)) return "a cut entry";
    if (tag == PropertyTag::Boxed && load<const Value*>(payload) == nullptr) return "a boxed null";
    p = payload + size;
  }
  return {};
}

// ---- PropertyBlockWriter ----------------------------------------------------------------------

PropertyBlockWriter::~PropertyBlockWriter() { free_boxed(); }

// Deletes the boxed values of entries that no block has taken over, for a writer abandoned midway,
// as when an exception passes through.
void PropertyBlockWriter::free_boxed() noexcept {
  // Without boxed values there is nothing to delete, and the walk is skipped.
  if (!boxed_) {
    size_ = 0;
    return;
  }
  const unsigned char* p = data_;
  const unsigned char* end = data_ + size_;
  while (p < end) {
    PropertyKey key = 0;
    PropertyTag tag = PropertyTag::Null;
    const unsigned char* payload = property_block_detail::decode_entry(p, key, tag);
    if (tag == PropertyTag::Boxed) delete load<const Value*>(payload);
    p = payload + property_block_detail::payload_size(tag, payload);
  }
  size_ = 0;
  boxed_ = false;
}

// Returns where the next entry goes, with at least `bytes` free there. It does not advance size_;
// callers do that once the entry is complete. With 90 of 100 bytes used, a request for 20 grows to
// 200 and one for 300 grows to 390.
unsigned char* PropertyBlockWriter::room(std::size_t bytes) {
  if (size_ + bytes > capacity_) {
    const std::size_t capacity = std::max(capacity_ * 2, size_ + bytes);
    auto grown = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    // The copy comes before the assignment to grown_, which frees the previous buffer that data_
    // may still point into.
    std::memcpy(grown.get(), data_, size_);
    grown_ = std::move(grown);
    data_ = grown_.get();
    capacity_ = capacity;
  }
  return data_ + size_;
}

// Moves `p` past the key. A key equal to kWideKey also takes the long form, as its single byte
// would read as the marker.
void PropertyBlockWriter::put_key(unsigned char*& p, PropertyKey key) {
  if (key < kWideKey) {
    *p++ = static_cast<unsigned char>(key);
    return;
  }
  *p++ = kWideKey;
  store(p, key);
  p += sizeof(PropertyKey);
}

// Appends without looking for an earlier entry of the same key, so callers must add each key once.
void PropertyBlockWriter::add(PropertyKey key, const Value& value) {
  const PropertyTag tag = tag_for(value);
  const std::size_t payload = encoded_payload_size(tag, value);
  unsigned char* p = room(key_size(key) + 1 + payload);
  // Allocated after room() and before anything is written: if either throws, size_ still ends at
  // the last whole entry, and no box is left without an owner.
  const Value* boxed = tag == PropertyTag::Boxed ? new Value(value) : nullptr;
  put_key(p, key);
  *p++ = static_cast<unsigned char>(tag);
  switch (tag) {
    case PropertyTag::Int8:
      store(p, static_cast<std::int8_t>(*value.as_integer()));
      break;
    case PropertyTag::Int16:
      store(p, static_cast<std::int16_t>(*value.as_integer()));
      break;
    case PropertyTag::Int32:
      store(p, static_cast<std::int32_t>(*value.as_integer()));
      break;
    case PropertyTag::Int64:
      store(p, *value.as_integer());
      break;
    case PropertyTag::Float:
      store(p, *value.as_float());
      break;
    case PropertyTag::Text:
      *p = static_cast<unsigned char>(value.as_string()->size());
      std::memcpy(p + 1, value.as_string()->data(), value.as_string()->size());
      break;
    case PropertyTag::Boxed:
      store(p, boxed);
      // Tells free_boxed that it has entries to walk; without it the box would leak if the writer
      // were abandoned.
      boxed_ = true;
      break;
    default:
      break;
  }
  size_ += key_size(key) + 1 + payload;
}

// Encodes exactly as add() does for an integer Value, without needing one.
void PropertyBlockWriter::add_integer(PropertyKey key, std::int64_t value) {
  const PropertyTag tag = integer_tag(value);
  const std::size_t payload = property_block_detail::payload_size(tag, nullptr);
  unsigned char* p = room(key_size(key) + 1 + payload);
  put_key(p, key);
  *p++ = static_cast<unsigned char>(tag);
  switch (tag) {
    case PropertyTag::Int8:
      store(p, static_cast<std::int8_t>(value));
      break;
    case PropertyTag::Int16:
      store(p, static_cast<std::int16_t>(value));
      break;
    case PropertyTag::Int32:
      store(p, static_cast<std::int32_t>(value));
      break;
    default:
      store(p, value);
      break;
  }
  size_ += key_size(key) + 1 + payload;
}

void PropertyBlockWriter::add_float(PropertyKey key, double value) {
  unsigned char* p = room(key_size(key) + 1 + sizeof(double));
  put_key(p, key);
  *p++ = static_cast<unsigned char>(PropertyTag::Float);
  store(p, value);
  size_ += key_size(key) + 1 + sizeof(double);
}

// REQUIRES: a tag that has no payload (Null, False or True), since only the key and the tag are
// written.
void PropertyBlockWriter::add_tag(PropertyKey key, PropertyTag tag) {
  unsigned char* p = room(key_size(key) + 1);
  put_key(p, key);
  *p = static_cast<unsigned char>(tag);
  size_ += key_size(key) + 1;
}

void PropertyBlockWriter::add(PropertyKey key, StoredProperty property) {
  // A boxed entry cannot be copied byte for byte: two blocks would hold the same pointer and both
  // delete it. Going through the Value gives this writer a box of its own.
  if (property.tag() == PropertyTag::Boxed) {
    add(key, property.boxed());  // the copy shares the payload
    return;
  }
  const std::size_t payload = property.payload_size();
  unsigned char* p = room(key_size(key) + 1 + payload);
  put_key(p, key);
  *p++ = static_cast<unsigned char>(property.tag());
  if (payload != 0) std::memcpy(p, property.payload(), payload);
  size_ += key_size(key) + 1 + payload;
}

void PropertyBlockWriter::add_text(PropertyKey key, std::string_view text) {
  if (text.size() > kMaxInlineText) {
    add(key, Value::string(std::string(text)));
    return;
  }
  // The length fits its single byte because longer texts were boxed above.
  const std::size_t payload = 1 + text.size();
  unsigned char* p = room(key_size(key) + 1 + payload);
  put_key(p, key);
  *p++ = static_cast<unsigned char>(PropertyTag::Text);
  *p = static_cast<unsigned char>(text.size());
  std::memcpy(p + 1, text.data(), text.size());
  size_ += key_size(key) + 1 + payload;
}

// Moves the entries into a block and leaves the writer empty. If an allocation throws, size_ and
// boxed_ are still set, so the writer keeps the boxed values and frees them.
PropertyBlock PropertyBlockWriter::finish() {
  PropertyBlock block;
  if (size_ == 0) return block;
  if (size_ <= PropertyBlock::kInlineBytes) {
    std::memcpy(block.raw_, data_, size_);
    block.raw_[PropertyBlock::kLengthByte] = static_cast<unsigned char>(size_);
  } else {
    // The length field holds 32 bits: a block past that cannot be kept.
    if (size_ > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    auto* heap = new unsigned char[size_];
    std::memcpy(heap, data_, size_);
    // Heap form: the pointer at byte 0, the 32-bit length at byte 8, and kOnHeap in the length
    // byte in place of an inline length.
    store(block.raw_, heap);
    store(block.raw_ + 8, static_cast<std::uint32_t>(size_));
    block.raw_[PropertyBlock::kLengthByte] = PropertyBlock::kOnHeap;
  }
  size_ = 0;  // the block owns the boxed values now
  boxed_ = false;
  return block;
}

// ---- Conversions ------------------------------------------------------------------------------

PropertyBlock encode_properties(const ValueMap& map, PropertyKeys& keys) {
  PropertyBlockWriter writer;
  std::size_t left = map.size();
  // intern is also given the number of entries still to come: 2, 1, 0 for a map of three.
  for (const auto& [key, value] : map) writer.add(keys.intern(key, --left), value);
  return writer.finish();
}

namespace {

std::shared_ptr<ValueMap> decode_into_map(const PropertyBlock& block, const PropertyKeys& keys) {
  auto map = std::make_shared<ValueMap>();
  map->reserve(block.size());
  block.for_each([&](PropertyKey key, StoredProperty property) {
    map->try_emplace(keys.text(key), property.value());
  });
  return map;
}

}  // namespace

std::shared_ptr<const ValueMap> decode_properties(const PropertyBlock& block,
                                                  const PropertyKeys& keys) {
  if (block.empty()) return empty_value_map();
  return decode_into_map(block, keys);
}

PropertyMap decode_property_map(const PropertyBlock& block, const PropertyKeys& keys) {
  if (block.empty()) return PropertyMap{};
  // The map was made just now and has no other holder, so it can be handed over without a copy.
  return PropertyMap::adopt(decode_into_map(block, keys));
}

// Builds a new block and leaves the old one as it was. A replaced key keeps its place among the
// entries; a new one goes to the end.
PropertyBlock block_with(const PropertyBlock& block, PropertyKey key, const Value& value) {
  PropertyBlockWriter writer;
  bool replaced = false;
  block.for_each([&](PropertyKey entry_key, StoredProperty property) {
    if (entry_key == key) {
      writer.add(key, value);
      replaced = true;
    } else {
      writer.add(entry_key, property);
    }
  });
  if (!replaced) writer.add(key, value);
  return writer.finish();
}

PropertyBlock block_with_all(const PropertyBlock& block,
                             std::span<const std::pair<PropertyKey, const Value*>> changes) {
  // Where each key of `changes` stands in it: a scan for a few, a hash table for more.
  constexpr std::size_t kScanned = 8;
  // Stays empty for up to kScanned changes, where position_of scans instead.
  std::unordered_map<PropertyKey, std::size_t> positions;
  if (changes.size() > kScanned) {
    positions.reserve(changes.size());
    // REQUIRES: the keys in `changes` differ. Both lookups find the first of two equal keys, so
    // the second would be appended as a repeated entry.
    for (std::size_t i = 0; i < changes.size(); ++i) positions.emplace(changes[i].first, i);
  }
  const auto position_of = [&](PropertyKey key) -> std::optional<std::size_t> {
    if (changes.size() > kScanned) {
      const auto found = positions.find(key);
      if (found == positions.end()) return std::nullopt;
      return found->second;
    }
    for (std::size_t i = 0; i < changes.size(); ++i) {
      if (changes[i].first == key) return i;
    }
    return std::nullopt;
  };
  // Marks the changes that replaced an existing entry; the rest are new keys, appended below in
  // the order given.
  std::vector<bool> written(changes.size(), false);
  PropertyBlockWriter writer;
  block.for_each([&](PropertyKey key, StoredProperty property) {
    if (const std::optional<std::size_t> change = position_of(key)) {
      writer.add(key, *changes[*change].second);
      written[*change] = true;
    } else {
      writer.add(key, property);
    }
  });
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!written[i]) writer.add(changes[i].first, *changes[i].second);
  }
  return writer.finish();
}

// An absent key gives a block with the same entries; removing the only entry gives an empty block.
PropertyBlock block_without(const PropertyBlock& block, PropertyKey key) {
  PropertyBlockWriter writer;
  block.for_each([&](PropertyKey entry_key, StoredProperty property) {
    if (entry_key != key) writer.add(entry_key, property);
  });
  return writer.finish();
}

}  // namespace tarn
